# Display-free core of the S-parameter editor: text and number helpers, the
# error code table and the options file, with their tests.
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
    LIBS sundrel_core suite_test_tempdir)
endif()
