# The program sundrel: the wx windows over the editor's logic, and the GUI
# tests that drive them on a virtual display.
if(SUITE_GUI AND NOT SUITE_LIBS_ONLY)
  find_package(wxWidgets REQUIRED COMPONENTS core base)
  set(_sapp ${CMAKE_CURRENT_SOURCE_DIR}/app)
  add_library(sundrel_app STATIC
    ${_sapp}/CEditFlexGrid.cpp
    ${_sapp}/CDevice.cpp
    ${_sapp}/CSundrelApp.cpp
    ${_sapp}/CSundrelDlg.cpp
    ${_sapp}/SmallDialogs.cpp
    ${_sapp}/CTransferDialog.cpp
    ${_sapp}/CUploadDialog.cpp
    ${_sapp}/CDownloadDialog.cpp
    ${_sapp}/UserPrompts.cpp
    ${_sapp}/SundrelArt.cpp)
  target_include_directories(sundrel_app PUBLIC ${_sapp})
  target_include_directories(sundrel_app SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(sundrel_app PUBLIC ${wxWidgets_DEFINITIONS})
  target_compile_options(sundrel_app PUBLIC ${wxWidgets_CXX_FLAGS})
  target_link_libraries(sundrel_app PUBLIC sundrel_editor sundrel_transfer suite_menu_keys ${wxWidgets_LIBRARIES})
  suite_warnings(sundrel_app)

  add_executable(sundrel ${_sapp}/main.cpp)
  target_link_libraries(sundrel PRIVATE sundrel_app)
  set_target_properties(sundrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/s_parameter_editor)
  suite_warnings(sundrel)

  suite_add_gtest(s_parameter_editor_gui_tests LABEL s_parameter_editor
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_sundrel_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_edit_grid_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_device_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_transfer_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/SampleSets.cpp
    LIBS sundrel_app platform_simsensor suite_test_tempdir suite_window_test_support
    ENV "ZUL_TEST_VISA_LIBRARY=${CMAKE_BINARY_DIR}/platform/visa/libvisa.so")
  # Typed keys and mouse clicks go through the display's input focus: these
  # cases run on an X server of their own.
  suite_add_gtest(s_parameter_editor_typing_tests LABEL s_parameter_editor OWN_DISPLAY
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_device_keys_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_device_selection_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/SampleSets.cpp
    LIBS sundrel_app suite_test_tempdir suite_window_test_support)
  # The roads out of the main window as a desktop offers them: the close box
  # is clicked where the window manager draws it.
  suite_add_gtest(s_parameter_editor_desktop_tests LABEL s_parameter_editor OWN_DISPLAY WINDOW_MANAGER
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_unsaved_changes_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/SampleSets.cpp
    LIBS sundrel_app suite_test_tempdir suite_window_test_support)
  if(SUITE_TESTS)
    foreach(_typing s_parameter_editor_typing_tests s_parameter_editor_desktop_tests)
      target_include_directories(${_typing} PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
    endforeach()
    add_dependencies(s_parameter_editor_gui_tests platform_visa)
    target_include_directories(s_parameter_editor_gui_tests PRIVATE
      ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
    target_compile_definitions(s_parameter_editor_gui_tests PRIVATE
      S2P_TEST_DATA="${SUITE_SOURCE_DIR}/touchstone/tests/data")
    add_test(NAME s_parameter_editor.start_without_display
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/start_without_display.sh $<TARGET_FILE:sundrel>)
    set_tests_properties(s_parameter_editor.start_without_display PROPERTIES
      LABELS s_parameter_editor TIMEOUT 300
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${SUITE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")
  endif()
endif()
