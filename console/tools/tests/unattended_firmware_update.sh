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

run() {  # <sensor folder> <argument>...: the program's exit status
  local sensor=$1
  shift
  mkdir -p "$sensor" "$work/home"
  env -u DISPLAY -u WAYLAND_DISPLAY ZUL_SIMULATED_SENSOR="$sensor" XDG_DATA_HOME="$work/home" \
    XDG_CONFIG_HOME="$work/home" timeout -k 10 120 "$program" "$@" AUTOCLOSE > "$sensor.log" 2>&1
}

payload() { tail -c +237 "$1"; }

check() {  # <name> <expected status: 0 or fail> <file whose payload the sensor must keep, or none> <argument>...
  local name=$1 expected=$2 kept=$3 sensor="$work/$1" status
  shift 3
  run "$sensor" "$@"
  status=$?
  if { [ "$expected" = 0 ] && [ "$status" -ne 0 ]; } || { [ "$expected" = fail ] && [ "$status" -eq 0 ]; }; then
    echo "FAIL $name: exit status $status, expected $expected"; sed 's/^/  | /' "$sensor.log" | head -40; failures=$((failures + 1)); return
  fi
  if [ "$kept" = none ]; then
    if [ -s "$sensor/firmware.bin" ]; then echo "FAIL $name: the sensor was flashed"; failures=$((failures + 1)); return; fi
  elif ! cmp -s <(payload "$data/$kept") "$sensor/firmware.bin"; then
    echo "FAIL $name: the sensor does not hold the payload of $kept"; failures=$((failures + 1)); return
  fi
  echo "ok   $name (exit status $status)"
}

check plain 0 sample.zul "UPDATE=$data/sample.zul"
check container 0 part3.zul "UPDATE=$data/container3.zul"
check wrong-product fail none "UPDATE=$data/wrong_product.zul"
check no-image fail none "UPDATE=$data/container_empty.zul"

# A path with blanks in the switch line's quoted form, as a caller passes it
# that quotes the value itself: the file is the text between the quotes.
mkdir -p "$work/my files"
cp "$data/sample.zul" "$work/my files/sample copy.zul"
check quoted-argument 0 sample.zul "UPDATE=\"$work/my files/sample copy.zul\""
check quoted-after-keyword 0 sample.zul UPDATE "\"$work/my files/sample copy.zul\""

# A folder is refused as the header check refuses an unreadable file; the run
# changed no setting, so it writes no settings file.
rm -f "$work/home/Tessaly/Tessaly.ini"
check folder fail none "UPDATE=$data/."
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
( ulimit -f $((64 * 1024 + 1)); TMPDIR="$work/tmp" run "$work/large" "UPDATE=$large" )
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
