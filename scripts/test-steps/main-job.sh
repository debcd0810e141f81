# Sourced by scripts/setup.sh test: proves the README's first command. The run
# configuration is configured exactly as 'setup.sh run' does, in a folder of
# its own and built whole, and scripts/run-main.sh
# runs without a display on a fresh simulated sensor. The step passes only
# when the main job prints its success outcome and exits 0. One check.
main_job_check() {
  local dir=build-main log data rc=0
  log=$(mktemp)
  data=$(mktemp -d)
  {
    configure_and_build "$dir" all "${run_config[@]}" &&
      env -u DISPLAY -u WAYLAND_DISPLAY -u ZUL_SIMULATED_SENSOR XDG_DATA_HOME="$data" \
        scripts/run-main.sh "$dir"
  } 2>&1 | tee "$log" || rc=$?
  if [ "$rc" -eq 0 ] && grep -q '^Outcome: .* succeeded' "$log"; then
    echo "main job: passed"
    total_passed=$((total_passed + 1))
  else
    echo "main job: FAILED (the README's 'bash scripts/setup.sh run' would fail the same way)" >&2
    total_failed=$((total_failed + 1))
  fi
  rm -rf "$log" "$data"
}
main_job_check
