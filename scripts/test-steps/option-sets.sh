# Sourced by scripts/setup.sh test: every option set that the README and
# docs/architecture.md name must at least configure (the run, test, fuzz and
# 32-bit configurations are also built by their own steps). One check.
option_sets_check() {
  local failed=() dir opts
  dir=$(mktemp -d)
  for opts in "-DSUITE_TESTS=OFF" "-DSUITE_GUI=OFF" "-DSUITE_TESTS=OFF -DSUITE_GUI=OFF" \
              "-DSUITE_LIBS_ONLY=ON -DSUITE_GUI=OFF" "-DCMAKE_BUILD_TYPE=Release"; do
    rm -rf "$dir/b"
    # shellcheck disable=SC2086
    if ! cmake -S . -B "$dir/b" -G Ninja $opts >"$dir/log" 2>&1; then
      cat "$dir/log" >&2
      failed+=("$opts")
    fi
  done
  rm -rf "$dir"
  if [ ${#failed[@]} -eq 0 ]; then
    echo "option sets: every one configures"
    total_passed=$((total_passed + 1))
  else
    echo "option sets: FAILED to configure: ${failed[*]}" >&2
    total_failed=$((total_failed + 1))
  fi
}
option_sets_check
