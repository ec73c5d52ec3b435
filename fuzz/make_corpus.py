#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed corpora under fuzz/corpus/<target>/ (a few dozen small files each).

Run from anywhere: python3 fuzz/make_corpus.py. The files are committed; the
fuzz runs work on a copy and never add to them.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, items):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    for i, data in enumerate(items):
        with open(os.path.join(folder, "seed-%02d" % i), "wb") as f:
            f.write(data)


ENTRY_TEXTS = [
    "80", "2", "8", "300", "10000", "200", "590", "2,5", "2.5", "-", "-.", ".", "0.",
    "0.000000", ".0000000", "00", "-0", " ", "  ", " 0", "abc", "1e9", "1E+5", "1.5e-3",
    ".5", "5.", "+5", "--1", "1e", "e5", "1e400", "1e-400", "2147483647", "2147483648",
    "-2147483648", "-2147483649", "99999999999999999999", "0x10", "$1F", "inf", "nan",
    "1,2,3", "", "1 ", "4990", "0,0",
]
write("fuzz_entries", [t.encode() for t in ENTRY_TEXTS])


def fmt_raw(d, ld_bytes=None):
    ld = ld_bytes if ld_bytes is not None else b"\x00" * 16
    return b"\x00" + struct.pack("<d", d) + ld


# x87 80-bit extended: 64-bit mantissa with explicit integer bit, 15-bit exponent.
def ext(mantissa, exponent, sign=0):
    return struct.pack("<QH", mantissa, (sign << 15) | exponent) + b"\x00" * 6


FORMAT_TEXTS = [
    "0.125", "2.675", "99.96", "9.996", "0.0001", "0.00005", "-1.25e-7", "1e-7", "0.000001",
    "999.6", "0.09996", "1500", "-25000", "250000", "54321", "0.0480000192", "-0.0003",
    "0.0004", "3370", "2500000", "-5000", "1e308", "1e4932", "-0", "0.0000123456789012345678",
    "0.5", "-2.5", "12345.675", "1e15", "123456789012345678901234567890",
]
format_seeds = [b"\x02" + t.encode() for t in FORMAT_TEXTS]
format_seeds += [b"\x03" + t.encode() for t in ("0.125", "2.675", "-1500")]
format_seeds += [
    fmt_raw(float("nan")), fmt_raw(float("inf")), fmt_raw(-float("inf")), fmt_raw(5e-324),
    fmt_raw(2.2250738585072014e-308), fmt_raw(1.7976931348623157e308),
    fmt_raw(0.0, ext(1, 0)),                      # extended denormal
    fmt_raw(0.0, ext(0x8000000000000000, 0x7FFE)),  # near the largest extended
    fmt_raw(0.0, ext(0xC000000000000000, 0x7FFF)),  # extended quiet NaN
    fmt_raw(0.0, ext(0x8000000000000000, 0x7FFF, 1)),  # extended -infinity
    fmt_raw(0.0, ext(0x1234, 0x4000)),            # unnormal
]
write("fuzz_formats", format_seeds)


def model(flags, eg, ep, ip, rp, prev):
    out = bytes([flags])
    for bit, v in zip((1, 2, 4, 8, 16), (eg, ep, ip, rp, prev)):
        out += struct.pack("<d", v) if flags & bit else struct.pack("<i", v)
    return out


NAN, INF = float("nan"), float("inf")
model_seeds = [
    # grid in 0.01 V, plate in 0.01 V, current in 0.01 mA, rp in ohm
    model(0, -200, 10000, 3000, 0, 0),
    model(0, 0, 10000, 11093, 1000, 0),
    model(0, -833, 10000, 10, 0, 0),
    model(0, 1900, 10000, 5000, 0, 0),
    model(0, 1916, 10000, 50000, 0, 0),
    model(0, -1000, 30000, 17877, 1177, 0),
    model(0, 0, 0, 1000, 0, 0),
    model(0, 0, 2000, 50000, 0, 0),
    model(0, 47, 20000, 16400, 5000, 0),
    model(0, 0, 10000, 5000, 100000, 0),
    model(0, 0, 10000, 25000, 100000, 0),
    model(0, -6000, 10000, -100, -100000, 0),
    model(0, -16700, 200000, 0, 0, 0),
    model(0, 100, 100, 0, 0, 0),
    model(0, -8440, 200000, 100, 0, 0),
    model(31, -2.0, 100.0, 0.03, 1177.37, 0.0),
    model(31, NAN, 100.0, 0.03, 0.0, 0.0),
    model(31, -2.0, INF, 0.03, 0.0, 0.0),
    model(31, -2.0, 100.0, NAN, NAN, NAN),
    model(31, 5e-324, 5e-324, 5e-324, 5e-324, 5e-324),
    model(31, -1e17, 1.3e18, 1e300, -1e300, 0.0),
    model(31, 1890.0, 100.0, 0.25, 1e5, 0.0),
    model(31, -1060.0, 100.0, 0.25, 0.0, 0.0),
    model(31, 19.16, 18000.0, 0.5, 0.0, 0.0),
    model(31, -1e308, 1e308, 1e308, 1e308, 1e308),
    model(31, -0.0, -0.0, -0.0, -0.0, -0.0),
]
write("fuzz_model", model_seeds)


