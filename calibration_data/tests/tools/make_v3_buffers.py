#!/usr/bin/env python3
"""Builds the reference calibration data buffers of versions 3.0 and 3.1.

The bytes are assembled here from the buffer layout alone (header, chain of
tagged records, padded ISO-8859-1 texts, fixed point = value * 2**30, CRC-32
trailer without final inversion), independently of the library's writer.
The data sets described below are rebuilt by hand in v3_test_support.h.

Usage: make_v3_buffers.py <output folder>
"""
import os
import struct
import sys
import zlib

MAGIC = b"V&M_CALIB_DATA"


def i32(v):
    return struct.pack("<i", v)


def u32(v):
    return struct.pack("<I", v)


def f32(v):
    return struct.pack("<f", v)


def fixed(v):
    n = int(v * (1 << 30))  # truncation toward zero
    assert -(1 << 31) <= n < (1 << 31), v
    return i32(n)


def ufixed(v):
    n = int(v * (1 << 30))
    assert 0 <= n < (1 << 32), v
    return u32(n)


def padded(text):
    raw = text.encode("latin-1")
    return raw + b"\0" * ((len(raw) & ~3) + 4 - len(raw))


def jamcrc(data):
    return zlib.crc32(data) ^ 0xFFFFFFFF


def buffer(revision, records):
    """records: list of (tag, payload bytes) in chain order."""
    body = bytearray()
    pos = 20
    for index, (tag, payload) in enumerate(records):
        end = pos + 8 + len(payload)
        nxt = end if index + 1 < len(records) else 0
        body += i32(tag) + i32(nxt) + payload
        pos = end
    data_length = 20 + len(body)
    header = MAGIC + b"3" + revision.encode() + i32(data_length + 4)
    data = header + bytes(body)
    return data + u32(jamcrc(data))


def g(v):
    return "%g" % v


def xml_escape(text):
    if text and text.strip(" ") == "":
        return "&#32;" + " " * (len(text) - 1)
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;"))


def element(key, content):
    return "<%s/>" % key if content == "" else "<%s>%s</%s>" % (key, content, key)


def xml_document(inner):
    return '<?xml version="1.0" encoding="ISO-8859-1"?>\n' + inner


# --------------------------------------------------------------------------
# The full data set: two channels, every table present.
CHANNELS = 2
IDENTITY = dict(name="PS-Z51", stock="1234.5678.02", attribute="B7",
                serial="100017", serial_int="")
KINDS = ["misc", "abs", "refl", "temp", "lin", "s-par"]
CAL_INFO = [("2026-03-01", "Lab M\u00fcnchen", "A. Smith"),
            ("2026-03-02", "Lab 2", ""),
            ("", "", ""),
            ("2026-03-04", "", ""),
            ("", "", ""),
            ("2026-03-06", "SP Lab", "B. Jones")]
EXPIRY = "2027-03-01"
CERTIFICATE = "Zertifikat Nr. 7 \u00e4"
ZERO = [[(0.5, -0.25), (0.125, 0.0625)],
        [(-1.0, 1.5), (0.0, -2.0)]]
DIODE_KEYS = ["r_null_ref", "r_ser_ref", "n_ref", "a_therm", "tc_r_null",
              "c_therm", "d_therm", "c_j"]
DIODE = [[50.0, 1.5, 1.0625, 0.25, 0.00390625, 2.5, 0.0, -0.75],
         [48.0, 2.0, 1.125, 0.5, 0.0078125, 3.0, -1.5, 0.125]]
MODEL_KEYS = ["c_a", "c_b", "c_c", "r_a", "r_b"]
MODEL = [[0.5, 0.25, 0.125, 100.0, 200.0],
         [1.5, 1.25, 1.125, 110.0, 220.0]]
GLOBAL = dict(c_k=0.0625, a_lin=1.5, b_lin=-0.5)
DITHER_SLOPE_RAW = 12345
MISC = dict(t_ref=296.25, f_ref=5e7, p_min=0.125, p_max=2.0)
NOISE = dict(voltage=0.015625, f_c=1024.0)
DITHER = [0.25, -0.5]
ABS_FREQS = [1e6, 1e9, 2e9]
ABS_CF = [[(1.0, 0.0078125), (0.9375, 0.015625)],
          [(1.25, 0.03125), (1.125, 0.0625)],
          [(-0.5, 0.125), (0.5, 0.25)]]
REFL_FREQS = [1e6, 2e9]
REFL_LEVELS = [0.5, 1.0]
REFL = [[(0.125, -0.0625, 0.03125), (0.25, 0.5, 0.0625)],
        [(-0.125, 0.375, 0.125), (0.0, 0.0, 0.0)]]
