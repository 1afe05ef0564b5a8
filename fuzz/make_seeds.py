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

# Sequences, atoms and walks.  More of the pool: 12 "3", 13 "O", 14 "O.A",
# 15 "O.B", 16 "CA", 17 "N", 18 "C", 19 "CA.A".  After the start-up the
# blank chain and chain type are record 1, so "A" is record 2 of each.  The
# bytes after a step's names are raw (each below 0xc0 here):
#   24 maklnk: a fourth name (the link's residue type)
#   25 makatm: x, y, z in sixteenths (signed bytes)
#   26 walkchg: k (slot k % 4, steps (k >> 2) % 8 with 0 to the end, bit 7
#      continues with another chain type), then the chain type when opening
#      (b % 8 == 0: none, else 1 + b % nchg), and again when bit 7 is set
#   27 walkbyrss: steps (b % 8, 0 to the end)
#   28 nxtrng / 29 nxtatm: k (bit 7 restarts, bit 6 any level k % 4, else
#      level 1 + k % 2; steps (k >> 2) % 8)
#   30 rssrsg, 32 nextrss, 33 maybesynthesizersg: a residue (1 + b % nrss)
#   31 rsgrss: a chain and an entry (b % 8 == 0: -1)
#   34 an assumption: 1 + b % 3 of the names, then its residue type's name
#   35 rssconsistsofatoms: a residue, then how many of the names (b % 4)
#   36 makclnk: two more names; 37 rssrsg of b - 2; 38 closewalkers;
#   39 the first walk continued with level 0, -2 or 4 (b % 3)
END = 0x80  # a walk's k: restart, to the end
seq = [(24, 4, 6, 7, 9), (24, 4, 7, 12, 9), (17, 4, 3, 3, 9), (0, 4), (16, 4, 3, 4),
       (25, 4, 6, 17, 16, 0, 0), (25, 4, 6, 16, 32, 0, 0), (25, 4, 12, 18, 48, 0, 0), (25, 4, 12, 14, 48, 8, 0)]
cyc = [(24, 4, 6, 7, 9), (24, 4, 7, 6, 9), (17, 4, 3, 3, 9), (0, 4), (16, 4, 3, 4),
       (25, 4, 6, 17, 16, 0, 0), (25, 4, 7, 16, 32, 0, 0)]
water = [(25, 5, "W1", 13, 1, 2, 3), (25, 5, "W2", 14, 1, 2, 3), (25, 5, "W2", 15, 1, 2, 4),
         (25, 5, "W3", 13, 0, 0, 0), (25, 5, "W3", 17, 0, 0, 9)]
