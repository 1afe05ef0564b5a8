"""The module's numbers are hartab's: its bytes, an independent solution,
and the header's evaluation."""
import math
import os
import subprocess

import numpy as np
import pytest

import zan
from conftest import HARTAB, HARTAB_SCAN, run, sample_text, samples


@pytest.mark.parametrize("hmax, wt, count", [(0, 1.0, 10), (3, 0.5, 300), (5, 0.0, 400), (2, 37.25, 7)])
def test_fit_is_hartabs_output(hmax, wt, count):
    a, b, v = samples(count, seed=hmax + count)
    expected = run(HARTAB, ["--hmax", hmax, "--wt", "%.9g" % np.float32(wt)], sample_text(a, b, v))
    assert zan.format_table(zan.fit(a, b, v, hmax, wt)).encode() == expected


def test_float64_input_is_rounded_once():
    a, b, v = samples(50, seed=3)
    # Doubles that round to those floats, given as lists.
    nudged = [float(x) * (1 + 2.0 ** -30) for x in v]
    assert np.array_equal(np.float32(nudged), v)
    assert zan.fit(a.tolist(), b.astype(np.float64), nudged, 2).tobytes() == zan.fit(a, b, v, 2).tobytes()


def test_leave_one_out_is_hartabs_ccv_output():
    a, b, v = samples(40, seed=7)
    text = sample_text(a, b, v)
    full, rows = zan.leave_one_out(a, b, v, 2, 0.25)
    assert rows.shape == (40, 25)
    assert zan.format_ccv(2, full, rows).encode() == run(HARTAB, ["--hmax", 2, "--wt", 0.25, "--ccv"], text)
    # --start and --count are 1-based; the module's samples are 0-based.
    f2, part = zan.leave_one_out(a, b, v, 2, 0.25, samples=range(4, 9))
    expected = run(HARTAB, ["--hmax", 2, "--wt", 0.25, "--ccv", "--start", 5, "--count", 5], text)
    # A part starts with its marker line, which says what it holds; the
    # rest is what the module formats.
    marker, expected = expected.split(b"\n", 1)
    assert marker.startswith(b"/* hartab part: samples 5-9 of 40; hmax 2; ")
    assert zan.format_ccv(2, f2, part).encode() == expected
    assert f2.tobytes() == full.tobytes()
    # Any order and repeats: each row is that sample's fit.
    _, picked = zan.leave_one_out(a, b, v, 2, 0.25, samples=[7, 2, 7, 39])
    for row, i in zip(picked, [7, 2, 7, 39]):
        assert row.tobytes() == rows[i].tobytes()
    _, none = zan.leave_one_out(a, b, v, 2, 0.25, samples=[])
    assert none.shape == (0, 25)
    assert zan.format_ccv(2, full, none).encode() == run(
        HARTAB, ["--hmax", 2, "--wt", 0.25, "--ccv", "--start", 41], text)


def test_scan_is_hartab_scans_output():
    a, b, v = samples(200, seed=11)
    out = run(HARTAB_SCAN, ["--hmax", "1-3", "--wt", "0.1,1,10"], sample_text(a, b, v)).decode().splitlines()
    r = zan.scan(a, b, v, hmax=[1, 2, 3], wt=[0.1, 1, 10])
    rows = [line.split() for line in out if not line.startswith("#")]
    assert len(rows) == 9
    for i, row in enumerate(rows):
        assert int(row[0]) == r["hmax"][i]
        assert np.float32(row[1]) == np.float32(r["wt"][i])
        for k, name in enumerate(["rms_fit", "rms_loo", "max_abs_loo"]):
            assert "%.8E" % r[name][i] == row[2 + k]
    best = out[-1].split()
    assert (int(best[3]), np.float32(best[5])) == (r["best"][0], np.float32(r["best"][1]))