TEMP_FREQS = [1e6, 1e9]
TEMP_TEMPS = [273.0, 323.0]
TEMP_LEVELS = [0.25, 0.5]


def temp_cf(f, t, c, l):
    i = ((f * 2 + t) * 2 + c) * 2 + l
    return (1.0 + i / 64.0, i / 128.0)


LIN_TYPE, LIN_DEGREE, LIN_POINTS = 3, 2, 2


def lin_level(c, p):
    return 0.125 * (c + 1) * (p + 1)


def lin_coeffs(c, p):
    return [0.5 + c * 0.25 + p * 0.0625, -0.25, 0.03125 * (p + 1)]


def lin_sigma(c, p):
    return 0.015625 * (c + 1) + p


SPARA_CORR, SPARA_DEFAULT = 5, 1


def spara_value(p, s):
    return (0.125 * (s + 1) - 0.25 * p, -0.0625 * (s + 1) + 0.5 * p,
            0.0078125 * (p + 1))


THROUGH = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 0.0, 0.0)]
DEVICES = [dict(flags=1, pmin=0.0009765625, pmax=0.5, freqs=[1e6, 1e9],
                values=[[spara_value(p, s) for s in range(4)] for p in range(2)],
                mnemonic="ATT 10 dB"),
           dict(flags=0, pmin=0.0, pmax=0.0, freqs=[0.0], values=[THROUGH],
                mnemonic="")]
USER_PROPS_XML = "<a><b>1</b></a><c>%s</c>" % xml_escape("x&y <gr\u00fcn>")


def identity_field(main, extra):
    return main + (" >>" + extra + "<<" if extra else "")


def rec_sensor_id():
    return (padded(IDENTITY["name"])
            + padded(identity_field(IDENTITY["stock"], IDENTITY["attribute"]))
            + padded(identity_field(IDENTITY["serial"], IDENTITY["serial_int"])))


def rec_cal_info(entries):
    return b"".join(padded(d) + padded(l) + padded(e) for d, l, e in entries)


def rec_zero():
    out = i32(len(ZERO)) + i32(CHANNELS)
    for cfg in ZERO:
        for first, second in cfg:
            out += fixed(first) + fixed(second)
    return out


def rec_diode():
    return i32(CHANNELS) + b"".join(f32(v) for ch in DIODE for v in ch)


def rec_model():
    out = i32(CHANNELS) + b"".join(f32(v) for ch in MODEL for v in ch)
    return out + f32(GLOBAL["c_k"]) + f32(GLOBAL["a_lin"]) + f32(GLOBAL["b_lin"])


def rec_misc():
    return (i32(DITHER_SLOPE_RAW) + f32(MISC["t_ref"]) + f32(MISC["f_ref"])
            + f32(MISC["p_min"]) + f32(MISC["p_max"]))


def rec_noise():
    return f32(NOISE["voltage"]) + f32(NOISE["f_c"])


def rec_dither():
    return i32(CHANNELS) + b"".join(fixed(v) for v in DITHER)


def rec_abs(as_float):
    out = i32(len(ABS_FREQS)) + i32(CHANNELS) + b"".join(f32(f) for f in ABS_FREQS)
    for row in ABS_CF:
        for value, unc in row:
            out += (f32(value) if as_float else fixed(value)) + f32(unc)
    return out


def rec_refl():
    out = i32(len(REFL_FREQS)) + i32(len(REFL_LEVELS))
    out += b"".join(f32(v) for v in REFL_FREQS + REFL_LEVELS)
    for row in REFL:
        for re, im, unc in row:
            out += f32(re) + f32(im) + f32(unc)
    return out


def rec_temp(as_float):
    out = i32(len(TEMP_FREQS)) + i32(len(TEMP_TEMPS)) + i32(len(TEMP_LEVELS)) + i32(CHANNELS)
    out += b"".join(f32(v) for v in TEMP_FREQS + TEMP_TEMPS)
    out += b"".join(f32(v) if as_float else fixed(v) for v in TEMP_LEVELS)
    for f in range(len(TEMP_FREQS)):
        for t in range(len(TEMP_TEMPS)):
            for c in range(CHANNELS):
                for l in range(len(TEMP_LEVELS)):
                    value, unc = temp_cf(f, t, c, l)
                    out += (f32(value) if as_float else ufixed(value)) + f32(unc)
    return out


def rec_lin(as_float):
    num = f32 if as_float else fixed
    out = i32(LIN_TYPE) + i32(LIN_DEGREE) + i32(LIN_POINTS) + i32(CHANNELS)
    for c in range(CHANNELS):
        out += b"".join(num(lin_level(c, p)) for p in range(LIN_POINTS))
        for p in range(LIN_POINTS):
            out += b"".join(num(k) for k in lin_coeffs(c, p)) + f32(lin_sigma(c, p))
    return out


