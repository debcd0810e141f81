# console_add_tool(<folder> ...): one console tool from its folder.
#
#   tool_<folder>       display-free library: <folder>/src/*.cpp, public
#                       headers in <folder>/include; links LIBS (public) and
#                       PRIVATE_LIBS
#   tool_<folder>_ui    its window library (SUITE_GUI only): ui/src/*.cpp and
#                       ui/include, or ui/*.cpp with UI_FLAT; links
#                       tool_<folder> and console_host, and UI_PRIVATE_LIBS
#   tool_<folder>_tests, tool_<folder>_gui_tests (SUITE_TESTS only): the
#                       files of console/tools/tests that match TESTS and
#                       GUI_TESTS (patterns), with TEST_LIBS / GUI_TEST_LIBS,
#                       label console_tools; GUI_TEST_ENV goes to the
#                       window tests, GUI_OWN_DISPLAY (they type or click)
#                       and GUI_WINDOW_MANAGER are suite_add_gtest's
#                       OWN_DISPLAY and WINDOW_MANAGER for them
#
# console/app links every tool_<folder>_ui. The caller adds what is its own
# (fuzzers, test data, helper programs) after the call.
function(console_add_tool folder)
  cmake_parse_arguments(T "UI_FLAT;GUI_OWN_DISPLAY;GUI_WINDOW_MANAGER" ""
    "LIBS;PRIVATE_LIBS;UI_PRIVATE_LIBS;TESTS;TEST_LIBS;GUI_TESTS;GUI_TEST_LIBS;GUI_TEST_ENV" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "console_add_tool(${folder}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(_tests ${_dir}/../tests)
  set(_lib tool_${folder})

  file(GLOB _sources CONFIGURE_DEPENDS ${_dir}/src/*.cpp)
  add_library(${_lib} STATIC ${_sources})
  target_include_directories(${_lib} PUBLIC ${_dir}/include)
  target_link_libraries(${_lib} PUBLIC ${T_LIBS} PRIVATE ${T_PRIVATE_LIBS})
  suite_warnings(${_lib})

  if(SUITE_TESTS AND T_TESTS)
    list(TRANSFORM T_TESTS PREPEND ${_tests}/)
    file(GLOB _test_sources CONFIGURE_DEPENDS ${T_TESTS})
    suite_add_gtest(${_lib}_tests LABEL console_tools
      SOURCES ${_test_sources}
      LIBS ${_lib} ${T_TEST_LIBS})
  endif()

  if(NOT SUITE_GUI)
    return()
  endif()
  if(T_UI_FLAT)
    set(_ui_include ${_dir}/ui)
  else()
    set(_ui_include ${_dir}/ui/include)
  endif()
  file(GLOB _ui_sources CONFIGURE_DEPENDS ${_dir}/ui/*.cpp ${_dir}/ui/src/*.cpp)
  add_library(${_lib}_ui STATIC ${_ui_sources})
  target_include_directories(${_lib}_ui PUBLIC ${_ui_include})
  target_link_libraries(${_lib}_ui PUBLIC ${_lib} console_host PRIVATE ${T_UI_PRIVATE_LIBS})
  suite_warnings(${_lib}_ui)

  if(SUITE_TESTS AND T_GUI_TESTS)
    list(TRANSFORM T_GUI_TESTS PREPEND ${_tests}/)
    file(GLOB _gui_sources CONFIGURE_DEPENDS ${T_GUI_TESTS})
    set(_display)
    if(T_GUI_OWN_DISPLAY)
      list(APPEND _display OWN_DISPLAY)
    endif()
    if(T_GUI_WINDOW_MANAGER)
      list(APPEND _display WINDOW_MANAGER)
    endif()
    suite_add_gtest(${_lib}_gui_tests LABEL console_tools ${_display}
      SOURCES ${_gui_sources}
      LIBS ${_lib}_ui console_gui_test_support ${T_GUI_TEST_LIBS}
      ENV ${T_GUI_TEST_ENV})
  endif()
endfunction()
