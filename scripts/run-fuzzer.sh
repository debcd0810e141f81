#!/usr/bin/env bash
# Short libFuzzer run: run-fuzzer.sh <fuzzer> <seconds> <work-corpus> [seed-dir]
set -euo pipefail
fuzzer=$1 seconds=$2 work=$3 seeds=${4:-}
mkdir -p "$work"
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work")
[ -n "$seeds" ] && [ -d "$seeds" ] && args+=("$seeds")
exec "$fuzzer" "${args[@]}"
