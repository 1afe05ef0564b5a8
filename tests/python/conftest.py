"""Shared pieces of the module's tests: the programs, and samples."""
import os
import subprocess

import numpy as np
import pytest

import zan

HARTAB = os.environ.get("ZAN_HARTAB", "hartab")
HARTAB_SCAN = os.environ.get("ZAN_HARTAB_SCAN", "hartab-scan")


def samples(count, seed=1, noise=0.05):
    """Angles over the full circle and a smooth periodic value, as float32."""
    rng = np.random.default_rng(seed)
    a = rng.uniform(-180.0, 180.0, count).astype(np.float32)
    b = rng.uniform(-180.0, 180.0, count).astype(np.float32)
    ra, rb = np.radians(a.astype(np.float64)), np.radians(b.astype(np.float64))
    v = 1.5 + np.cos(ra) - 0.7 * np.sin(2 * rb) + 0.4 * np.cos(ra + rb) + noise * rng.standard_normal(count)
    return a, b, v.astype(np.float32)


def sample_text(a, b, v):
    """The samples as hartab reads them: each 4-byte value with 9 digits."""
    return "".join("%.9g %.9g %.9g\n" % (float(x), float(y), float(z)) for x, y, z in zip(a, b, v))


def run(program, args, text):
    r = subprocess.run([program] + [str(x) for x in args], input=text.encode(), capture_output=True, check=False)
    assert r.returncode == 0, r.stderr.decode()
    return r.stdout


@pytest.fixture(autouse=True)
def no_standard_error(capfd):
    """Nothing the module does writes to the process's standard error (but
    AddressSanitizer's note of an allocation it refused)."""
    yield
    err = capfd.readouterr().err.splitlines()
    assert [x for x in err if not (x.startswith("==") and "AddressSanitizer" in x)] == []


@pytest.fixture(autouse=True)
def no_armed_failure():
    yield
    zan._zan._fail_allocation(-1)
