#!/usr/bin/env python3
"""Writes the seed corpora fuzz/corpus/<surface>/ from the tests' fixtures
and the example data.  Run from anywhere; it rewrites the seed files."""
import os
import struct

root = os.path.dirname(os.path.abspath(__file__))


def write(surface, items):
    d = os.path.join(root, "corpus", surface)
    os.makedirs(d, exist_ok=True)
    for k, data in enumerate(items):
        if isinstance(data, str):
            data = data.encode("latin-1")
        with open(os.path.join(d, "seed_%02d" % k), "wb") as f:
            f.write(data)


numbers = ["1", "-2.5", "+.5", "5.", "1e3", "1D3", "1d-2", "2.5E+1", ".", "e3", "1e", "1e+",
           "5abc", "inf", "nan", "0x10", "1.5.2", "", "+", "1 2", "1e400", "-1e400",
           "1.00000005960464477539062500000001", "1e39", "1e-40", "-1e-60", "1e-99999",
           "-17", "+2147483647", "2147483648", "-9223372036854775809", "3.5", "-0",
           "  5 junk", "7,8", "7/", ",5", "3.4028235e38", "1.4e-45", "2.2250738585072014e-308",
           "0.000001e-300", "1" + "0" * 60 + "e-40", "0." + "0" * 60 + "1e20"]
write("numread", numbers)

with open(os.path.join(root, "..", "examples", "torsion_map.dat")) as f:
    example = f.read().splitlines(True)
samples = ["10 20 1\n30 -40 2\n-50 60 3\n", "1 2 3\n4\t5\t6\n", "1,2,3\n4 , 5 ,6\n",
           "1 2 3 junk 9\n4 5 6 7 8\n", "1\n\n2\n3 x\n4 5 6", "1 2\n,3\n", "1 2 3\r\n4 5 6\r\n",
           "1 2 3\n4 5\n", "-.5 5. 1e2\n+1D1 2.5E-1 -0\n", "\n\n  \n", "1 2 3",
           "1 2 3\n4 five 6\n", "1 2 5abc\n", "1,,3\n", ",1 2 3\n", "1 2 nan\n", "1 2 1e39\n",
           "1 2\r3\n", "1 2 3/\n", "\xef\xbb\xbf10 20 30\n", "1 2 1.5\x00\n", "1 2 " + "9" * 60 + "\n"]
for start in range(0, 1200, 100):
    samples.append("".join(example[start:start + 12]))
write("samples", samples)

argvs = [[], ["--hmax", "4"], ["-h", "1"], ["--hmax=4"], ["-w=0.5"], ["-w", "1.0", "-h", "1"],
         ["--hmax", "1", "--ccv"], ["--ccv", "--start", "3"], ["--ccv", "-s", "9"], ["-h", "5"],
         ["--help"], ["-?"], ["/?"], ["--usage"], ["--hmax", "-1"], ["--ccv", "--start", "0"],
         ["--hmx", "20"], ["-c", "3"], ["-w", "2", "--help"], ["--hmax", "2.5"], ["-w", "1e39"],
         ["--hmax"], ["--hmax", "100000"], ["-s", "-3"], ["--wt", "0"], ["-c", "-c"],
         ["--start=2", "--ccv"], ["-w", "1d-3", "-h", "2"], ["--hmax", "1", "-h", "4"]]
write("options", ["\0".join(a) for a in argvs])


def clean_op(rows, t12):
    # Bytes the symtext harness turns into coefficients (b % 19 - 9) and
    # twelfths (b % 23 - 11), in the operator's column order.
    b = bytearray()
    for k in range(3):
        for i in range(3):
            b.append(rows[i][k] + 9)
    for t in t12:
        b.append(t + 11)
    return bytes(b)


I = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
ops = [(I, [0, 0, 0]), ([[-1, 0, 0], [0, 1, 0], [0, 0, -1]], [0, 6, 0]),
       ([[0, -1, 0], [1, -1, 0], [0, 0, 1]], [0, 0, 4]), ([[-1, 0, 0], [0, -1, 0], [0, 0, -1]], [6, 6, 6]),
       ([[0, 1, 0], [1, 0, 0], [0, 0, -1]], [-3, 9, 2]), ([[2, -1, 0], [0, 1, 3], [-9, 0, 1]], [1, 5, 0])]
sym = []
for code in ["P", "A", "B", "C", "I", "R", "F", "p", "X", "PP"]:
    for rows, t in ops[:3]:
        sym.append((b"\x00" if len(code) > 1 else b"\x01") + code.encode().ljust(4, b" ") + clean_op(rows, t))
for rows, t in ops[3:]:
    sym.append(b"\x00P   " + clean_op(rows, t))
