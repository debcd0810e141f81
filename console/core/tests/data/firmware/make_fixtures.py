#!/usr/bin/env python3
"""Makes the zip fixtures of the firmware tests with tools independent of our
reader: Python's zipfile and Info-ZIP's zip. Run it in this folder; the
archives are committed, so the tests do not need the tools."""

import os
import struct
import subprocess
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def alpha_bytes():
    return bytes(range(256)) * 4


def beta_bytes():
    return b"".join(b"firmware line %04d\n" % i for i in range(500))


def info(name, system, external, extra=b"", date=(2021, 3, 4, 5, 6, 8), method=zipfile.ZIP_STORED):
    item = zipfile.ZipInfo(name, date_time=date)
    item.create_system = system
    item.external_attr = external
    item.extra = extra
    item.compress_type = method
    return item


def ut_block(flags, *times, stated=None):
    data = struct.pack("<B", flags) + b"".join(struct.pack("<i", t) for t in times)
    return struct.pack("<HH", 0x5455, len(data) if stated is None else stated) + data


def python_archive():
    other_block = struct.pack("<HH", 0xCAFE, 4) + b"\x01\x02\x03\x04"
    with zipfile.ZipFile(os.path.join(HERE, "python_mixed.zip"), "w") as z:
        # DOS host: attributes in the low byte (read-only, archive).
        z.writestr(info("alpha.bin", 0, 0x21), alpha_bytes())
        # Unix host: mode in the high word, writable.
        z.writestr(info("Sub/Beta.TXT", 3, 0o100644 << 16, method=zipfile.ZIP_DEFLATED), beta_bytes())
        z.writestr(info("dir/", 3, (0o40755 << 16) | 0x10), b"")
        # NTFS host: hidden and system, no archive bit.
        z.writestr(info("hidden.sys", 11, 0x06), b"h")
        # Unix host: directory bit and writable bit both set in the mode word.
        z.writestr(info("unixdir/", 3, 0x40000000 | 0x800000), b"")
        # Extended timestamps: write and access time given, another block in front.
        z.writestr(info("stamped.bin", 3, 0o100644 << 16,
                        extra=other_block + ut_block(0x03, 1600000000, 1600000100)), b"stamp")
        # Flags name three times but the block holds one.
        z.writestr(info("short_ut.bin", 3, 0o100644 << 16, extra=ut_block(0x07, 1500000000)), b"short")
        # The block states more data than the extra field holds.
        z.writestr(info("overlong_ut.bin", 3, 0o100644 << 16,
                        extra=ut_block(0x03, 1400000000, stated=200)), b"overlong")
        # A stored name longer than the item record's 260 bytes.
        z.writestr(info("n" * 300, 3, 0o100644 << 16), b"long name")


def escaping_archive():
    with zipfile.ZipFile(os.path.join(HERE, "escaping.zip"), "w") as z:
        for name in ["../evil.bin", "/abs.bin", "C:/drive.bin", "a/../../up.bin",
                     "sub\\..\\..\\back.bin", "ok.bin"]:
            z.writestr(info(name, 0, 0x20), b"payload of " + name.encode())


def infozip_archives():
    with tempfile.TemporaryDirectory() as work:
        def make(name, data, mtime, atime):
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            os.utime(path, (atime, mtime))

        make("image1.bin", bytes((i * 7 + 3) & 0xFF for i in range(5000)), 1700000000, 1700001000)
        make("notes.txt", beta_bytes(), 1690000000, 1690000500)
        make("sub/deep/third.bin", b"third image", 1680000000, 1680000000)
        for target in ["infozip.zip", "encrypted.zip"]:
            path = os.path.join(HERE, target)
            if os.path.exists(path):
                os.remove(path)
        # .bin files stored, the rest deflated.
        subprocess.run(["zip", "-q", "-n", ".bin", os.path.join(HERE, "infozip.zip"),
                        "image1.bin", "notes.txt", "sub/deep/third.bin"], cwd=work, check=True)
        # Traditional encryption, one deflated and one stored item.
        subprocess.run(["zip", "-q", "-n", ".bin", "-P", "secret", os.path.join(HERE, "encrypted.zip"),
                        "notes.txt", "image1.bin"], cwd=work, check=True)


if __name__ == "__main__":
    python_archive()
    escaping_archive()
    infozip_archives()
