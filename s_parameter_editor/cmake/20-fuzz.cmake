# libFuzzer targets for the Touchstone reader on a file, and for the options
# file with the typed-number texts (clang fuzz build only).
set(_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz)
if(TARGET s2p_reader)
  suite_add_fuzzer(s2p_file_fuzzer LABEL s_parameter_editor
    SOURCES ${_fuzz}/s2p_file_fuzzer.cpp
    LIBS s2p_reader
    CORPUS ${_fuzz}/s2p_file_corpus
    DICT ${_fuzz}/s2p_file.dict
    SECONDS 20)
endif()
if(TARGET sundrel_core)
  suite_add_fuzzer(options_number_fuzzer LABEL s_parameter_editor
    SOURCES ${_fuzz}/options_number_fuzzer.cpp
    LIBS sundrel_core
    CORPUS ${_fuzz}/options_number_corpus
    DICT ${_fuzz}/options_number.dict
    SECONDS 20)
endif()
