# Helpers shared by every subsystem's build files.

get_filename_component(SUITE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# Strict warnings on our own targets only (third-party headers are SYSTEM).
function(suite_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis reports boost::optional's storage as maybe
    # uninitialized once inlined at -O1 and above: a known false positive.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# Include every build fragment of a folder (cmake/*.cmake), in name order, so
# that parts of one subsystem can be added without touching a shared file.
macro(suite_include_fragments dir)
  file(GLOB _suite_frags CONFIGURE_DEPENDS ${dir}/*.cmake)
  list(SORT _suite_frags)
  foreach(_frag IN LISTS _suite_frags)
    include(${_frag})
  endforeach()
endmacro()

# suite_install_library(<target> <Package> <header-folder>): installs a shared
# library of ours with its headers, the error record and a CMake package
# configuration (cmake/<Package>Config.cmake.in), so that another program can
# find_package(<Package>) and link <Package>::<target>.
function(suite_install_library target package headers)
  include(CMakePackageConfigHelpers)
  install(TARGETS ${target} EXPORT ${package}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(TARGETS morvane_error EXPORT ${package}Targets)
  install(DIRECTORY ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  set(_dest ${CMAKE_INSTALL_LIBDIR}/cmake/${package})
  install(EXPORT ${package}Targets NAMESPACE ${package}:: DESTINATION ${_dest})
  configure_package_config_file(cmake/${package}Config.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${package}Config.cmake INSTALL_DESTINATION ${_dest})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${package}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${package}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/${package}ConfigVersion.cmake
          DESTINATION ${_dest})
endfunction()

# suite_add_gtest(<name> LABEL <label> SOURCES ... [LIBS ...] [ENV ...] [WRAPPER ...]
#                 [OWN_DISPLAY [WINDOW_MANAGER]] [TIMEOUT <seconds>])
# Builds one GoogleTest program and registers its cases with CTest under the
# subsystem's label. ENV adds environment entries (KEY=VALUE) to every case;
# WRAPPER is a command the program runs behind (e.g. umockdev-wrapper).
# Every case finds SUITE_ARTIFACT_DIR (the build's folder for screenshots).
# OWN_DISPLAY: each case runs on an X server of its own
# (scripts/run-on-own-display.sh), for programs whose cases type or click
# through the display: no window of another test can take their keyboard
# focus or lie under their pointer, and they run beside every other test.
# WINDOW_MANAGER adds openbox to that server, for cases that need a desktop's
# placement, frames or focus.
function(suite_add_gtest name)
  cmake_parse_arguments(T "OWN_DISPLAY;WINDOW_MANAGER" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV;WRAPPER" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    # A word that is no option would be dropped silently (SERIAL is gone:
    # a program that types or clicks takes OWN_DISPLAY).
    message(FATAL_ERROR "suite_add_gtest(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  if(T_WINDOW_MANAGER AND NOT T_OWN_DISPLAY)
    message(FATAL_ERROR "suite_add_gtest(${name}): WINDOW_MANAGER needs OWN_DISPLAY")
  endif()
  if(NOT SUITE_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  suite_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(_env "LSAN_OPTIONS=suppressions=${SUITE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0"
           "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
           "SUITE_SOURCE_DIR=${SUITE_SOURCE_DIR}"
           "SUITE_ARTIFACT_DIR=${CMAKE_BINARY_DIR}/artifacts"
           ${T_ENV})
  set(_display)
  if(T_OWN_DISPLAY)
    set(_display ${SUITE_SOURCE_DIR}/scripts/run-on-own-display.sh)
    if(T_WINDOW_MANAGER)
      list(APPEND _display --window-manager)
    endif()
  endif()
  # gtest_discover_tests flattens list-valued properties, so the environment
  # travels through the launcher that runs both discovery and every case.
  # A cross build's own emulator (qemu-i386 for the 32-bit build on a kernel
  # without 32-bit support) runs the test program behind the environment.
  set(_launcher ${CMAKE_COMMAND} -E env ${_env} ${_display} ${T_WRAPPER} ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${_launcher}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
endfunction()

# suite_add_benchmark(<name> SOURCES ... [LIBS ...]): a Google Benchmark
# program, built only by the 'benchmarks' target.
function(suite_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} EXCLUDE_FROM_ALL ${B_SOURCES})
  suite_warnings(${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks ${name})
endfunction()

# suite_add_fuzzer(<name> LABEL <label> SOURCES ... [LIBS ...] [CORPUS dir] [DICT file] [SECONDS n])
# A libFuzzer target, built only with SUITE_FUZZ=ON (clang). A short run over
# the seed corpus, with the dictionary when there is one, is registered as a
# CTest case with the subsystem's label.
function(suite_add_fuzzer name)
  cmake_parse_arguments(F "" "LABEL;CORPUS;DICT;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT SUITE_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${name} ${F_SOURCES})
  suite_warnings(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(fuzzers ${name})
  add_test(NAME fuzz.${name}
    COMMAND ${SUITE_SOURCE_DIR}/scripts/run-fuzzer.sh $<TARGET_FILE:${name}> ${F_SECONDS}
            ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus "${F_CORPUS}" "${F_DICT}")
  set_tests_properties(fuzz.${name} PROPERTIES LABELS "${F_LABEL};fuzz" TIMEOUT 900)
endfunction()
