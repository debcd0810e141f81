# Firmware file header check, payload checksum and the zip container reader.
if(NOT SUITE_LIBS_ONLY)
  find_package(PkgConfig REQUIRED)
  find_package(ZLIB REQUIRED)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
  pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)

  set(_fw ${CMAKE_CURRENT_SOURCE_DIR}/firmware)
  add_library(console_firmware STATIC
    ${_fw}/src/CheckFlashFileHeader.cpp
    ${_fw}/src/Checksum.cpp
    ${_fw}/src/ZipItemInfo.cpp
    ${_fw}/src/ZipItemStream.cpp
    ${_fw}/src/ZipReader.cpp
    ${_fw}/src/ZipSource.cpp
    ${_fw}/src/ZipTargetPath.cpp)
  target_include_directories(console_firmware PUBLIC ${_fw}/include PRIVATE ${_fw}/src)
  target_link_libraries(console_firmware PUBLIC console_common PkgConfig::MINIZIP ZLIB::ZLIB
    PRIVATE PkgConfig::LIBDEFLATE)
  suite_warnings(console_firmware)

  set(_fw_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  file(GLOB _fw_test_sources CONFIGURE_DEPENDS ${_fw_tests}/firmware_*_test.cpp ${_fw_tests}/firmware_support*.cpp)
  if(_fw_test_sources)
    suite_add_gtest(console_firmware_tests LABEL console_core
      SOURCES ${_fw_test_sources}
      LIBS console_firmware
      ENV "FIRMWARE_TEST_DATA=${_fw_tests}/data/firmware")
    if(SUITE_TESTS)
      target_include_directories(console_firmware_tests PRIVATE ${_fw}/src)
      target_compile_definitions(console_firmware_tests PRIVATE
        FIRMWARE_TEST_DATA_DIR="${_fw_tests}/data/firmware")
    endif()
  endif()

  set(_fw_fuzz ${_fw_tests}/fuzz)
  foreach(_fuzzer header zip)
    if(EXISTS ${_fw_fuzz}/firmware_${_fuzzer}_fuzz.cpp)
      suite_add_fuzzer(firmware_${_fuzzer}_fuzz LABEL console_core
        SOURCES ${_fw_fuzz}/firmware_${_fuzzer}_fuzz.cpp
        LIBS console_firmware
        CORPUS ${_fw_fuzz}/firmware_${_fuzzer}_corpus
        SECONDS 25)
      if(SUITE_FUZZ)
        target_include_directories(firmware_${_fuzzer}_fuzz PRIVATE ${_fw}/src)
      endif()
    endif()
  endforeach()
endif()
