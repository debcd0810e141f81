#!/usr/bin/env bash
# The main job: Tessaly on the simulated sensor.
#   With a display: the console opens on the simulated sensor.
#   Without one:    an unattended firmware update of the sample image runs
#                   (it needs no display) and its outcome is printed.
# The simulated sensor keeps its flash in $ZUL_SIMULATED_SENSOR (a folder;
# default: $XDG_DATA_HOME/zul-simulated-sensor).
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
program="$build/console/tessaly"
if [ ! -x "$program" ]; then
  echo "The console program is not built ($program). Built so far (in $build):"
  find "$build" -maxdepth 3 \( -name '*.so' -o -name '*.so.*' -o -perm -u+x -type f \) \
    -not -path '*/CMakeFiles/*' -not -name '*.sh' -type f | sort | sed 's|^|  |'
  exit 1
fi

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
export ZUL_SIMULATED_SENSOR=${ZUL_SIMULATED_SENSOR:-$data_home/zul-simulated-sensor}
IFS=: read -r -a sensor_folders <<< "$ZUL_SIMULATED_SENSOR"
for folder in "${sensor_folders[@]}"; do
  [ "$folder" = 1 ] || mkdir -p "$folder"
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

sample="$root/console/tools/tests/data/firmware_update/sample.zul"
if [ ! -f "$sample" ]; then
  sample_dir=$(mktemp -d)
  python3 "$root/console/tools/tests/data/firmware_update/make_samples.py" "$sample_dir"
  sample="$sample_dir/sample.zul"
fi
echo "Unattended firmware update of $(basename "$sample") on the simulated sensor ($ZUL_SIMULATED_SENSOR):"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
timeout -k 10 180 "$program" "UPDATE=$sample" AUTOCLOSE | tee "$log"
status=${PIPESTATUS[0]}
set -e
if [ "$status" -eq 0 ] && grep -q "Programming finished!" "$log"; then
  echo "Outcome: the firmware update succeeded (exit status 0)."
elif [ "$status" -eq 124 ]; then
  echo "Outcome: the firmware update did not end within 180 s and was stopped (exit status $status)."
  exit 1
else
  echo "Outcome: the firmware update FAILED (exit status $status)."
  exit 1
fi
