# libFuzzer target over the machine-wide settings file (clang fuzz build
# only); the firmware update's own fuzzers live beside the tool.
set(_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz)
suite_add_fuzzer(machine_settings_fuzz LABEL console_core
  SOURCES ${_fuzz}/machine_settings_fuzz.cpp
  LIBS console_common
  CORPUS ${_fuzz}/machine_settings_corpus
  DICT ${_fuzz}/machine_settings.dict
  SECONDS 20)

# The 'B' block reader under its policies, fed an answer with gaps, repeats,
# new starts and blocks of arbitrary bytes.
suite_add_fuzzer(block_reader_fuzz LABEL console_core
  SOURCES ${_fuzz}/block_reader_fuzz.cpp
  LIBS console_transfer
  CORPUS ${_fuzz}/block_reader_corpus
  SECONDS 20)
