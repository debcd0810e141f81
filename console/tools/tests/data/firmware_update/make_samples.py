#!/usr/bin/env python3
"""Writes the firmware files of the update tests and the sample image of the
run command, and expected.txt with the size and checksum of every payload
(checksum: the CRC-32 register without its final inversion, i.e. the
complement of zlib's CRC-32)."""
import io
import random
import struct
import sys
import zipfile
import zlib
from pathlib import Path

HEADER = 236
SENSOR = dict(vid=0x1BC7, manufacturer=b"Velto&Marrune", product=b"ZUL 6G Power Sensor")


def header(kind, flags=0x100D, a=0x00010002, b=0x12345678, product=SENSOR["product"], permission=1):
    h = bytearray(HEADER)
    h[0:8] = b"arhdr_01"
    struct.pack_into("<hHIIHH", h, 8, HEADER, flags, a, b, SENSOR["vid"], 0x0010)
    h[24:24 + len(SENSOR["manufacturer"])] = SENSOR["manufacturer"]
    h[84:84 + len(product)] = product
    struct.pack_into("<II", h, 224, permission, 0)
    h[232] = kind
    return bytes(h)


def payload(seed, size):
    rnd = random.Random(seed)
    return bytes(rnd.randrange(256) for _ in range(size))


def container(items):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in items:
            if name.endswith("/"):
                z.writestr(zipfile.ZipInfo(name), b"")
            else:
                z.writestr(name, data)
    return header(13, flags=0) + buffer.getvalue()


def main(folder):
    out = Path(folder)
    expected = []
    files = {}

    def image(name, kind, seed, size, **kw):
        body = payload(seed, size)
        files[name] = header(kind, **kw) + body
        expected.append(f"{name} {size} {(~zlib.crc32(body)) & 0xFFFFFFFF}")
        return files[name]

    image("sample.zul", 1, 1, 3000)
    image("type2.zul", 2, 2, 1500, a=0x00030004)
    image("wrong_product.zul", 1, 3, 500, product=b"ZUL 18G Power Sensor")
    parts = [(f"part{i}.zul", image(f"part{i}.zul", 1, 10 + i, 700 + 100 * i, a=0x00020000 + i)) for i in (1, 2, 3)]
    files["container3.zul"] = container(parts)
    files["container_empty.zul"] = container([])
    files["container_folder_only.zul"] = container([("images/", b"")])
    files["container_101.zul"] = container([(f"p{i:03d}.zul", files["part1.zul"]) for i in range(101)])
    files["container_corrupt.zul"] = header(13, flags=0) + b"PK\x03\x04 this is no zip archive" * 8
    for name, data in files.items():
        (out / name).write_bytes(data)
    (out / "expected.txt").write_text("\n".join(expected) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
