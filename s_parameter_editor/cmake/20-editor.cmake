# The editor's display-free logic: the grid model and its edit state machine,
# the device point table, the main window's session and the identity fields;
# with their headless tests.
if(NOT SUITE_LIBS_ONLY)
  set(_ed ${CMAKE_CURRENT_SOURCE_DIR}/editor)
  add_library(sundrel_editor STATIC
    ${_ed}/src/FlexGridModel.cpp
    ${_ed}/src/GridEditLogic.cpp
    ${_ed}/src/DevicePointTable.cpp
    ${_ed}/src/SundrelSession.cpp
    ${_ed}/src/SensorIdFields.cpp
    ${_ed}/src/DeviceEditor.cpp
    ${_ed}/src/DeviceExchange.cpp)
  target_include_directories(sundrel_editor PUBLIC ${_ed}/include)
  target_link_libraries(sundrel_editor PUBLIC sundrel_core quorra s2p_reader PRIVATE suite_files)
  suite_warnings(sundrel_editor)

  suite_add_gtest(s_parameter_editor_logic_tests LABEL s_parameter_editor
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/grid_edit_logic_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/flex_grid_model_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/session_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/sensor_id_fields_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/device_editor_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/SampleSets.cpp
    LIBS sundrel_editor suite_test_tempdir)
  if(SUITE_TESTS)
    target_include_directories(s_parameter_editor_logic_tests PRIVATE
      ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
    target_compile_definitions(s_parameter_editor_logic_tests PRIVATE
      S2P_TEST_DATA="${SUITE_SOURCE_DIR}/touchstone/tests/data")
  endif()
endif()

# The export files read back by our reader and by an outside one (a Python
# script using only the standard library) to the same numbers.
if(NOT SUITE_LIBS_ONLY AND SUITE_TESTS)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_executable(sundrel_export_sample ${CMAKE_CURRENT_SOURCE_DIR}/tests/outside_reader/export_sample.cpp)
    target_link_libraries(sundrel_export_sample PRIVATE sundrel_editor)
    suite_warnings(sundrel_export_sample)
    add_test(NAME s_parameter_editor.exports_read_by_an_outside_reader
      COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tests/outside_reader/read_exports.py
              $<TARGET_FILE:sundrel_export_sample>)
    set_tests_properties(s_parameter_editor.exports_read_by_an_outside_reader PROPERTIES
      LABELS s_parameter_editor
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${SUITE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")
  endif()
endif()
