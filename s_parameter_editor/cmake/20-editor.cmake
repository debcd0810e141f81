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
    ${_ed}/src/SensorIdFields.cpp)
  target_include_directories(sundrel_editor PUBLIC ${_ed}/include)
  target_link_libraries(sundrel_editor PUBLIC sundrel_core quorra)
  suite_warnings(sundrel_editor)

  suite_add_gtest(s_parameter_editor_logic_tests LABEL s_parameter_editor
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/grid_edit_logic_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/flex_grid_model_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/session_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/sensor_id_fields_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TempDir.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/SampleSets.cpp
    LIBS sundrel_editor)
  if(TARGET s_parameter_editor_logic_tests)
    target_include_directories(s_parameter_editor_logic_tests PRIVATE
      ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
  endif()
endif()
