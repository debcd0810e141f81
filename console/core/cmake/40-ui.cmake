# The UI helper classes of every console window (resize, fonts, drawn text,
# buttons, files, menus, folders, hex view, combos): console_ui_logic holds
# their display-free part, console_ui the wx classes. Both need only
# wxWidgets and the settings store, never the link.
if(SUITE_GUI AND NOT SUITE_LIBS_ONLY)
  find_package(wxWidgets REQUIRED COMPONENTS core base)

  set(_ui ${CMAKE_CURRENT_SOURCE_DIR}/ui)
  set(_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)

  # Display-free logic: geometry, fonts, history lists, paths.
  add_library(console_ui_logic STATIC
    ${_ui}/src/AppPaths.cpp
    ${_ui}/src/ComboHistory.cpp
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
  target_link_libraries(console_ui PUBLIC console_ui_logic suite_menu_keys ${wxWidgets_LIBRARIES})
  suite_warnings(console_ui)

  # What the GUI test programs of the console and its tools share: the
  # window-test support of both programs (shared/tests/support: the main
  # that starts the toolkit, event pump, focus, menu click, screenshots)
  # and the console's own helpers here (settings kept apart, recorded
  # message boxes, the console's Help menu chosen with the mouse).
  if(SUITE_TESTS)
    add_library(console_gui_test_support INTERFACE)
    target_link_libraries(console_gui_test_support INTERFACE suite_window_test_support)
    target_include_directories(console_gui_test_support INTERFACE ${_tests}/support)
  endif()

  file(GLOB _ui_tests CONFIGURE_DEPENDS ${_tests}/ui_*_test.cpp)
  if(_ui_tests)
    suite_add_gtest(console_ui_tests LABEL console_core
      SOURCES ${_ui_tests}
      LIBS console_ui_logic)
    if(SUITE_TESTS)
      target_include_directories(console_ui_tests PRIVATE ${_tests}/support)
    endif()
  endif()
endif()
