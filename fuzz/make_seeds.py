#!/usr/bin/env python3
"""Writes the seed corpora fuzz/corpus/<surface>/ from the tests' fixtures
and the example data.  Run from anywhere; it rewrites the seed files."""
import os
import random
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
# The first byte sets the size of the pieces the reader is fed (byte + 1).
write("samples", [chr((7 * k) % 256) + text for k, text in enumerate(samples)])

# The options harness builds its command lines from the bytes themselves
# (program, tokens, keys, forms, value texts): fixed pseudo-random bytes.
rng = random.Random(2024)
write("options", [bytes([k % 3]) + bytes(rng.randrange(256) for _ in range(8 + 4 * k)) for k in range(30)])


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

# Names: newline-separated pieces, read as pattern pairs, texts to sort,
# the parts of a composed name and (chain, residue, atom) triples.
names = ["CA\nC*", "CA\n?A", "AXA\n*A", "    \n*", "CA  \nCA", "CB12\nC*1", "C?\nC*?", "OXT\nO??",
         "N\n ", "HG21\nH*2*", "HG1\nH*2*", "B\nA\nB\nA", "a\nA1\n\xe9\nA \nZ",
         "IDEN/A\nA\n12\nCA", "SYMMETRY\nABCD\n1234\nABCDEF", "\n\n12\nO", "\nA\n,,,,\nCA",
         "\nA\n,,,,\n,,,,", "A\n1\nN\nA\n1\nCA\nA\n2\n-C\n+N", "A\n1\nCA\n+CA\n-ABCDEFG\n+O\nOXT",
         "NULL\nHOH\nO\n\n,,,,\n*"]
write("names", names)


def reg(*steps):
    # Each step: three names, the operation, then what it reads further (a
    # fourth name, record numbers).  A name is its pool index (a byte below
    # 0xc0) or its text after a byte of 0xc0 or more that is its length
    # modulo 7.
    def name(n):
        if isinstance(n, str):
            return bytes([0xc0 + (len(n) - 0xc0) % 7]) + n.encode("latin-1")
        return bytes([n])
    b = bytearray()
    for op, *ns in steps:
        ns = ns + [0] * (3 - len(ns))
        for n in ns[:3]:
            b += name(n)
        b.append(op)
        for n in ns[3:]:
            b += name(n)
    return bytes(b)


# Pool: 0 "", 1 ",,,,", 2 "NULL", 3 "*", 4 "A", 5 "B", 6 "1", 7 "2", 8 "HOH", 9 "ALA", 10 "A?", 11 "*1".
registry = [reg((2, 4, 6), (2, 4, 7), (12, 4, 5), (8, 5, 6)),
            reg((3, 0, 6), (13, 1, 4), (13, 4, 2), (13, 0, 1)),
            reg((2, 0, 6), (12, 1, 4), (12, 4, 5), (12, 5, 2)),
            reg((3, 4, 6), (3, 4, 7), (16, 0, 3, 4), (2, 0, 6), (15, 4, 6, 7), (9, 4, 7)),
            reg((4, 8), (4, 9), (14, 8, 9), (14, 8, 4), (10, 4)),
            reg((3, 4, 6), (17, 4, 6, 3), (17, 3, 3, 3), (4, 9)),
            reg((6, 4, 6, 4), (6, 4, 6, 5), (19, 4, 6, 5), (11, 4, 6, 5)),
            reg((5, 4), (5, 5), (18, 4, 5), (18, 5, 6)),
            reg((2, 4, 6), (22, 4, 0), (22, 5, 1), (8, 4, 5)),
            reg((3, 4, 6), (4, 8), (23, 7, 9, 0), (9, 4, 7)),
            reg((20, 6), (21, 7), (2, 0, 8), (12, 0, 8), (8, 8, 8))]
write("registry", registry)

# The list parsers: the tests' lists, both kinds on either parser.
lists = ["1-12", "0, 3 ,5-6", "4", "", "1,,2", "-1", "2--1", "x", "1.5", "5-3", "1-4,3", "0-100000",
         "0.01,0.1,1,10", "2.5e-3", "0", "1,-2", "abc", "1e39", "0.1,1e-1", "1,", "23169", "23170",
         "0-3,7,9-9", "1D-2,+5,.5"]
write("scanlists", lists)


# Punch: a mode byte (bit 0 values as raw floats, bits 1-3 the record type
# ATOMC, ATOM, ATOMB, ATOMG, ATOMX, bit 4 an older file there, bit 5 a cell),
# then atoms: chain, residue, type and atom names (a length byte, modulo 7,
# and the text) and x, y, z, B, occupancy (sixteenths in 2 bytes, or raw).
def punch_bytes(mode, atoms):
    b = bytearray([mode])
    for names, vals in atoms:
        for n in names:
            b.append(len(n))
            b.extend(n.encode("latin-1"))
        for v in vals:
            b.extend(struct.pack("<f", v) if mode & 1 else struct.pack(">h", int(round(v * 16))))
    return bytes(b)


ala = [(("A", "1", "N", "N"), (1.5, 2.25, -3.0, 20.0, 1.0)), (("A", "1", "C", "CA"), (2.5, 2.0, -3.5, 21.5, 1.0)),
       (("A", "2", "O", "O"), (-100.0, 999.9, 0.0, 99.9, 0.5))]
punches = [punch_bytes(0, ala), punch_bytes(0x20 | 2, ala), punch_bytes(0x20 | 4, ala), punch_bytes(0x20 | 6, ala),
           punch_bytes(8, ala), punch_bytes(0x10, ala), punch_bytes(0x12, ala),
           punch_bytes(0, [(("", "HOH", "O", "O"), (0, 0, 0, 10.0, 10.0))]),
           punch_bytes(0, [(("B", "5", "C", "CB"), (1, 1, 1, -1.0, 1.0))]),
           punch_bytes(1, [(("A", "1", "N", "N"), (float("nan"), 1e30, -1e-30, float("inf"), -2.0))]),
           punch_bytes(0x21, [(("A", "1", "N", "N"), (1e9, 1.0, 1.0, 1e6, 9.99995))])]
write("punch", punches)