def rec_spara(devices, corr, default):
    out = i32(corr) + i32(len(devices)) + i32(default)
    for dev in devices:
        out += i32(dev["flags"]) + f32(dev["pmin"]) + f32(dev["pmax"]) + i32(len(dev["freqs"]))
        out += b"".join(f32(f) for f in dev["freqs"])
        for point in dev["values"]:
            for re, im, unc in point:
                out += f32(re) + f32(im) + f32(unc)
        out += padded(dev["mnemonic"])
    return out


def rec_properties(xml):
    return padded(xml)


def scalar_parts_xml():
    """Scalar parts of the full set as the 3.1 writer adds them to "properties"."""
    ident = "".join(element(k, xml_escape(v)) for k, v in [
        ("name", IDENTITY["name"]), ("stock_num", IDENTITY["stock"]),
        ("stock_num_int", IDENTITY["attribute"]), ("serial_num", IDENTITY["serial"]),
        ("serial_num_int", IDENTITY["serial_int"])] if v)
    cal = ""
    for kind, (d, l, e) in zip(KINDS, CAL_INFO):
        cal += element(kind, "".join(element(k, xml_escape(v))
                                     for k, v in [("date", d), ("lab", l), ("eng", e)] if v))
    cal += element("exp_date", xml_escape(EXPIRY)) + element("cert_num", xml_escape(CERTIFICATE))
    zero = ""
    for n, cfg in enumerate(ZERO):
        pairs = "".join(element("ch%d" % m, element("cm", g((a + b) / 2)) + element("dm", g((b - a) / 2)))
                        for m, (a, b) in enumerate(cfg))
        zero += element("cfg%d" % n, pairs)
    diode = "".join(element("ch%d" % n, "".join(element(k, g(v)) for k, v in zip(DIODE_KEYS, ch) if v != 0))
                    for n, ch in enumerate(DIODE))
    model = "".join(element("ch%d" % n, "".join(element(k, g(v)) for k, v in zip(MODEL_KEYS, ch)))
                    for n, ch in enumerate(MODEL))
    model += "".join(element(k, g(GLOBAL[k])) for k in ["a_lin", "b_lin", "c_k"])
    return (element("sensor_id", ident) + element("cal_info", cal)
            + '<zero_offset cfg_count="%d" chan_count="%d">%s</zero_offset>' % (len(ZERO), CHANNELS, zero)
            + '<diode_par chan_count="%d">%s</diode_par>' % (CHANNELS, diode)
            + '<model_par chan_count="%d">%s</model_par>' % (CHANNELS, model)
            + element("a_dither", str(DITHER_SLOPE_RAW))
            + "".join(element(k, g(MISC[k])) for k in ["f_ref", "t_ref", "p_min", "p_max"])
            + element("noise", element("voltage", g(NOISE["voltage"])) + element("f_c", g(NOISE["f_c"])))
            + element("dgain", "".join(element("ch%d" % n, g(v)) for n, v in enumerate(DITHER))))


def full_3_0():
    return buffer("0", [
        (0, rec_sensor_id()), (10, rec_cal_info(CAL_INFO)),
        (11, padded(EXPIRY) + padded(CERTIFICATE)), (20, rec_zero()), (30, rec_diode()),
        (120, rec_model()), (40, rec_misc()), (100, rec_noise()), (110, rec_dither()),
        (50, rec_abs(False)), (60, rec_refl()), (70, rec_temp(False)), (80, rec_lin(False)),
        (90, rec_spara(DEVICES, SPARA_CORR, SPARA_DEFAULT)),
        (130, rec_properties(xml_document(element("properties", USER_PROPS_XML))))])


def full_3_1():
    xml = xml_document(element("properties", USER_PROPS_XML + scalar_parts_xml()))
    return buffer("1", [
        (51, rec_abs(True)), (60, rec_refl()), (71, rec_temp(True)), (81, rec_lin(True)),
        (90, rec_spara(DEVICES, SPARA_CORR, SPARA_DEFAULT)), (130, rec_properties(xml))])


# A new, empty data set: no channels, no devices, no user properties.
def empty_3_0():
    return buffer("0", [(0, padded("") * 3), (10, rec_cal_info([("", "", "")] * 6)),
                        (90, rec_spara([], 0, 0))])


def empty_3_1():
    cal = "".join(element(k, "") for k in KINDS)
    xml = xml_document(element("properties", element("sensor_id", "") + element("cal_info", cal)))
    return buffer("1", [(90, rec_spara([], 0, 0)), (130, rec_properties(xml))])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    for name, data in [("full_3_0.bin", full_3_0()), ("full_3_1.bin", full_3_1()),
                       ("empty_3_0.bin", empty_3_0()), ("empty_3_1.bin", empty_3_1())]:
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
