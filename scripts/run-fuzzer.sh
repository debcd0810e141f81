#!/usr/bin/env bash
# Short libFuzzer run: run-fuzzer.sh <fuzzer> <seconds> <work-corpus> [seed-dir] [dictionary]
# (an empty seed-dir or dictionary argument stands for none).
set -euo pipefail
fuzzer=$1 seconds=$2 work=$3 seeds=${4:-} dict=${5:-}
mkdir -p "$work"
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
[ -n "$dict" ] && args+=(-dict="$dict")
args+=("$work")
[ -n "$seeds" ] && [ -d "$seeds" ] && args+=("$seeds")
exec "$fuzzer" "${args[@]}"