registry += [
    # Along a sequence: the chain-type walk, the residue walk, ranges and
    # patterns at both levels, the correspondence, then a range that meets
    # a dead end.
    reg(*seq, (26, 0, 0, 0, 0, 2), (27, 0, 0, 0, 0), (28, 4, 6, 12, END), (29, 3, 3, 3, END | 1),
        (29, 4, 10, 16, END), (32, 0, 0, 0, 0), (30, 0, 0, 0, 1), (31, 0, 0, 0, 1, 1), (31, 0, 0, 0, 0, 1),
        (32, 0, 0, 0, 2), (28, 4, 12, 6, END)),
    # A cyclic sequence: every walk still ends; a range round the cycle is
    # refused.
    reg(*cyc, (26, 0, 0, 0, 0, 2), (27, 0, 0, 0, 0), (28, 4, 6, 7, END), (28, 4, 7, 6, END | 1),
        (26, 0, 0, 0, 4, 2), (26, 0, 0, 0, 4), (26, 0, 0, 0, 4), (2, 4, "9"), (28, 4, 6, "9", END)),
    # Walks left open at every level, stepped in turns, nested in the
    # residue walk; a fourth is one too many.
    reg(*seq, (26, 0, 0, 0, 4, 2), (26, 0, 0, 0, 5, 2), (27, 0, 0, 0, 1), (26, 0, 0, 0, 4), (26, 0, 0, 0, 5),
        (27, 0, 0, 0, 2), (26, 0, 0, 0, 6, 1), (27, 0, 0, 0, 0), (26, 0, 0, 0, 4), (26, 0, 0, 0, 6, 2),
        (26, 0, 0, 0, 7, 2)),
    # A walk continued with another chain type, after the residue walk
    # filled an empty chain from its sequence.
    reg(*seq, (0, 5), (16, 5, 3, 4), (27, 0, 0, 0, 0), (26, 0, 0, 0, 4, 2), (26, 0, 0, 0, 0x84, 1)),
    # Waters and alternate sets: chain types made from the chain, entries
    # typed by assumptions, atoms counted by set, and a residue with no
    # sequence entry of a type that has no next residue.
    reg(*water, (30, 0, 0, 0, 0), (30, 0, 0, 0, 0), (30, 0, 0, 0, 1), (35, 13, 0, 0, 1, 1), (35, 13, 17, 0, 2, 2),
        (34, 13, 0, 0, 0, "WAT"), (34, 13, 17, 0, 1, "WTN"), (33, 0, 0, 0, 2), (27, 0, 0, 0, 0),
        (29, 5, 3, "O*", END), (32, 0, 0, 0, 2)),
    reg(*water, (30, 0, 0, 0, 0), (33, 0, 0, 0, 0)),
    reg(*seq, (2, 0, "X"), (25, 0, "X", 17, 0, 0, 0), (30, 0, 0, 0, 3), (32, 0, 0, 0, 3)),
    # An empty sequence warns; links across chains; walks closed and the
    # stale counters continued.
    reg((0, 4), (16, 4, 3, 4), (26, 0, 0, 0, 0, 2), (36, 4, 6, 5, 7, 9), (36, 4, 6, 5, 7, 8), (36, 5, 6, 4, 6, 9),
        *seq[:8], (28, 4, 6, 12, 0x84), (29, 3, 3, 3, 0x84), (27, 0, 0, 0, 1), (38,), (28, 4, 6, 12, 4),
        (29, 3, 3, 3, 4), (27, 0, 0, 0, 1)),
    # A residue the sequence lacks comes after the walk of the sequence, and
    # has no next residue.
    reg(*seq, (2, 4, "X"), (27, 0, 0, 0, 0), (32, 0, 0, 0, 2)),
    # Misuse, one report each.
    reg(*seq, (28, 4, 6, 12, 0x40 | 3)),
    reg(*seq, (29, 3, 3, 3, 0x40)),
    reg(*seq, (28, 4, "9", 12, END)),
    reg(*seq, (28, 4, 6, "9", END)),
    reg(*seq, (26, 0, 0, 0, 4, 2), (39, 0, 0, 0, 0)),
    reg(*seq, (26, 0, 0, 0, 4, 2), (39, 0, 0, 0, 2)),
    reg(*seq, (26, 0, 0, 0, 0, 0)),
    reg(*seq, (37, 0, 0, 0, 0)),
    reg(*seq, (37, 0, 0, 0, 1)),
    reg(*seq, (33, 0, 0, 0, 0)),
]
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


# Output paths: the kind of target (0 regular, 1 new name, 2 symbolic link,
# 3 chain of links, 4 dangling link, 5 hard link, 6 link to a folder, 7 link
# loop, 8 FIFO, 9 folder, 10 file in a 555 folder, 11 longest name, 12 a
# name too long), the flags (1 as an ordinary user, 2 a file-size limit, 4
# discard, 8 flush half-way, 16 the FIFO's reader leaves, 32 an empty old
# file, 64 a small tmpfs of 4 KiB times 1 + the repeat count modulo 16, 128
# with it no free inode), the limit in 64-byte units (2 bytes), the repeat
# count less one, then the text.
def output_bytes(kind, flags, limit, repeat, text):
    return bytes([kind, flags, limit >> 8, limit & 255, repeat]) + text.encode("latin-1")


