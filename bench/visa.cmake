# A 1 MB data set read from the simulated sensor through our VISA library as
# Sundrel loads it, against the Ostrel road (the ratio must stay at most 2).
suite_add_benchmark(bench_visa_usb_block
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/visa_bench.cpp
  LIBS sundrel_transfer platform_simsensor ${CMAKE_DL_LIBS})
add_dependencies(bench_visa_usb_block platform_visa)
target_compile_definitions(bench_visa_usb_block PRIVATE VISA_LIBRARY_PATH="$<TARGET_FILE:platform_visa>")
