#!/usr/bin/env bash
# One entry point for the two set-up commands of the README:
#   scripts/setup.sh run    install what is needed, build, run the main job
#   scripts/setup.sh test   install what is needed, build, run every test
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=${1:-run}
jobs=$(nproc)

scripts/install-deps.sh

configure_and_build() {  # <build-dir> <target> [cmake args...]
  local dir=$1 target=$2; shift 2
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target "$target"
}

# Runs ctest in one build folder and adds its counts to the totals.
total_passed=0 total_failed=0
run_ctest() {  # <build-dir> [ctest args...]
  local dir=$1; shift
  local log="$dir/ctest-summary.log" rc=0
  local wrap=()
  # -noreset: a display server that resets whenever its last client leaves
  # refuses, now and then, the next one that connects meanwhile.
  [ "${ON_XVFB:-0}" = 1 ] && wrap=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
  "${wrap[@]}" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log" || rc=$?
  local line total failed
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1 || true)
  if [ -n "$line" ]; then
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    total_passed=$((total_passed + total - failed))
    total_failed=$((total_failed + failed))
  elif [ $rc -ne 0 ]; then
    total_failed=$((total_failed + 1))
  fi
}

# The run configuration: what 'setup.sh run' builds, and what the test
# command's main-job step builds again in a folder of its own.
run_config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_TESTS=OFF)

case $mode in
  run)
    configure_and_build build all "${run_config[@]}"
    exec scripts/run-main.sh build
    ;;
  test)
    # 0. Every C++ file of ours keeps the one style of .clang-format.
    fmt_rc=0
    git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run -Werror || fmt_rc=$?
    if [ $fmt_rc -eq 0 ]; then total_passed=$((total_passed + 1)); else
      echo "clang-format: the files above differ from .clang-format (run clang-format -i)" >&2
      total_failed=$((total_failed + 1)); fi
    # 1. Unit and GUI tests under AddressSanitizer and UBSan, on a virtual display.
    configure_and_build build-test all -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON
    ON_XVFB=1 run_ctest build-test
    # 2. Short libFuzzer runs (clang), one per fuzz target.
    CC=clang CXX=clang++ configure_and_build build-fuzz fuzzers -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DSUITE_TESTS=OFF -DSUITE_FUZZ=ON -DSUITE_GUI=OFF
    run_ctest build-fuzz -L fuzz
    # 3. Extra steps, each one check: the main job on the run configuration,
    #    the other option sets, the 32-bit library build.
    for step in scripts/test-steps/*.sh; do
      [ -e "$step" ] || continue
      # shellcheck source=/dev/null
      source "$step"
    done
    echo
    echo "all: $total_passed passed, $total_failed failed"
    [ "$total_failed" -eq 0 ]
    ;;
  *)
    echo "usage: scripts/setup.sh run|test" >&2
    exit 2
    ;;
esac