sym.append(b"\x02P   " + struct.pack("<12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0.25, 1e30))
write("symtext", sym)


def group(ncen_code, cen, oplist, mode=0):
    # mode, ncen - 1, centrings (twelfths), nops - 1, then each operator after
    # the identity: nine rotation bytes (b % 3 - 1) by columns, three twelfths.
    b = bytearray([mode, ncen_code])
    for c in cen:
        b.extend(c)
    b.append(len(oplist) - 1)
    for rows, t in oplist[1:]:
        for k in range(3):
            for i in range(3):
                b.append(rows[i][k] + 1)
        b.extend(t)
    return bytes(b)


m = lambda *r: [list(r[0:3]), list(r[3:6]), list(r[6:9])]
E = m(1, 0, 0, 0, 1, 0, 0, 0, 1)
groups = [
    group(0, [], [(E, [0, 0, 0])]),
    group(0, [], [(E, [0, 0, 0]), (m(-1, 0, 0, 0, -1, 0, 0, 0, -1), [0, 0, 0])]),
    group(0, [], [(E, [0, 0, 0]), (m(-1, 0, 0, 0, 1, 0, 0, 0, -1), [0, 6, 0])]),
    group(0, [], [(E, [0, 0, 0]), (m(-1, 0, 0, 0, -1, 0, 0, 0, 1), [6, 0, 6]),
                  (m(-1, 0, 0, 0, 1, 0, 0, 0, -1), [0, 6, 6]), (m(1, 0, 0, 0, -1, 0, 0, 0, -1), [6, 6, 0])]),
    group(1, [[6, 6, 0]], [(E, [0, 0, 0]), (m(-1, 0, 0, 0, 1, 0, 0, 0, -1), [0, 0, 0])]),
    group(1, [[6, 6, 6]], [(E, [0, 0, 0]), (m(-1, 0, 0, 0, -1, 0, 0, 0, 1), [0, 0, 0])]),
    group(0, [], [(E, [0, 0, 0]), (m(0, -1, 0, 1, -1, 0, 0, 0, 1), [0, 0, 4]),
                  (m(-1, 1, 0, -1, 0, 0, 0, 0, 1), [0, 0, 8])]),
    group(0, [], [(E, [0, 0, 0]), (m(0, -1, 0, 1, 0, 0, 0, 0, 1), [0, 0, 3]),
                  (m(-1, 0, 0, 0, -1, 0, 0, 0, 1), [0, 0, 6]), (m(0, 1, 0, -1, 0, 0, 0, 0, 1), [0, 0, 9])]),
    group(2, [[4, 8, 8], [8, 4, 4]], [(E, [0, 0, 0]), (m(0, -1, 0, 1, -1, 0, 0, 0, 1), [0, 0, 0]),
                                      (m(-1, 1, 0, -1, 0, 0, 0, 0, 1), [0, 0, 0])]),
    group(3, [[0, 6, 6], [6, 0, 6], [6, 6, 0]], [(E, [0, 0, 0]), (m(-1, 0, 0, 0, -1, 0, 0, 0, -1), [0, 0, 0])]),
    group(0, [], [(E, [0, 0, 0]), (m(-1, 0, 0, 0, -1, 0, 0, 0, 1), [0, 0, 6])]),
    group(0, [], [(E, [0, 0, 0]), (m(-1, 0, 0, 0, -1, 0, 0, 0, 1), [0, 0, 6])], mode=4),
    group(0, [], [(E, [0, 0, 0]), (m(1, 1, 0, 0, 1, 0, 0, 0, 1), [0, 0, 0])]),
    group(0, [], [(E, [0, 0, 0]), (m(0, 1, 0, 1, 0, 0, 0, 0, 1), [0, 0, 0]),
                  (m(-1, 0, 0, 0, -1, 0, 0, 0, 1), [0, 0, 0]), (m(0, -1, 0, -1, 0, 0, 0, 0, 1), [0, 0, 0])], mode=4),
]
write("group", groups)


def cell_bytes(vals):
    b = bytearray([0])
    for k, v in enumerate(vals):
        u = (v - 1.0) / 199.0 if k < 3 else (v - 20.0) / 140.0
        q = max(0, min(65535, round(u * 65535)))
        b.extend([q >> 8, q & 255])
    return bytes(b)


cells = [(10, 20, 30, 90, 90, 90), (50, 50, 80, 90, 90, 120), (12.3, 45.6, 7.8, 70, 80, 100),
         (100, 100, 100, 60, 60, 60), (5, 5, 5, 109.47, 109.47, 109.47), (40, 60, 80, 90, 110, 90),
         (1, 1, 1, 20, 20, 20), (200, 1, 100, 150, 150, 60), (30, 30, 30, 40, 40, 79.9)]
cellin = [cell_bytes(c) for c in cells]
cellin += [b"\x01" + struct.pack("<6f", *c) for c in cells[:4]]
cellin += [b"\x01" + struct.pack("<6f", -1, 2, 3, 90, 90, 90), b"\x01" + struct.pack("<6f", 1, 2, 3, 0, 90, 90),
           b"\x01" + struct.pack("<6f", 1, 2, 3, 100, 100, 170), b"\x01" + struct.pack("<6f", 1e-40, 2, 3, 90, 90, 90),
           b"\x01" + struct.pack("<6f", 1e30, 1e30, 1e30, 90, 90, 90), b"\x01" + struct.pack("<6f", 1, 2, 3, 179.99, 0.01, 90)]
write("cell", cellin)
