# The USB link to a sensor over the platform's USB layer.
if(NOT SUITE_LIBS_ONLY)
  set(_link ${CMAKE_CURRENT_SOURCE_DIR}/link)
  add_library(console_link STATIC
    ${_link}/src/CUsbLayerDevice.cpp
    ${_link}/src/CUsbLayerPipes.cpp)
  target_include_directories(console_link PUBLIC ${_link}/include)
  target_link_libraries(console_link PUBLIC console_common platform_usbio)
  suite_warnings(console_link)

  file(GLOB _link_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/link_*.cpp)
  if(_link_tests)
    suite_add_gtest(console_link_tests LABEL console_core
      SOURCES ${_link_tests}
      LIBS console_link platform_simsensor)
  endif()
endif()
