#!/usr/bin/env python3
"""What the zan module adds to the library's own work, in medians of runs.

  PYTHONPATH=build/release/python python3 bench/python_module.py \
      [--baseline build/release/bench/bench_python_baseline]

Times zan.fit at hmax 0 on 10 samples (everything but the arithmetic), zan.fit on
examples/torsion_map.dat at hmax 4 on 1, 4 and all threads, and FourierTable on
10^6 points at hmax 4 on one thread and on all; with --baseline it runs the
same library calls timed in bench/ (bench_python_baseline, medians of 20)
and prints the ratios.  Run from the source folder.
"""
import argparse
import json
import os
import statistics
import subprocess
import time

import numpy as np

import zan


def median_time(f, runs, inner=1):
    """Median over `runs` of the mean of `inner` calls, after a warm-up, as
    Google Benchmark's repetitions time a loop of iterations."""
    for _ in range(max(inner, 3)):
        f()
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        for _ in range(inner):
            f()
        times.append((time.perf_counter() - t0) / inner)
    return statistics.median(times)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--baseline", default=None)
    args = p.parse_args()
    cpus = len(os.sched_getaffinity(0))

    a = np.linspace(-180, 170, 10, dtype=np.float32)
    b = a[::-1].copy()
    v = np.ones(10, dtype=np.float32)
    small = median_time(lambda: zan.fit(a, b, v, 0), 50, 200)
    print("zan.fit hmax 0, 10 samples: %.1f us" % (small * 1e6))

    d = np.loadtxt("examples/torsion_map.dat", dtype=np.float32)
    a, b, v = (np.ascontiguousarray(d[:, k]) for k in range(3))
    fits = {t: median_time(lambda: zan.fit(a, b, v, 4, threads=t), 20, 100) for t in (1, 4, cpus)}
    for t, s in fits.items():
        print("zan.fit example hmax 4, %d threads: %.1f us" % (t, s * 1e6))

    table = zan.FourierTable(0.01 * np.sin(0.37 * np.arange(81) + 0.1))
    i = np.arange(10**6, dtype=np.float64)
    pa, pb = -180.0 + np.fmod(37.1 * i, 360.0), -180.0 + np.fmod(71.3 * i + 11.0, 360.0)
    evals = {t: median_time(lambda: table(pa, pb, threads=t), 20, 2) for t in (1, cpus)}
    for t, s in evals.items():
        print("FourierTable 10^6 points hmax 4, %d threads: %.2f ms" % (t, s * 1e3))

    if args.baseline:
        r = subprocess.run([args.baseline, "--benchmark_format=json"], capture_output=True, text=True, check=True)
        med = {}
        for bm in json.loads(r.stdout)["benchmarks"]:
            if bm.get("aggregate_name") == "median":
                med[bm["run_name"].replace("/repeats:20", "")] = bm["real_time"] * {"us": 1e-6, "ms": 1e-3, "ns": 1e-9}[bm["time_unit"]]
        for t, arg in ((1, 1), (4, 4), (cpus, 0)):
            lib = med["BM_ExampleFit4/threads:%d/real_time" % arg]
            print("library fit hmax 4, %d threads: %.1f us (module / library %.3f)" % (t, lib * 1e6, fits[t] / lib))
        tab = med["BM_TableMillion4/real_time"]
        print("header 10^6 points: %.2f ms (module on 1 thread / header %.3f)" % (tab * 1e3, evals[1] / tab))


if __name__ == "__main__":
    main()
