# The console host: the tool contract (ConsoleTool.h), the sensor chooser and
# the start-up dispatch. The tools' windows and the application link it.
if(SUITE_GUI AND NOT SUITE_LIBS_ONLY)
  set(_host ${CMAKE_CURRENT_SOURCE_DIR}/host)
  set(_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)

  file(GLOB _host_sources CONFIGURE_DEPENDS ${_host}/src/*.cpp)
  add_library(console_host STATIC ${_host_sources})
  target_include_directories(console_host PUBLIC ${_host}/include)
  target_link_libraries(console_host PUBLIC console_ui console_link)
  suite_warnings(console_host)

  file(GLOB _host_tests CONFIGURE_DEPENDS ${_tests}/host_*_test.cpp)
  if(_host_tests)
    suite_add_gtest(console_host_tests LABEL console_core
      SOURCES ${_host_tests}
      LIBS console_host)
  endif()

  # The UI helpers and the chooser as real windows on the (virtual) display.
  file(GLOB _gui_tests CONFIGURE_DEPENDS ${_tests}/gui_*_test.cpp)
  if(_gui_tests)
    suite_add_gtest(console_ui_gui_tests LABEL console_core
      SOURCES ${_gui_tests}
      LIBS console_host console_gui_test_support platform_simsensor)
  endif()
endif()
