#!/usr/bin/env bash
# Runs a window test program on an X server of its own, so that no window of
# another test program can take its keyboard focus or lie under its mouse
# clicks, and it can run beside every other test:
#   run-on-own-display.sh [--window-manager] <program> [arguments...]
# --window-manager: openbox manages the server's windows (placement, frames,
# close boxes, focus as a desktop hands it out). The program's exit status is
# the script's; the server (and the window manager) end with it. Listing the
# tests (--gtest_list_tests) needs no display and starts none.
set -euo pipefail

manager=0
if [ "${1:-}" = --window-manager ]; then
  manager=1
  shift
fi
[ $# -gt 0 ] || { echo "usage: run-on-own-display.sh [--window-manager] <program> [arguments...]" >&2; exit 2; }
for argument in "$@"; do
  [ "$argument" = --gtest_list_tests ] && exec "$@"
done

# How long the server and the window manager may take to come up.
readonly startup_limit=60

work=$(mktemp -d)
server=0 wm=0
cleanup() {
  set +e
  for pid in "$wm" "$server"; do
    [ "$pid" -gt 0 ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# The server picks a free display number itself and writes it once it takes
# connections: no race with the other servers started at the same time.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/server.log" &
server=$!
number=
read -r -t "$startup_limit" number <"$work/display" || true
if ! [[ $number =~ ^[0-9]+$ ]]; then
  echo "run-on-own-display: the X server did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY WAYLAND_DISPLAY

if [ "$manager" = 1 ]; then
  # Openbox runs its start-up command once it manages the screen. The pipe
  # is held open both ways here, so that the wait ends at its limit even
  # when openbox never gets that far.
  mkfifo "$work/manager"
  exec {signal}<>"$work/manager"
  openbox --sm-disable --startup "sh -c 'echo ready > $work/manager'" >"$work/manager.log" 2>&1 &
  wm=$!
  ready=
  read -r -t "$startup_limit" -u "$signal" ready || true
  exec {signal}<&-
  if [ "$ready" != ready ]; then
    echo "run-on-own-display: the window manager did not start:" >&2
    cat "$work/manager.log" >&2
    exit 1
  fi
fi

status=0
"$@" || status=$?
exit "$status"