def redraw(flags, texts, cx=128, cy=128):
    return bytes([flags, cx, cy]) + "\n".join(texts).encode()


DEFAULT = ["80", "2", "8", "300", "10000", "200", "590"]


def with_box(index, text, base=DEFAULT):
    t = list(base)
    t[index] = text
    return t


HEAVY = ["500", "1", "20", "2000", "10000", "200", "4990"]
redraw_seeds = [
    redraw(0, DEFAULT), redraw(31, DEFAULT), redraw(31, HEAVY), redraw(31, HEAVY, 0, 255),
    redraw(0, []), redraw(31 | (1 << 5), DEFAULT), redraw(31 | (2 << 5), DEFAULT),
    redraw(31 | (3 << 5), DEFAULT), redraw(31 | (5 << 5), HEAVY), redraw(31 | (7 << 5), DEFAULT),
    redraw(31, with_box(0, "00")), redraw(31, with_box(0, "-80")), redraw(31, with_box(3, "-300")),
    redraw(31, with_box(3, "abc")), redraw(31, with_box(3, "")), redraw(31, with_box(6, "")),
    redraw(31, with_box(6, "0")), redraw(31, with_box(6, "-590")), redraw(31, with_box(1, "2,5")),
    redraw(31, with_box(1, "-2")), redraw(31, with_box(2, "00")), redraw(31, with_box(2, "-1")),
    redraw(31, with_box(4, "0")), redraw(31, with_box(4, "1000")), redraw(31, with_box(5, "-200")),
    redraw(31, with_box(3, "2147483647")), redraw(31, with_box(0, "2147483647")),
    redraw(31, with_box(1, "1e300")), redraw(31, with_box(4, "1e-300")), redraw(31, with_box(6, "1e300")),
    redraw(31, with_box(2, "15", with_box(1, "100"))), redraw(31, with_box(0, "5")),
    redraw(31, with_box(0, "1", with_box(3, "1"))),
    # Findings: a hyperbola starting millions of columns left of the plot, labels
    # hundreds of digits wide, the heaviest accepted curve family and bias line.
    redraw(4 | (6 << 5), ["-1", "2", "8", "1", "10000", "200", "590"]),
    redraw(9 | (1 << 5), ["40", "1e300", "39", "300", "10000", "200", "590"]),
    redraw(31 | (3 << 5), ["80", "1e200", "50", "8", "300", "0E+590", "590"]),
    redraw(31, ["2000", "100", "50", "5000", "10000", "200", "-0.001"]),
    redraw(31, ["2000", "-1", "50", "5000", "10000", "200", "-1000"]),
    redraw(31, ["5000", "100", "100", "10000", "10000", "200", "590"]),
]
write("fuzz_redraw", redraw_seeds)


# platograph-render argument lists, NUL between arguments.
RENDER_ARGS = [
    ["-o", "x.bmp", "--plot", "x.png"],
    ["--size", "100x70", "-o", "old.bmp"],
    ["-o", "pipe"],
    ["--plot", "to-pipe"],
    ["-o", "to-old", "--plot", "x.png"],
    ["-o", "x.bmp", "--plot", "x.bmp"],
    ["-o", "x.bmp", "--plot", "nodir/x.png"],
    ["--plot", "folder"],
    ["--end-v", "", "-o", "x.bmp"],
    ["--end-i", "0,0", "--plot", "x.png"],
    ["--plot", "--imax"],
    ["--readout", "1,1", "--readout=231,140", "--size=50x40"],
    ["--end-v", "abc", "-o", "x.bmp"],
    ["--ra", "5000", "--bplus", "300", "--load-line", "--rk-line", "--wp", "--size", "120x90", "-o", "x.bmp"],
    ["--grid-lines", "12", "--step-v", "1,5", "--plot=folder/y.png"],
    ["--help"],
    ["--stage", "--rl", "100k", "--unbypassed", "--drive=3", "--plot", "x.png"],
    ["--stage", "--drive", "0", "-o", "x.bmp"],
]
write("fuzz_render", [b"\0".join(a.encode() for a in args) for args in RENDER_ARGS])


