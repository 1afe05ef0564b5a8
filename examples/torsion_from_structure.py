#!/usr/bin/env python3
"""A backbone torsion-angle table from real protein structures.

Reads structures with gemmi, collects the backbone (phi, psi) of every
residue that has both neighbours bonded, turns them into an energy-like
surface (minus the logarithm of a histogram on a 10-degree grid, smoothed
with a periodic Gaussian kernel of 25 degrees full width and given a
pseudo-count, since a few hundred pairs leave most cells empty), fits it
with zan.fit and writes the table as hartab writes it.  With hartab-plot
(found on PATH, beside the build's hartab, or given with --plot-program)
it also draws the fitted surface.

  python3 torsion_from_structure.py [structure ...] [--hmax 6] [--wt 0.1]
                                    [--table table.txt] [--png table.png]

Without structures it reads 1tii.pdb.gz beside this script (Protein Data
Bank entry 1TII, public domain).  Files whose columns 73-80 hold old
segment text can be read with --max-line-length 72.  Needs the zan module
on PYTHONPATH (see the README) and gemmi's Python module (python3-gemmi).
"""
import argparse
import math
import os
import shutil
import subprocess
import sys

import numpy as np

import gemmi
import zan

HERE = os.path.dirname(os.path.abspath(__file__))
CELL = 10.0          # degrees
FWHM = 25.0          # degrees, of the smoothing kernel
PSEUDO = 0.5         # pseudo-count added to every smoothed cell


def bonded(c_atom, n_atom):
    return c_atom is not None and n_atom is not None and c_atom.pos.dist(n_atom.pos) < 2.0


def atom(res, name):
    return res.find_atom(name, "*")


def backbone_angles(path, max_line_length=0):
    """(phi, psi) in degrees of every residue with bonded neighbours."""
    if max_line_length:
        st = gemmi.read_pdb(path, max_line_length=max_line_length)
    else:
        st = gemmi.read_structure(path)
    pairs = []
    for chain in st[0]:
        polymer = chain.get_polymer()
        for i in range(1, len(polymer) - 1):
            prev, res, nxt = polymer[i - 1], polymer[i], polymer[i + 1]
            if not (bonded(atom(prev, "C"), atom(res, "N")) and bonded(atom(res, "C"), atom(nxt, "N"))):
                continue
            phi, psi = gemmi.calculate_phi_psi(prev, res, nxt)
            if math.isfinite(phi) and math.isfinite(psi):
                pairs.append((math.degrees(phi), math.degrees(psi)))
    return pairs


def energy_surface(pairs):
    """Cell centres and -ln of the smoothed, pseudo-counted histogram."""
    cells = int(round(360.0 / CELL))
    edges = np.linspace(-180.0, 180.0, cells + 1)
    phi = np.array([p[0] for p in pairs])
    psi = np.array([p[1] for p in pairs])
    counts, _, _ = np.histogram2d(phi, psi, bins=[edges, edges])
    # A periodic Gaussian kernel, applied through the discrete Fourier
    # transform so that it wraps around at +-180 degrees.
    sigma = FWHM / (2.0 * math.sqrt(2.0 * math.log(2.0))) / CELL
    offsets = np.minimum(np.arange(cells), cells - np.arange(cells))
    kernel1 = np.exp(-0.5 * (offsets / sigma) ** 2)
    kernel = np.outer(kernel1, kernel1)
    kernel /= kernel.sum()
    smooth = np.real(np.fft.ifft2(np.fft.fft2(counts) * np.fft.fft2(kernel)))
    smooth = np.maximum(smooth, 0.0) + PSEUDO
    energy = -np.log(smooth / smooth.sum())
    energy -= energy.min()
    centres = edges[:-1] + CELL / 2.0
    a, b = np.meshgrid(centres, centres, indexing="ij")
    return a.ravel(), b.ravel(), energy.ravel()


def find_plot(given):
    if given:
        return given
    env = os.environ.get("ZAN_HARTAB_PLOT")
    if env:
        return env
    found = shutil.which("hartab-plot")
    if found:
        return found
    beside = os.path.join(HERE, os.pardir, "build", "release", "hartab", "hartab-plot")
    return beside if os.access(beside, os.X_OK) else None


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("structures", nargs="*", default=[os.path.join(HERE, "1tii.pdb.gz")])
    p.add_argument("--hmax", type=int, default=6)
    p.add_argument("--wt", type=float, default=0.1)
    p.add_argument("--table", default="torsion_table.txt")
    p.add_argument("--png", default="torsion_table.png")
    p.add_argument("--plot-program", default=None)
    p.add_argument("--max-line-length", type=int, default=0)
    args = p.parse_args(argv)

    pairs = []
    for path in args.structures:
        got = backbone_angles(path, args.max_line_length)
        print("%s: %d phi/psi pairs" % (os.path.basename(path), len(got)))
        pairs += got
    a, b, v = energy_surface(pairs)
    c = zan.fit(a, b, v, args.hmax, args.wt)
    with open(args.table, "w") as f:
        f.write(zan.format_table(c))
    fitted = zan.FourierTable(c)(a, b)
    print("%d cells fitted at hmax %d, wt %g: rms deviation %.3f, table in %s"
          % (len(v), args.hmax, args.wt, float(np.sqrt(np.mean((fitted - v) ** 2))), args.table))

    plot = find_plot(args.plot_program)
    if plot is None:
        print("hartab-plot not found: no picture drawn")
        return 0
    text = "".join("%.9g %.9g %.9g\n" % s for s in zip(a, b, v))
    r = subprocess.run([plot, "--hmax", str(args.hmax), "--wt", repr(args.wt), "--png", args.png],
                       input=text.encode(), capture_output=True)
    if r.returncode != 0:
        sys.stderr.write(r.stderr.decode(errors="replace"))
        return 1
    print("picture in %s" % args.png)
    return 0


if __name__ == "__main__":
    sys.exit(main())
