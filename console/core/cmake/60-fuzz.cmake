# libFuzzer targets over what reaches the console from outside: a firmware
# container unpacked to disk, a device's descriptors and strings, and the
# machine-wide settings file (clang fuzz build only).
set(_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz)
if(TARGET console_update)
  foreach(_fuzzer firmware_container usb_descriptor)
    suite_add_fuzzer(${_fuzzer}_fuzz LABEL console_core
      SOURCES ${_fuzz}/${_fuzzer}_fuzz.cpp
      LIBS console_update
      CORPUS ${_fuzz}/${_fuzzer}_corpus
      DICT ${_fuzz}/${_fuzzer}.dict
      SECONDS 20)
  endforeach()
endif()
suite_add_fuzzer(machine_settings_fuzz LABEL console_core
  SOURCES ${_fuzz}/machine_settings_fuzz.cpp
  LIBS console_common
  CORPUS ${_fuzz}/machine_settings_corpus
  DICT ${_fuzz}/machine_settings.dict
  SECONDS 20)
