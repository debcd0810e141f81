#!/usr/bin/env bash
# The main job: Tessaly on the simulated sensor. Until the console program is
# built, say what the build holds.
set -euo pipefail
build=${1:-build}
if [ -x "$build/console/tessaly" ]; then
  exec "$build/console/tessaly"
fi
echo "Built so far (in $build):"
find "$build" -maxdepth 3 \( -name '*.so' -o -name '*.so.*' -o -perm -u+x -type f \) \
  -not -path '*/CMakeFiles/*' -not -name '*.sh' -type f | sort | sed 's|^|  |'
