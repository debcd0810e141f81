#!/usr/bin/env python3
"""Touchstone reading speed against numpy.loadtxt on the same file.

Writes the .s2p file that bench_s2p reads (same generator, same bytes),
times numpy.loadtxt over it, runs the reader's benchmark for the same point
count and prints how many times faster the reader is. Skips (exit status 0)
when numpy is not installed.

    python3 bench/s2p_numpy_compare.py [--bench build-rel/bench/bench_s2p] [--points 100000]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time


def touchstone_text(points):
    lines = ["! generated for the benchmark\r\n", "# MHz S MA R 50\r\n"]
    for i in range(points):
        f = 10.0 + i * 0.5
        lines.append(
            "%.4f %.6f %.3f %.6f %.3f %.6f %.3f %.6f %.3f\r\n"
            % (f, 0.05 + i % 97 * 1e-4, -12.5 + i % 360, 0.98 - i % 13 * 1e-3, -0.75 * (i % 240),
               0.98 - i % 11 * 1e-3, -0.75 * (i % 240), 0.07 + i % 89 * 1e-4, 170.25 - i % 360))
    return "".join(lines)


def best_seconds(work, runs=3):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best


def reader_seconds(bench, name, points):
    output = subprocess.run(
        [bench, "--benchmark_filter=%s/%d/" % (name, points), "--benchmark_format=json",
         "--benchmark_repetitions=3"],
        check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(output)["benchmarks"] if b.get("run_type") == "iteration"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return min(b["real_time"] * scale[b["time_unit"]] for b in runs)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default=os.path.join(root, "build-rel", "bench", "bench_s2p"))
    parser.add_argument("--points", type=int, default=100000, choices=[100000, 1000000])
    args = parser.parse_args()

    try:
        import numpy
    except ImportError:
        print("skipped: numpy is not installed (python3-numpy)")
        return 0
    if not os.access(args.bench, os.X_OK):
        print("skipped: no benchmark program at %s (build the target 'benchmarks')" % args.bench)
        return 0

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "numpy_compare.s2p")
        with open(path, "w", newline="") as out:
            out.write(touchstone_text(args.points))
        numpy_time = best_seconds(lambda: numpy.loadtxt(path, comments=["!", "#"]))
    # The reader with the heap kept between reads, and with every read
    # starting from a heap handed back to the system.
    for name, label in (("BM_ReadS2PFile", "reader"), ("BM_ReadS2PFileFreshHeap", "reader on a fresh heap")):
        ours = reader_seconds(args.bench, name, args.points)
        print("points %d: numpy.loadtxt %.1f ms, %s %.1f ms, %.1fx faster than numpy"
              % (args.points, numpy_time * 1e3, label, ours * 1e3, numpy_time / ours))
    return 0


if __name__ == "__main__":
    sys.exit(main())
