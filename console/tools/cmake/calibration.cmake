# The calibration data transfer and the tests of the block transfer tools.
if(TARGET console_link)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/calibration)

  file(GLOB _calibration_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/calibration_*_test.cpp)
  if(_calibration_tests)
    suite_add_gtest(console_calibration_tests LABEL console_tools
      SOURCES ${_calibration_tests}
      LIBS tool_calibration platform_simsensor)
  endif()

  # The window on the virtual display (not named *_test.cpp: a program of
  # its own with the toolkit's main).
  if(TARGET tool_calibration_ui AND SUITE_TESTS)
    suite_add_gtest(console_calibration_gui_tests LABEL console_tools
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_calibration_window.cpp
              ${SUITE_SOURCE_DIR}/console/core/tests/gui_main.cpp
      LIBS tool_calibration_ui platform_simsensor)
  endif()
endif()
