"""Every refusal is a check made before any work: its exception names the
check and the first bad sample, and nothing reaches standard error."""
import math

import numpy as np
import pytest

import zan
from conftest import samples

A, B, V = samples(40, seed=2)


def with_value(arr, i, x):
    arr = arr.astype(np.float64)
    arr[i] = x
    return arr


CASES = [
    # (call, keyword arguments, exception, pattern)
    (zan.fit, dict(a=with_value(A, 3, math.nan)), ValueError, r"not finite.*a\[3\] = nan \(sample 3\)"),
    (zan.fit, dict(b=with_value(B, 0, -math.inf)), ValueError, r"not finite.*b\[0\] = -inf \(sample 0\)"),
    (zan.fit, dict(v=with_value(V, 5, 1e39)), ValueError, r"outside the 4-byte range.*v\[5\] = 1e\+39 \(sample 5\)"),
    # The first bad sample, whichever array holds it.
    (zan.fit, dict(a=with_value(A, 9, math.nan), v=with_value(V, 4, math.inf)), ValueError, r"v\[4\]"),
    (zan.fit, dict(b=B[:39]), ValueError, r"different lengths: a has 40, b 39 and v 40"),
    (zan.fit, dict(a=A.reshape(4, 10), b=B.reshape(4, 10), v=V.reshape(4, 10)), ValueError, r"one-dimensional"),
    (zan.fit, dict(a=[], b=[], v=[]), ValueError, r"no sample"),
    (zan.fit, dict(a=["x"] * 40), ValueError, r"array of numbers.*a is"),
    (zan.fit, dict(hmax=-1), ValueError, r"order below 0"),
    (zan.fit, dict(hmax=2**70), ValueError, r"order too large"),
    (zan.fit, dict(hmax=30000), ValueError, r"order too large: hmax 30000"),
    (zan.fit, dict(hmax=200), MemoryError, r"fit at hmax 200 needs .* MB of memory"),
    (zan.fit, dict(hmax=1.5), TypeError, r"whole number"),
    (zan.fit, dict(wt=math.nan), ValueError, r"weight not finite"),
    (zan.fit, dict(wt=1e39), ValueError, r"weight not finite or outside the 4-byte range"),
    (zan.fit, dict(wt=-0.5), ValueError, r"weight negative: wt = -0.5"),
    (zan.fit, dict(threads=0), ValueError, r"threads must be 1"),
    (zan.leave_one_out, dict(samples=[0, 40]), ValueError, r"out of range: samples\[1\] = 40"),
    (zan.leave_one_out, dict(samples=[-1]), ValueError, r"out of range: samples\[0\] = -1"),
    (zan.leave_one_out, dict(samples=[0.5]), ValueError, r"whole numbers"),
    (zan.leave_one_out, dict(v=with_value(V, 39, math.nan)), ValueError, r"v\[39\]"),
    (zan.scan, dict(hmax=[1, 1], wt=[1.0]), ValueError, r"order repeated"),
    (zan.scan, dict(hmax=[1], wt=[0.0]), ValueError, r"weight not more than 0"),
    (zan.scan, dict(hmax=[1], wt=[1.0, 1.0]), ValueError, r"weight repeated"),
    (zan.scan, dict(hmax=[], wt=[1.0]), ValueError, r"no order"),
    (zan.scan, dict(hmax=[2, -1], wt=[1.0]), ValueError, r"order below 0"),
]


@pytest.mark.parametrize("call, changes, exc, pattern", CASES)
def test_refused(call, changes, exc, pattern):
    args = dict(a=A, b=B, v=V, hmax=1)
    if call is zan.scan:
        args.update(hmax=[1], wt=[1.0])
    args.update(changes)
    with pytest.raises(exc, match=pattern):
        call(**args)


def test_memory_counts_the_returned_arrays():
    # 10^6 fits of 4489 coefficients would return 36 GB.
    a = np.zeros(10**6, dtype=np.float32)
    with pytest.raises(MemoryError, match=r"leave_one_out at hmax 33 .* needs .* MB of memory, but only"):
        zan.leave_one_out(a, a, a, 33)
    # Left out from a few samples, the same order is within reach of the check.
    with pytest.raises(MemoryError, match=r"needs"):
        zan.leave_one_out(a, a, a, 33, samples=range(10**6))


@pytest.mark.parametrize("text, pattern", [
    ("{ 1.0, 2.0}", r"not 2"),
    ("{ 1.0, abc}", r'item "abc" is no number: value 2 of list 1, line 1, column 8'),
    ("{ 1.0,,2}", r"empty item: value 2"),
    ("{ 1.0} x", r"text after the table at line 1, column 8"),
    ("{  1, {1,2,3,4,5,6,7,8,9},\n{{1,2}}}", r"list 2 holds 2 values; order tables hold 9"),
    ("{  0, {1},\n{{2}, \n{***************}}}", r"asterisks .*value 1 of list 3, line 3, column 2"),
    ("{  0, {1},\n{{2}", r'expected "}", found the end'),
    ("", r'expected "\{"'),
])
def test_table_text_refused(text, pattern):
    with pytest.raises(ValueError, match=pattern):
        zan.parse_table(text)


def test_table_objects_refused(tmp_path):
    with pytest.raises(ValueError, match=r"\(2 H \+ 1\)\^2 coefficients, not 2"):
        zan.FourierTable([1.0, 2.0])
    # Not numbers stay what they are, as in the header (a singular fit's table).
    assert math.isnan(zan.FourierTable([0, 0, 0, 0, math.nan, 0, 0, 0, 0])(10, 20))
    with pytest.raises(ValueError, match=r"not 8"):
        zan.format_table(np.zeros(8))
    with pytest.raises(ValueError, match=r"rows must be"):
        zan.format_ccv(1, np.zeros(9), np.zeros((2, 8)))
    with pytest.raises(FileNotFoundError):
        zan.read_table(tmp_path / "missing")
