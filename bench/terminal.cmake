# Reply lines flowing into the terminal's output pane, beside a plain
# string append of the same lines. The terminal's logic is built with the
# console's windows (SUITE_GUI).
if(SUITE_GUI)
  suite_add_benchmark(bench_terminal_output
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/terminal_bench.cpp
    LIBS tool_terminal)
endif()
