#!/usr/bin/env bash
# tessaly UPDATE=<file> AUTOCLOSE on the simulated sensor, without a display:
# the program ends by itself, with exit status 0 after a successful update
# and non-zero after a failed one; what the sensor keeps is checked byte by
# byte.
#   unattended_firmware_update.sh <tessaly> <folder of the sample files>
set -uo pipefail
program=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

run() {  # <sensor folder> <file>: the program's exit status
  mkdir -p "$1" "$work/home"
  env -u DISPLAY -u WAYLAND_DISPLAY ZUL_SIMULATED_SENSOR="$1" XDG_DATA_HOME="$work/home" \
    XDG_CONFIG_HOME="$work/home" timeout -k 10 120 "$program" "UPDATE=$2" AUTOCLOSE > "$1.log" 2>&1
}

payload() { tail -c +237 "$1"; }

check() {  # <name> <file> <expected status: 0 or fail> <file whose payload the sensor must keep, or none>
  local sensor="$work/$1" status
  run "$sensor" "$data/$2"
  status=$?
  if { [ "$3" = 0 ] && [ "$status" -ne 0 ]; } || { [ "$3" = fail ] && [ "$status" -eq 0 ]; }; then
    echo "FAIL $1: exit status $status, expected $3"; sed 's/^/  | /' "$sensor.log" | head -40; failures=$((failures + 1)); return
  fi
  if [ "$4" = none ]; then
    if [ -s "$sensor/firmware.bin" ]; then echo "FAIL $1: the sensor was flashed"; failures=$((failures + 1)); return; fi
  elif ! cmp -s <(payload "$data/$4") "$sensor/firmware.bin"; then
    echo "FAIL $1: the sensor does not hold the payload of $4"; failures=$((failures + 1)); return
  fi
  echo "ok   $1 (exit status $status)"
}

check plain sample.zul 0 sample.zul
check container container3.zul 0 part3.zul
check wrong-product wrong_product.zul fail none
check no-image container_empty.zul fail none
# A folder is refused as the header check refuses an unreadable file; the run
# changed no setting, so it writes no settings file.
rm -f "$work/home/Tessaly/Tessaly.ini"
check folder . fail none
if ! grep -q "Unable to open file !" "$work/folder.log" || grep -q "Unhandled" "$work/folder.log"; then
  echo "FAIL folder: no file-check message"; sed 's/^/  | /' "$work/folder.log" | head -20; failures=$((failures + 1))
fi
[ ! -e "$work/home/Tessaly/Tessaly.ini" ] || { echo "FAIL folder: a settings file was written"; failures=$((failures + 1)); }

# A container of a few hundred kilobytes whose second item unpacks to an
# image of 65 MiB behind its header, one MiB more than a sensor's largest
# image: it is refused by the size its archive names, naming the container
# and the item, before anything is unpacked or sent. The run may write no
# file much beyond 64 MiB (a larger write ends it with SIGXFSZ), and its
# temporary folder stays empty.
large="$work/large.zul"
python3 - "$data/container3.zul" "$data/part1.zul" "$large" <<'PYTHON'
import io, sys, zipfile
header, part, target = open(sys.argv[1], "rb").read()[:236], open(sys.argv[2], "rb").read(), sys.argv[3]
archive = io.BytesIO()
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("part1.zul", part)
    z.writestr("images/huge.zul", part[:236] + bytes(65 * 1024 * 1024))
open(target, "wb").write(header + archive.getvalue())
PYTHON
mkdir -p "$work/tmp" "$work/large"
( ulimit -f $((64 * 1024 + 1)); TMPDIR="$work/tmp" run "$work/large" "$large" )
status=$?
if [ "$status" -ne 1 ]; then
  echo "FAIL large-image: exit status $status, expected 1"; sed 's/^/  | /' "$work/large.log" | head -20; failures=$((failures + 1))
elif ! grep -q "An image of the firmware container is too large !" "$work/large.log" ||
     ! grep -qF "$large" "$work/large.log" || ! grep -q "Item: images/huge.zul" "$work/large.log" ||
     ! grep -q "Image: 68157440 bytes" "$work/large.log"; then
  echo "FAIL large-image: the refusal does not name the container, the item and its size"
  sed 's/^/  | /' "$work/large.log" | head -20; failures=$((failures + 1))
elif [ -n "$(ls -A "$work/tmp")" ] || [ -s "$work/large/firmware.bin" ]; then
  echo "FAIL large-image: files left in TMPDIR or the sensor was flashed"; failures=$((failures + 1))
else
  echo "ok   large-image (exit status 1)"
fi
exit $((failures > 0))
