#!/usr/bin/env python3
"""Reads the device editor's export files without any of our code and
checks that they hold the numbers our own reader found in them.

Usage: read_exports.py <export_sample program>
"""
import math
import subprocess
import sys
import tempfile
from pathlib import Path


def read_file(path, option_line, columns):
    """Rows of numbers of a Touchstone-style file whose option line must be `option_line`."""
    data = Path(path).read_bytes()
    lines = data.split(b"\r\n")
    if lines[-1] != b"":
        sys.exit(f"{path}: the last line does not end in CR LF")
    rows = []
    seen_option_line = False
    for raw in lines[:-1]:
        if b"\n" in raw or b"\r" in raw:
            sys.exit(f"{path}: a line end that is not CR LF")
        text = raw.decode("ascii")
        if text.startswith("!"):
            continue
        if text.startswith("#"):
            if text != option_line:
                sys.exit(f"{path}: option line {text!r}, expected {option_line!r}")
            seen_option_line = True
            continue
        numbers = [float(field) for field in text.split()]
        if len(numbers) != columns:
            sys.exit(f"{path}: {len(numbers)} numbers in {text!r}")
        rows.append(numbers)
    if not seen_option_line:
        sys.exit(f"{path}: no option line")
    return rows


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        ours = subprocess.run([program, folder], check=True, capture_output=True, text=True).stdout
        s2p = read_file(Path(folder) / "sample.s2p", "# HZ S RI R 50", 9)
        unc = read_file(Path(folder) / "sample.txt", "# HZ U", 5)
        comment = (Path(folder) / "sample.s2p").read_bytes().split(b"\r\n")[0]
    if comment != b"! Att 20 dB _":
        sys.exit(f"comment line {comment!r}")
    expected = {"S": s2p, "U": unc}
    found = {"S": [], "U": []}
    for line in ours.splitlines():
        kind, *numbers = line.split()
        found[kind].append([float(n) for n in numbers])
    for kind in ("S", "U"):
        if len(found[kind]) != len(expected[kind]) or not expected[kind]:
            sys.exit(f"{kind}: {len(found[kind])} rows read by our reader, {len(expected[kind])} here")
        for ours_row, here_row in zip(found[kind], expected[kind]):
            for a, b in zip(ours_row, here_row):
                if not math.isclose(a, b, rel_tol=1e-15, abs_tol=0.0):
                    sys.exit(f"{kind}: our reader has {a!r}, the file says {b!r}")
    print(f"{len(s2p)} Touchstone and {len(unc)} uncertainty rows agree")


if __name__ == "__main__":
    main()
