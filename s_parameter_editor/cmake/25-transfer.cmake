# The sensor transfers without windows: the sensor finder over Ostrel and the
# VISA library bound at run time, the workers of upload and download, and the
# calibration date check; with their headless tests against the simulated
# sensor (our VISA library stands in for an installed one).
if(NOT SUITE_LIBS_ONLY)
  set(_tr ${CMAKE_CURRENT_SOURCE_DIR}/transfer)
  add_library(sundrel_transfer STATIC
    ${_tr}/src/OstrelSession.cpp
    ${_tr}/src/SensorList.cpp
    ${_tr}/src/SensorSession.cpp
    ${_tr}/src/TransferWork.cpp
    ${_tr}/src/VisaSession.cpp
    ${_tr}/src/VisaBinding.cpp)
  target_include_directories(sundrel_transfer PUBLIC ${_tr}/include)
  target_link_libraries(sundrel_transfer PUBLIC ostrel platform_visa_api ${CMAKE_DL_LIBS})
  suite_warnings(sundrel_transfer)

  suite_add_gtest(s_parameter_editor_transfer_tests LABEL s_parameter_editor
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/transfer_ostrel_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/transfer_visa_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/SampleSets.cpp
    LIBS sundrel_transfer sundrel_editor platform_simsensor platform_scpi_loopback suite_test_tempdir
    ENV "ZUL_TEST_VISA_LIBRARY=${CMAKE_BINARY_DIR}/platform/visa/libvisa.so")
  if(SUITE_TESTS)
    add_dependencies(s_parameter_editor_transfer_tests platform_visa)
    target_include_directories(s_parameter_editor_transfer_tests PRIVATE
      ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
  endif()
endif()
