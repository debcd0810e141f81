# The console's window: UI helper classes (console_ui), the application and
# its console dialog (console_app), the program tessaly, and their tests.
function(console_app_plug_update_tools)
  if(TARGET console_update_ui AND TARGET console_app)
    target_link_libraries(console_app PUBLIC console_update_ui)
    target_compile_definitions(console_app PRIVATE TESSALY_WITH_FIRMWARE_UPDATE)
  endif()
endfunction()

if(SUITE_GUI AND NOT SUITE_LIBS_ONLY AND TARGET console_link)
  find_package(wxWidgets REQUIRED COMPONENTS core base)

  set(_ui ${CMAKE_CURRENT_SOURCE_DIR}/ui)
  set(_app ${CMAKE_CURRENT_SOURCE_DIR}/app)
  set(_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)

  # Display-free logic: geometry, fonts, history lists, dispatch decisions.
  add_library(console_ui_logic STATIC
    ${_ui}/src/AppPaths.cpp
    ${_ui}/src/ComboHistory.cpp
    ${_ui}/src/ConsoleDispatch.cpp
    ${_ui}/src/DrawLogic.cpp
    ${_ui}/src/FilePath.cpp
    ${_ui}/src/FontLogic.cpp
    ${_ui}/src/HexDump.cpp
    ${_ui}/src/LayoutGeometry.cpp
    ${_ui}/src/SectionNumbers.cpp)
  target_include_directories(console_ui_logic PUBLIC ${_ui}/include)
  target_link_libraries(console_ui_logic PUBLIC console_common)
  suite_warnings(console_ui_logic)

  file(GLOB _ui_wx_sources CONFIGURE_DEPENDS ${_ui}/src/*.cpp)
  get_target_property(_ui_logic_sources console_ui_logic SOURCES)
  list(REMOVE_ITEM _ui_wx_sources ${_ui_logic_sources})
  add_library(console_ui STATIC ${_ui_wx_sources})
  target_include_directories(console_ui PUBLIC ${_ui}/include)
  target_include_directories(console_ui SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(console_ui PUBLIC ${wxWidgets_DEFINITIONS})
  target_compile_options(console_ui PUBLIC ${wxWidgets_CXX_FLAGS})
  target_link_libraries(console_ui PUBLIC console_ui_logic console_link ${wxWidgets_LIBRARIES})
  suite_warnings(console_ui)

  if(EXISTS ${_app}/CTessalyDlg.cpp)
    file(GLOB _app_sources CONFIGURE_DEPENDS ${_app}/*.cpp)
    list(REMOVE_ITEM _app_sources ${_app}/main.cpp)
    add_library(console_app STATIC ${_app_sources})
    target_include_directories(console_app PUBLIC ${_app})
    target_link_libraries(console_app PUBLIC console_ui)
    suite_warnings(console_app)

    # The firmware update and the USB debug window join the console when
    # their library is in the build (its fragment is read after this one).
    cmake_language(DEFER CALL console_app_plug_update_tools)

    add_executable(tessaly ${_app}/main.cpp)
    target_link_libraries(tessaly PRIVATE console_app)
    set_target_properties(tessaly PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/console)
    suite_warnings(tessaly)
  endif()

  file(GLOB _ui_tests CONFIGURE_DEPENDS ${_tests}/ui_*_test.cpp)
  if(_ui_tests)
    suite_add_gtest(console_ui_tests LABEL console_core
      SOURCES ${_ui_tests}
      LIBS console_ui_logic)
  endif()

  file(GLOB _gui_tests CONFIGURE_DEPENDS ${_tests}/gui_*_test.cpp)
  if(_gui_tests AND TARGET console_app)
    suite_add_gtest(console_gui_tests LABEL console_core
      SOURCES ${_gui_tests} ${_tests}/gui_main.cpp
      LIBS console_app platform_simsensor
      ENV "TESSALY_ARTIFACT_DIR=${CMAKE_BINARY_DIR}/console/artifacts")
  endif()
endif()
