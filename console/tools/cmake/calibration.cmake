# The calibration data transfer and the tests of the block transfer tools.
if(TARGET console_link)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/calibration)

  file(GLOB _calibration_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/calibration_*_test.cpp)
  if(_calibration_tests)
    suite_add_gtest(console_calibration_tests LABEL console_tools
      SOURCES ${_calibration_tests}
      LIBS tool_calibration platform_simsensor)
  endif()
endif()