# The series in double, from the definition alone.
def frequencies(hmax):
    n = (2 * hmax + 1) ** 2
    hk = []
    for j in range(1, n + 1):
        if j < 2 * hmax + 2:
            hk.append((0, j // 2))
        else:
            hk.append(((j - 2 * hmax - 2) // (4 * hmax + 2) + 1, ((j - 2 * hmax - 2) // 2) % (2 * hmax + 1) - hmax))
    return np.array(hk, dtype=np.float64)


def design(a, b, hmax):
    hk = frequencies(hmax)
    theta = np.radians(np.outer(a.astype(np.float64), hk[:, 0]) + np.outer(b.astype(np.float64), hk[:, 1]))
    j = np.arange(1, len(hk) + 1)
    psi = np.where(j % 2 == 0, 2 * np.cos(theta), -2 * np.sin(theta))
    psi[:, 0] = 1.0
    return psi, np.hypot(hk[:, 0], hk[:, 1])


def objective(x, psi, v, wt, radius):
    r = psi @ x - v
    return float(r @ r + wt * np.sum(radius[1:] * x[1:] ** 2))


@pytest.mark.parametrize("hmax, wt", [(3, 0.3), (4, 0.0)])
def test_fit_against_numpy(hmax, wt):
    a, b, v = samples(600, seed=5, noise=0.2)
    x = zan.fit(a, b, v, hmax, wt)
    psi, radius = design(a, b, hmax)
    vd = v.astype(np.float64)
    ref = np.linalg.solve(psi.T @ psi + np.diag(np.r_[0.0, wt * radius[1:]]), psi.T @ vd)
    assert np.max(np.abs(x - ref)) <= 1e-5 * np.max(np.abs(ref))
    best = objective(ref, psi, vd, wt, radius)
    assert abs(objective(x, psi, vd, wt, radius) - best) <= 1e-9 * best
    # The check has teeth: one coefficient off by 1e-4 fails it.
    off = x.copy()
    off[len(x) // 2] += 1e-4
    assert abs(objective(off, psi, vd, wt, radius) - best) > 1e-9 * best


def header_values(c, hmax, a, b):
    lines = ["%d" % hmax] + [float(x).hex() for x in c] + ["%d" % len(a)]
    lines += ["%s %s" % (float(x).hex(), float(y).hex()) for x, y in zip(a, b)]
    r = subprocess.run([os.environ["ZAN_TABLE_EVAL"]], input="\n".join(lines).encode(), capture_output=True,
                       check=True)
    return np.array([[float.fromhex(t) for t in line.split()] for line in r.stdout.decode().splitlines()])


def test_table_is_the_headers():
    rng = np.random.default_rng(2)
    hmax = 4
    c = rng.standard_normal((2 * hmax + 1) ** 2)
    a = rng.uniform(-400, 400, 300)
    b = rng.uniform(-400, 400, 300)
    ref = header_values(c, hmax, a, b)
    t = zan.FourierTable(c)
    assert t.hmax == hmax
    assert t(a, b).tobytes() == ref[:, 3].tobytes()
    f, da, db = t.gradient(a, b, threads=3)
    assert f.tobytes() == ref[:, 0].tobytes()
    assert da.tobytes() == ref[:, 1].tobytes()
    assert db.tobytes() == ref[:, 2].tobytes()
    # Broadcasting, and a float for scalars.
    grid = t(a[:5, None], b[None, :7])
    assert grid.shape == (5, 7)
    assert grid[2, 3] == t(a[2], b[3])
    assert isinstance(t(10, 20.5), float)
    assert t(float(a[0]), float(b[0])) == ref[0, 3]
    assert t(a.reshape(20, 15), b.reshape(20, 15), threads=4).tobytes() == ref[:, 3].tobytes()


def test_a_fitted_table_reproduces_the_surface():
    a, b, v = samples(900, seed=9, noise=0.0)
    t = zan.FourierTable(zan.fit(a, b, v, 2, 0.0))
    assert np.max(np.abs(t(a, b) - v)) < 1e-4


def test_text_forms():
    c = np.zeros(9)
    c[:6] = [1234567.0, -123456.0, 0.0, -0.0, 1e-9 * -1, math.nan]
    c[6:] = [math.inf, -math.inf, 99999.123456789]
    text = zan.format_table(c)
    fields = text[1:-2].split(",")
    assert text.endswith("}\n") and all(len(f) == 15 for f in fields)
    assert fields[0] == "*" * 15 and fields[1] == "*" * 15
    assert fields[2].strip() == "0.00000000" and fields[3].strip() == "-0.00000000"
    assert fields[4].strip() == "-0.00000000"
    assert [f.strip() for f in fields[5:8]] == ["NaN", "Infinity", "-Infinity"]
    with pytest.raises(ValueError, match=r"asterisks.*value 1 of list 1, line 1, column 2"):
        zan.parse_table(text)
    c[:2] = [5.0, -6.5]
    h, full, rows = zan.parse_table(zan.format_table(c))
    assert h == 1 and rows.shape == (0, 9)
    assert np.array_equal(full, np.round(c, 8), equal_nan=True)
    assert math.copysign(1, full[3]) == -1


def test_read_back_hartab_output(tmp_path):
    a, b, v = samples(12, seed=4)
    out = run(HARTAB, ["--hmax", 1, "--ccv", "--start", 10], sample_text(a, b, v))
    p = tmp_path / "ccv.txt"
    p.write_bytes(out)
    h, full, rows = zan.read_table(str(p))
    assert h == 1 and rows.shape == (3, 9)
    assert zan.format_ccv(h, full, rows).encode() == out
    h, full, rows = zan.read_table(p)
    assert rows.shape == (3, 9)
    empty = run(HARTAB, ["--hmax", 1, "--ccv", "--start", 13], sample_text(a, b, v))
    assert zan.parse_table(empty.decode())[2].shape == (0, 9)