record = "ATOMC N      1.5000    2.2500   -3.0000  20.00 1.0000 N      1    A\n"
outputs = [output_bytes(k, 0, 0, 3, record) for k in range(13)]
outputs += [output_bytes(k, 2, 1, 40, record) for k in (0, 1, 2, 4, 5, 10, 11)]
outputs += [output_bytes(k, 4, 0, 1, record) for k in (0, 2, 4, 5, 8)]
outputs += [output_bytes(k, 1, 0, 2, record) for k in (0, 1, 2, 4, 5, 8, 10)]
outputs += [output_bytes(8, 16, 0, 63, record), output_bytes(0, 8 | 2, 4, 63, record),
            output_bytes(5, 32, 0, 0, ""), output_bytes(1, 0, 0, 0, "")]
outputs += [output_bytes(k, 64, 0, r, record) for k in (0, 1, 2, 4, 5, 10, 11) for r in (40, 63)]
outputs += [output_bytes(k, 64 | 128, 0, 47, record) for k in (0, 1, 2, 4, 5, 10, 11)]
write("output_paths", outputs)

# Writers: a mode byte (bits 0-1 the writer: outval, outgrd, outcrv,
# punsyc; bit 2 an older file there; bit 3 a cell; bit 4 values as raw
# floats; bit 5 the option DIAGONAL; bit 6 the module ",,,,"; bit 7 no
# function value), a choice byte (outgrd n = 3, 5, 4; outcrv n = 5, 5, 3;
# punsyc's system "CcBbGg X", by choice modulo 3 or 8), the module's name
# and the function value, then one field each of Ew.d (value, w, d, scale),
# Iw (four bytes, w) and Aw (text, w) (with raw values, a byte first whose
# bit 0 takes an 8-byte value for the Ew.d field), then atoms (chain, residue and atom
# names, a flags byte: bit 0 gradient, 1 curvatures 1-5, 2 curvatures
# 6-10, then 5 gradient and 15 curvature values) or, for punsyc, codes (a
# count, then each: a kind byte (0, 1 made, 2 named, 3 made and freed, 4 a
# record number), its name, then for a made one nine rotation bytes
# (b % 3 - 1, by columns), the translation, B and occupancy shifts, for a
# record number one signed byte times 4).
def wtext(t):
    return bytes([len(t)]) + t.encode("latin-1")


def wval(v, raw):
    return struct.pack("<f", v) if raw else struct.pack(">h", int(round(v * 16)))


def writer_bytes(mode, choice, module, fv, field, atoms=(), codes=None):
    raw = bool(mode & 0x10)
    b = bytearray([mode, choice])
    if not mode & 0x40:
        b += wtext(module)
    if not mode & 0x80:
        b += wval(fv, raw)
    ev, w, d, scale, iv, wi, at, wa = field
    if raw:  # an 8-byte value for the Ew.d field when given as a tuple
        b += b"\x01" + struct.pack("<d", ev[0]) if isinstance(ev, tuple) else b"\x00" + wval(ev, raw)
    else:
        b += wval(ev, raw)
    b += bytes([w - 1, d, scale]) + struct.pack(">i", iv) + bytes([wi - 1]) + wtext(at) + bytes([wa])
    if codes is None:
        for chain, res, atom, flags, grad, curv in atoms:
            b += wtext(chain) + wtext(res) + wtext(atom) + bytes([flags])
            for v in list(grad) + list(curv):
                b += wval(v, raw)
    else:
        b.append(len(codes))
        for kind, name, *rest in codes:
            b += bytes([kind]) + wtext(name)
            if kind in (0, 1):
                rows, t, bs, occ = rest
                for k in range(3):
                    for i in range(3):
                        b.append(rows[i][k] + 1)
                for v in list(t) + [bs, occ]:
                    b += wval(v, raw)
            elif kind == 4:
                b += struct.pack("b", rest[0])
    return bytes(b)


grad = (1.5, -2.25, 1000.0, -0.0625, 3.0)
curv = tuple(0.5 * k - 2 for k in range(15))
watoms = [("A", "1", "N", 1, grad, curv), ("A", "1", "CA", 7, grad, curv), ("A", "2", "O", 2, grad, curv),
          ("B", "5", "OXT", 4, grad, curv), ("", "HOH", "O", 0, grad, curv)]
