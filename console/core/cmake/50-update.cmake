# The firmware update (state machine without a display), the USB debug
# window's commands, their wx dialogs and their tests.
if(TARGET console_link AND TARGET console_firmware)
  set(_upd ${CMAKE_CURRENT_SOURCE_DIR}/update)
  file(GLOB _upd_sources CONFIGURE_DEPENDS ${_upd}/src/*.cpp)
  add_library(console_update STATIC ${_upd_sources})
  target_include_directories(console_update PUBLIC ${_upd}/include)
  target_link_libraries(console_update PUBLIC console_link console_firmware)
  suite_warnings(console_update)

  set(_upd_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  file(GLOB _upd_test_sources CONFIGURE_DEPENDS ${_upd_tests}/update_*_test.cpp ${_upd_tests}/update_support*.cpp)
  if(_upd_test_sources)
    suite_add_gtest(console_update_tests LABEL console_core
      SOURCES ${_upd_test_sources}
      LIBS console_update platform_simsensor)
    if(TARGET console_update_tests)
      target_compile_definitions(console_update_tests PRIVATE
        UPDATE_TEST_DATA_DIR="${_upd_tests}/data/update")
    endif()
  endif()

  # The windows, hosted by the console as its Firmware Update tool and
  # its DEBUG window.
  if(SUITE_GUI AND TARGET console_ui AND EXISTS ${_upd}/ui)
    file(GLOB _upd_ui_sources CONFIGURE_DEPENDS ${_upd}/ui/src/*.cpp)
    add_library(console_update_ui STATIC ${_upd_ui_sources})
    target_include_directories(console_update_ui PUBLIC ${_upd}/ui/include)
    target_link_libraries(console_update_ui PUBLIC console_update console_ui)
    suite_warnings(console_update_ui)

    # Not named *_test.cpp: the console's own GUI test program takes those.
    file(GLOB _upd_gui_tests CONFIGURE_DEPENDS ${_upd_tests}/gui_update_*.cpp)
    if(_upd_gui_tests AND EXISTS ${_upd_tests}/gui_main.cpp)
      suite_add_gtest(console_update_gui_tests LABEL console_core
        SOURCES ${_upd_gui_tests} ${_upd_tests}/gui_main.cpp
        LIBS console_update_ui platform_simsensor)
      if(TARGET console_update_gui_tests)
        target_compile_definitions(console_update_gui_tests PRIVATE
          UPDATE_TEST_DATA_DIR="${_upd_tests}/data/update"
          UPDATE_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}")
      endif()
    endif()

    # The unattended command line of the program itself.
    if(SUITE_TESTS AND TARGET tessaly)
      add_test(NAME gui_update.unattended_exit_status
        COMMAND bash ${_upd_tests}/gui_update_unattended.sh $<TARGET_FILE:tessaly> ${_upd_tests}/data/update)
      set_tests_properties(gui_update.unattended_exit_status PROPERTIES
        LABELS console_core TIMEOUT 600
        ENVIRONMENT "LSAN_OPTIONS=suppressions=${SUITE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")
    endif()
  endif()
endif()
