# Streaming a firmware image through the link's file writer into the
# simulated sensor.
suite_add_benchmark(bench_usb_stream
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/usb_bench.cpp
  LIBS console_link platform_simsensor)