f1 = (123.4375, 15, 7, 1, -42, 6, "CA", 4)
f2 = (-0.0625, 10, 3, 0, 2147483647, 5, "LONGER", 3)
f3 = (0.0, 3, 3, 0, -2147483648, 11, "", 0)
rot4 = [[0, -1, 0], [1, 0, 0], [0, 0, 1]]
inv = [[-1, 0, 0], [0, -1, 0], [0, 0, -1]]
writers = [
    writer_bytes(0, 0, "HART", 12.5, f1),
    writer_bytes(0x04, 0, "MOD", -2000.0, f2),
    writer_bytes(0x40, 0, "", 1.0, f1),
    writer_bytes(0x80, 0, "HART", 0, f3),
    writer_bytes(0x14, 0, "RAW", float("nan"), (float("inf"), 15, 7, 1, 7, 1, "X", 1)),
    writer_bytes(0x10, 0, "RAW", 3.4e38, (1.4e-45, 15, 7, 1, 99, 2, "AB", 9)),
    writer_bytes(0x10, 0, "RAW", 1.0, ((1.25e-300,), 15, 7, 1, 0, 1, "", 2)),
    writer_bytes(0x10, 0, "RAW", 1.0, ((-9.87654321e+250,), 12, 5, 0, 0, 1, "", 2)),
    writer_bytes(1, 0, "GRAD", 2.0, f1, watoms),
    writer_bytes(1, 1, "DRV", 2.0, f2, watoms),
    writer_bytes(1 | 0x80, 1, "DRV", 0, f1, watoms),
    writer_bytes(1 | 0x04, 2, "BAD", 2.0, f1, watoms),
    writer_bytes(1 | 0x14, 1, "RAW", float("-inf"), f1,
                 [("A", "1", "N", 1, (float("nan"), 1e-30, -1e30, 0.0, -0.0), curv)]),
    writer_bytes(2, 0, "CURV", 1.0, f1, watoms),
    writer_bytes(2 | 0x20, 0, "CURV", 1.0, f2, watoms),
    writer_bytes(2 | 0x80 | 0x04, 1, "CURV", 0, f3, watoms),
    writer_bytes(2 | 0x04, 2, "CURV", 1.0, f1, watoms),
    writer_bytes(2 | 0x44, 0, "", 1.0, f1, watoms),
    writer_bytes(3, 0, "", 0, f1, codes=[(0, "4Z", rot4, (0, 0, 5), 1.5, -0.25), (1, "INV", inv, (1, 2, 3), 0, 0)]),
    writer_bytes(3 | 0x08, 2, "", 0, f2, codes=[(0, "4Z", rot4, (0, 0, 5), 1.5, -0.25), (3, "FREED"),
                                                 (0, "AGAIN", inv, (10, -20, 30), 0, 0)]),
    writer_bytes(3 | 0x08, 4, "", 0, f1, codes=[(1, "G", rot4, (2.5, 2.5, 0), 0, 0)]),
    writer_bytes(3 | 0x08, 7, "", 0, f1, codes=[(1, "X", rot4, (2.5, 2.5, 0), 0, 0)]),
    writer_bytes(3 | 0x08, 6, "", 0, f1, codes=[(1, "B", inv, (0, 0, 0), 0, 0)]),
    writer_bytes(3, 2, "", 0, f1, codes=[(0, "NOCELL", rot4, (0, 0, 0), 0, 0)]),
    writer_bytes(3, 0, "", 0, f1, codes=[(0, "4Z", rot4, (0, 0, 5), 0, 0), (2, "NAMED")]),
    writer_bytes(3, 0, "", 0, f1, codes=[(0, "4Z", rot4, (0, 0, 5), 0, 0), (4, "", 126)]),
    writer_bytes(3, 0, "", 0, f1, codes=[(4, "", 0)]),
    writer_bytes(3, 0, "", 0, f1, codes=[(4, "", 1)]),
    writer_bytes(3, 0, "", 0, f1, codes=[(0, "FLAT", [[1, 0, 0], [0, 1, 0], [0, 0, 0]], (0, 0, 0), 0, 0)]),
    writer_bytes(3, 0, "", 0, f1, codes=[]),
]
write("writers", writers)
