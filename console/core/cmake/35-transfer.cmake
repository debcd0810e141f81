# The block transfer between the console and a sensor (no wx): the link seam
# of the transfer tools, the reader of 'B' reply blocks, the "CAL:DATA #"
# block download and the whole-file helpers. The calibration data transfer
# and the S-parameter update both use it.
if(NOT SUITE_LIBS_ONLY)
  set(_transfer ${CMAKE_CURRENT_SOURCE_DIR}/transfer)
  file(GLOB _transfer_sources CONFIGURE_DEPENDS ${_transfer}/src/*.cpp)
  add_library(console_transfer STATIC ${_transfer_sources})
  target_include_directories(console_transfer PUBLIC ${_transfer}/include)
  target_link_libraries(console_transfer PUBLIC console_common console_link suite_sensor_limits PRIVATE suite_files)
  suite_warnings(console_transfer)

  # The fake link and block builders that the tests of the transfer and of
  # its tools share.
  if(SUITE_TESTS)
    add_library(console_transfer_test_support INTERFACE)
    target_include_directories(console_transfer_test_support INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
  endif()

  file(GLOB _transfer_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/transfer_*_test.cpp)
  if(_transfer_tests)
    suite_add_gtest(console_transfer_tests LABEL console_core
      SOURCES ${_transfer_tests}
      LIBS console_transfer console_transfer_test_support)
  endif()
endif()
