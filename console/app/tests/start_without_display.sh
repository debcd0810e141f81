#!/usr/bin/env bash
# A start that opens windows, without a display or with one that cannot be
# opened: the program says that it needs one and ends with exit status 1,
# before it touches a sensor or the settings.
#   start_without_display.sh <tessaly>
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # <name> <DISPLAY value or "unset"> <arguments...>
  local name=$1 display=$2 status
  shift 2
  local environment=(env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home"
    TESSALY_MACHINE_SETTINGS="$work/none.conf" ZUL_SIMULATED_SENSOR="$work/sensor")
  [ "$display" = unset ] || environment+=(DISPLAY="$display")
  timeout -k 10 60 "${environment[@]}" "$program" "$@" > "$work/$name.out" 2> "$work/$name.err"
  status=$?
  if [ "$status" -ne 1 ]; then
    echo "FAIL $name: exit status $status, expected 1"; sed 's/^/  | /' "$work/$name.err" | head -20
    failures=$((failures + 1)); return
  fi
  if ! grep -q "Tessaly needs a display for its windows" "$work/$name.err"; then
    echo "FAIL $name: no message on standard error"; sed 's/^/  | /' "$work/$name.err" | head -20
    failures=$((failures + 1)); return
  fi
  echo "ok   $name"
}

check console unset
check query unset "UPDATE=$work/a.zul" AUTOCLOSE QUERY
check terminal unset TERMINAL AUTOCLOSE
# An X display number that nobody serves.
check unreachable ":9876"
[ ! -e "$work/home/Tessaly/Tessaly.ini" ] || { echo "FAIL: the settings file was written"; failures=$((failures + 1)); }
exit $((failures > 0))
