#!/usr/bin/env python3
"""Writes torsion_map.dat: a backbone torsion-angle energy map for hartab.

The surface is a pseudo-energy over (phi, psi) in degrees, built from three
periodic wells where right-handed helix, extended strand and left-handed
helix conformations gather, sampled on a 10-degree grid with a little
measurement noise from a fixed-seed generator, so the file is the same on
every run.  Usage: python3 make_torsion_map.py > torsion_map.dat
"""
import math

WELLS = [  # phi, psi, depth, width (degrees)
    (-63.0, -43.0, 3.0, 28.0),   # right-handed helix
    (-120.0, 130.0, 2.4, 35.0),  # extended strand
    (57.0, 47.0, 1.2, 22.0),     # left-handed helix
]


def periodic_distance2(a, b):
    d = (a - b + 180.0) % 360.0 - 180.0
    return d * d


def energy(phi, psi):
    e = 3.5
    for p0, s0, depth, width in WELLS:
        r2 = periodic_distance2(phi, p0) + periodic_distance2(psi, s0)
        e -= depth * math.exp(-r2 / (2.0 * width * width))
    return e


class Lcg:
    """A small linear congruential generator, fixed so the data never drift."""

    def __init__(self, seed):
        self.state = seed

    def uniform(self):
        self.state = (1103515245 * self.state + 12345) % 2**31
        return self.state / 2**31


def main():
    rng = Lcg(20261231)
    for phi in range(-180, 180, 10):
        for psi in range(-180, 180, 10):
            noise = 0.05 * (rng.uniform() - 0.5)
            print(f"{phi:7.1f} {psi:7.1f} {energy(phi, psi) + noise:9.5f}")


if __name__ == "__main__":
    main()