# Measurement files: the readers' fixtures (their first 256 bytes are what the
# runs use) and short texts of each format, good and faulty.
FIXTURES = os.path.join(HERE, "..", "tests", "measure", "fixtures")
measure_seeds = []
for name in sorted(os.listdir(FIXTURES)):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        measure_seeds.append(f.read()[:256])
UTD_HEADER = b"Point  Curve  Ia (mA)  Is (mA)  Vg (V)  Va (V)  Vs (V)  Vf (V)\r\n"
measure_seeds += [
    UTD_HEADER + b"".join(b"%d 1 %d 0 %d %d %d 6.3\r\n" % (i, 5 * i, -i % 3, 20 * i, 20 * i) for i in range(1, 10)),
    b"% polarity inverted\n" + b"".join(b"%d 0.08 %d 0.0%d 0 -%d 0.01 -%d 0 %d\n" % (25 * i, 25 * i, i, i % 3, i % 3, i % 2) for i in range(1, 10)),
    b"kind,grid_v,plate_v,plate_ma\r\n" + b"".join(b"curve,-%d,%d,%d\r\n" % (i % 3, 20 * i, 4 * i) for i in range(1, 10)),
    b"Ug;Ua;Ia (A)\n" + b"".join(b"-%d;%d;0,0%d\n" % (i % 3, 20 * i, i) for i in range(1, 10)),
    b"Vg\tVa\tIp [uA]\n0\t100\t40000\n-2\t100\t1e999\n",
    b"Vg,Va,Ia\n-2,1e300,1e300\n-4,1,1e-300\n0,2,3\n0,3,4\n-4,5,6\n0,6,7\n-4,8,9\n-3,9,9\n",
]
measure_seeds += [
    b'{"name":"6H30 \xc2\xb7 B1","constants":{"MuExponent":0.18,"ExponentVolts":15.1,"DecadeVolts":6.1,'
    b'"DiodeRatio":3.6,"MuBase":12.4,"CurrentScale":0.000215,"LawExponent":1.36},"sample":"B1.utd",'
    b'"fit":{"points":43,"rms_ma":0.43,"max_ma":1.05}}',
    b'{"name":"t","constants":{"MuExponent":1e-5,"ExponentVolts":500,"DecadeVolts":0.5,"DiodeRatio":1e5,'
    b'"MuBase":2,"CurrentScale":1,"LawExponent":4}}',
    b"1e999\xdd",  # a JSON number beyond a double once crashed the tube file's reader
]
write("fuzz_measure", measure_seeds)


# Design files: a whole design (the program writes the same layout), one per
# circuit, with and without a sample, and a few faulty ones.
import json

INPUTS = {"choke": "", "drive": "1", "rk2": "", "rl": "", "rm": "10000", "sections": "1", "unbypassed": "0", "vg": "0"}
TUBE = {"name": "6H30", "constants": {"MuExponent": 0.001, "ExponentVolts": 14.3, "DecadeVolts": 5.84,
                                      "DiodeRatio": 960.0, "MuBase": 13.0, "CurrentScale": 0.000232, "LawExponent": 1.34},
        "limits": {"vmax_v": 250.0, "imax_a": 0.05, "wp_w": 4.0}}


def design(circuit="common-cathode", inputs=None, samples=(), entries=None):
    doc = {
        "format": "platograph-design", "version": 1,
        "entries": entries or {"end-i": "80", "step-v": "2", "grid-lines": "8", "end-v": "300", "ra": "10000",
                               "bplus": "200", "rk": "590"},
        "overlays": {"imax": False, "vmax": True, "wp": False, "rk-line": True, "load-line": True},
        "stage": {"open": True, "circuit": circuit, "choke": False, "inputs": dict(INPUTS, **(inputs or {}))},
        "tube": TUBE,
        "samples": list(samples),
    }
    return json.dumps(doc, ensure_ascii=False).encode()


SAMPLE = {"name": "B1", "file": "B1.utd", "format": "uTracer",
          "points": [[0.0, 20.0, 9.871, 1, 3], [-2.0, 140.0, -1.0, 0, 14]]}
design_seeds = [
    design(),
    design("cathode-follower", {"vg": "100", "sections": "2"}),
    design("srpp", {"rk2": "1k", "rl": "47k"}, [SAMPLE]),
    design("mu-follower", {"rm": "22k", "unbypassed": "1"}, [SAMPLE, SAMPLE]),
    design(entries={"end-i": "", "step-v": "1,5", "grid-lines": "-", "end-v": "1e", "ra": "4k7 \u2014", "bplus": "0",
                    "rk": "abc"}),
    design("pentode"),
    design(inputs={"sections": "3"}),
    design().replace(b'"version": 1', b'"version": 2'),
    design().replace(b'960.0', b'1e999'),
    b'{"name": "6H30", "constants": {}}',
]
write("fuzz_designfile", design_seeds)
