# The USB layer (device access, pipes, pipe threads) with its libusb-1.0
# backend, and the simulated sensor that can stand in for real sensors.
# Not part of the portable 32-bit library build.
if(NOT SUITE_LIBS_ONLY)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
  find_package(Threads REQUIRED)
  find_package(ZLIB REQUIRED)

  # Backend interface and records, shared by the layer and the simulation.
  add_library(platform_usbio_api INTERFACE)
  target_include_directories(platform_usbio_api INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/usbio/include)

  # The sensor's 16-byte reply blocks, encoded and decoded: one codec for the
  # simulated sensor, the console, Ostrel and our VISA library.
  add_library(platform_replyblock STATIC usbio/src/ReplyBlock.cpp)
  target_link_libraries(platform_replyblock PUBLIC platform_usbio_api)
  suite_warnings(platform_replyblock)

  # The data sets a new simulated sensor holds (factory and user, version 3.1,
  # both naming the default simulated sensor): real buffers, compiled in so
  # that the programs need no data files at run time.
  set(_seed_cpp ${CMAKE_CURRENT_BINARY_DIR}/SimSeedCalibration.cpp)
  set(_seed_code "#include <cstdint>\n#include <vector>\n")
  foreach(_seed IN ITEMS calibration:SimSeedCalibrationData user_calibration:SimSeedUserCalibrationData)
    string(REPLACE ":" ";" _seed "${_seed}")
    list(GET _seed 0 _seed_file)
    list(GET _seed 1 _seed_function)
    set(_seed_path ${CMAKE_CURRENT_SOURCE_DIR}/simsensor/data/${_seed_file}.bin)
    file(READ ${_seed_path} _seed_hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _seed_bytes "${_seed_hex}")
    string(APPEND _seed_code
      "std::vector<std::uint8_t> ${_seed_function}() {\n    return {${_seed_bytes}};\n}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_seed_path})
  endforeach()
  file(CONFIGURE OUTPUT ${_seed_cpp} CONTENT "${_seed_code}")

  add_library(platform_simsensor STATIC
    ${_seed_cpp}
    simsensor/src/SimBootLoader.cpp
    simsensor/src/SimClock.cpp
    simsensor/src/SimCommandProcessor.cpp
    simsensor/src/SimDataSet.cpp
    simsensor/src/SimFlash.cpp
    simsensor/src/SimReading.cpp
    simsensor/src/SimSensor.cpp
    simsensor/src/SimTranscript.cpp
    simsensor/src/SimUsbBus.cpp)
  target_include_directories(platform_simsensor PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/simsensor/include)
  target_link_libraries(platform_simsensor PUBLIC platform_usbio_api platform_replyblock suite_sensor_limits Threads::Threads PRIVATE suite_files ZLIB::ZLIB)
  suite_warnings(platform_simsensor)

  add_library(platform_usbio STATIC
    usbio/src/CUsbIo.cpp
    usbio/src/CUsbIoPipe.cpp
    usbio/src/CUsbIoThread.cpp
    usbio/src/LibUsbBackend.cpp
    usbio/src/UsbBackendSelect.cpp
    usbio/src/UsbIoStatus.cpp
    usbio/src/UsbStringDescriptor.cpp)
  target_link_libraries(platform_usbio PUBLIC platform_usbio_api Threads::Threads
                                       PRIVATE platform_simsensor PkgConfig::LIBUSB)
  suite_warnings(platform_usbio)

  suite_add_gtest(platform_usbio_tests LABEL platform
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/usbio_layer_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/usbio_libusb_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/simsensor_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/replyblock_test.cpp
    # quorra comes later in the configure order; the name is resolved at generation.
    LIBS platform_usbio platform_simsensor platform_replyblock PkgConfig::LIBUSB quorra)

  # The libusb backend end to end: the simulated sensor behind an emulated
  # usbdevfs (umockdev), driven through the console's link.
  if(SUITE_TESTS)
    pkg_check_modules(UMOCKDEV REQUIRED IMPORTED_TARGET umockdev-1.0)
    find_program(UMOCKDEV_WRAPPER umockdev-wrapper REQUIRED)
    add_library(platform_usbdevfs_bridge STATIC
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/UsbDevfsBridge.cpp)
    target_include_directories(platform_usbdevfs_bridge PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
    target_link_libraries(platform_usbdevfs_bridge PUBLIC platform_simsensor PRIVATE PkgConfig::UMOCKDEV)
    suite_warnings(platform_usbdevfs_bridge)
    # console_link comes later in the configure order; the name is resolved at generation.
    suite_add_gtest(platform_usbio_devfs_tests LABEL platform
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/usbio_devfs_test.cpp
      LIBS platform_usbdevfs_bridge console_link platform_usbio
      ENV ASAN_OPTIONS=verify_asan_link_order=0
      WRAPPER ${UMOCKDEV_WRAPPER})
    target_include_directories(platform_usbio_devfs_tests PRIVATE ${SUITE_SOURCE_DIR}/console/core/tests)
  endif()

  suite_add_fuzzer(usbio_config_fuzz LABEL platform
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/usbio_config_fuzz.cpp
    LIBS platform_usbio
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/usbio_config_corpus
    SECONDS 20)

  # The reply-block codec: any block decoded and encoded again, the builders'
  # pieces, and the reply collector over any run of blocks.
  suite_add_fuzzer(replyblock_fuzz LABEL platform
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/replyblock_fuzz.cpp
    LIBS platform_replyblock
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/replyblock_corpus
    SECONDS 20)

  # The simulated sensor's command processor: SCPI lines and block downloads.
  suite_add_fuzzer(simsensor_scpi_fuzz LABEL platform
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/simsensor_scpi_fuzz.cpp
    LIBS platform_simsensor
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/simsensor_scpi_corpus
    DICT ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/simsensor_scpi.dict
    SECONDS 20)
endif()
