"""A storage request that fails at each point of a call: the library's
report becomes a MemoryError on the calling thread, no worker is left
behind, and the next call gives the same bytes."""
import numpy as np
import pytest

import zan
from conftest import samples

A, B, V = samples(300, seed=8)

CALLS = {
    "fit": lambda: zan.fit(A, B, V, 4, 0.5, threads=4).tobytes(),
    "leave_one_out": lambda: b"".join(x.tobytes() for x in zan.leave_one_out(A, B, V, 2, 0.5, samples=range(50),
                                                                            threads=4)),
    "scan": lambda: b"".join(np.asarray(x).tobytes() for x in zan.scan(A, B, V, [1, 2], [0.5, 2.0],
                                                                      threads=4).values()),
}


@pytest.mark.parametrize("name", sorted(CALLS))
def test_each_storage_point_fails_cleanly(name):
    call = CALLS[name]
    reference = call()
    failures = 0
    for k in range(200):
        zan._zan._fail_allocation(k)
        try:
            got = call()
        except MemoryError as e:
            assert "zan: could not obtain" in str(e) and "bytes of memory" in str(e)
            failures += 1
        else:
            assert got == reference
            break
        finally:
            zan._zan._fail_allocation(-1)
        assert call() == reference
    else:
        pytest.fail("the call never succeeded")
    # Every point failed once before the first call that got through.
    assert failures == k and failures >= 4
