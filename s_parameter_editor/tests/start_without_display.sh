#!/usr/bin/env bash
# Sundrel without a display, or with one nobody serves: it says that it
# needs one and ends with exit status 1 (not the toolkit's own status).
#   start_without_display.sh <sundrel>
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status_all=0
for display in unset ":9877"; do
  run=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_CONFIG_HOME="$work")
  [ "$display" = unset ] || run+=(DISPLAY="$display")
  timeout -k 10 60 "${run[@]}" "$program" > "$work/out" 2> "$work/err"
  rc=$?
  if [ "$rc" -eq 1 ] && grep -q "^Sundrel needs a display for its windows: " "$work/err"; then
    echo "ok   DISPLAY $display"
  else
    echo "FAIL DISPLAY $display: exit status $rc, standard error:"; sed 's/^/  | /' "$work/err" | head -20
    status_all=1
  fi
done
exit $status_all
