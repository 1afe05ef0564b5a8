"""Threads, interruption and fork: the bits never change."""
import multiprocessing
import os
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import zan
from conftest import samples

A, B, V = samples(2000, seed=12)


def fit_bytes(threads=None):
    return zan.fit(A, B, V, 6, 0.3, threads=threads).tobytes()


def loo_bytes(threads=None):
    full, rows = zan.leave_one_out(A[:80], B[:80], V[:80], 3, 0.3, threads=threads)
    return full.tobytes() + rows.tobytes()


def scan_bytes(threads=None):
    r = zan.scan(A, B, V, [2, 4], [0.1, 1.0], threads=threads)
    return b"".join(np.asarray(x).tobytes() for x in r.values())


@pytest.mark.parametrize("call", [fit_bytes, loo_bytes, scan_bytes])
def test_thread_count_sweep(call):
    reference = call(1)
    for t in (2, 3, 5, 8, None):
        assert call(t) == reference, t


def test_two_threads_at_once():
    expected = {f: f() for f in (fit_bytes, loo_bytes)}
    results, errors = [], []

    def worker(f):
        try:
            for _ in range(3):
                results.append((f, f(4)))
        except Exception as e:  # reported below
            errors.append(e)

    ts = [threading.Thread(target=worker, args=(f,)) for f in (fit_bytes, loo_bytes, fit_bytes)]
    for t in ts:
        t.start()
    for t in ts:
        t.join(120)
    assert not errors and len(results) == 9
    assert all(got == expected[f] for f, got in results)


def test_lock_released_while_computing():
    a, b, v = samples(3000, seed=2)
    ticks, stop = [0], threading.Event()

    def count():
        while not stop.is_set():
            ticks[0] += 1

    t = threading.Thread(target=count)
    t.start()
    try:
        before = ticks[0]
        zan.fit(a, b, v, 14, threads=1)
        during = ticks[0] - before
    finally:
        stop.set()
        t.join()
    # Held for the whole fit, the lock would let the counter run only at the
    # few switch intervals it lasted.
    assert during > 10000


def child_fit(_):
    return fit_bytes(4)


def test_fork_after_a_call():
    expected = fit_bytes(4)
    with multiprocessing.get_context("fork").Pool(2) as pool:
        assert pool.map(child_fit, range(2)) == [expected, expected]
    assert fit_bytes(4) == expected


# Ctrl-C in a child of its own, so that this process's signal handling is
# left alone.  The child measures the time from the signal to the
# exception, against the time of one fit.
INTERRUPT = textwrap.dedent(r"""
    import os, signal, sys, threading, time
    import numpy as np
    sys.path.insert(0, sys.argv[1])
    import zan
    from conftest import samples
    what = sys.argv[2]
    a, b, v = samples(600, seed=3)
    small = lambda: zan.fit(a[:50], b[:50], v[:50], 3).tobytes()
    before = small()
    hmax = 9
    if what == "leave_one_out":
        call = lambda: zan.leave_one_out(a, b, v, hmax, threads=2)
        t0 = time.monotonic(); zan.fit(a, b, v, hmax, threads=2); one = time.monotonic() - t0
    elif what == "scan":
        call = lambda: zan.scan(a, b, v, list(range(hmax, hmax + 12)), [1.0], threads=2)
        t0 = time.monotonic(); zan.scan(a, b, v, [hmax + 11], [1.0], threads=2); one = time.monotonic() - t0
    else:
        call = lambda: zan.fit(a, b, v, 14, threads=2)
        t0 = time.monotonic(); call(); one = time.monotonic() - t0
    sent = []
    def interrupt():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)
    threading.Timer(min(0.3, one / 3), interrupt).start()
    try:
        call()
        print("no interrupt")
    except KeyboardInterrupt:
        late = time.monotonic() - sent[0]
        print("late %.3f one %.3f" % (late, one))
        assert late < one + 0.2, (late, one)
    assert small() == before
    print("same")
""")


@pytest.mark.parametrize("what", ["leave_one_out", "scan", "fit"])
def test_interrupt(what):
    if os.environ.get("ZAN_SANITIZED"):
        pytest.skip("timings under the sanitizers say nothing")
    here = os.path.dirname(os.path.abspath(__file__))
    r = subprocess.run([sys.executable, "-c", INTERRUPT, here, what], capture_output=True, text=True, timeout=300)
    assert r.returncode == 0, r.stdout + r.stderr
    assert "late" in r.stdout and r.stdout.strip().endswith("same"), r.stdout
