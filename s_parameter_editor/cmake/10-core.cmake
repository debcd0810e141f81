# Display-free core of the S-parameter editor: text and number helpers, the
# error code table and the options file; their tests and those of the
# Touchstone reader (touchstone/, configured earlier), its fuzzer and data.
# The editor is a program: the 32-bit library-only build leaves it out.
if(NOT SUITE_LIBS_ONLY)
  find_package(Boost 1.81 REQUIRED COMPONENTS locale program_options)

  add_library(sundrel_core STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/core/src/TextConversion.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/core/src/NumberText.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/core/src/ErrorText.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/core/src/OptionsFile.cpp)
  target_include_directories(sundrel_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/core/include)
  target_link_libraries(sundrel_core PUBLIC morvane_error PRIVATE suite_files Boost::headers Boost::locale Boost::program_options)
  suite_warnings(sundrel_core)

  suite_add_gtest(s_parameter_editor_core_tests LABEL s_parameter_editor
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/text_conversion_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/number_text_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/error_text_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/options_file_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/s2p_reader_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/s2p_access_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/s2p_real_files_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TempDir.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/S2PReading.cpp
    LIBS sundrel_core s2p_reader)
  if(TARGET s_parameter_editor_core_tests)
    # Sample files: our own copies, and the shared test data where a checkout has it.
    target_compile_definitions(s_parameter_editor_core_tests PRIVATE
      S2P_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      SUITE_SHARED_TESTDATA="${SUITE_SOURCE_DIR}/../shared/testdata")
  endif()

  # Allocation failures are injected by replacing operator new, so these cases
  # get a program of their own.
  suite_add_gtest(s2p_memory_tests LABEL s_parameter_editor
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/s2p_memory_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TempDir.cpp
    LIBS s2p_reader)

  suite_add_fuzzer(s2p_grammar_fuzzer LABEL s_parameter_editor
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/s2p_grammar_fuzzer.cpp
    LIBS s2p_reader
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/corpus
    SECONDS 25)
endif()
