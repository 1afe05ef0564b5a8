"""The worked example turns a real structure into a table and a picture."""
import os
import subprocess
import sys

import pytest

import zan

pytest.importorskip("gemmi", reason="gemmi's Python module (python3-gemmi) is not installed: the example is not run")

SCRIPT = os.path.join(os.environ.get("ZAN_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                      "examples", "torsion_from_structure.py")


def test_example_from_1tii(tmp_path):
    table, png = tmp_path / "t.txt", tmp_path / "t.png"
    args = [sys.executable, SCRIPT, "--hmax", "6", "--table", str(table), "--png", str(png)]
    plot = os.environ.get("ZAN_HARTAB_PLOT")
    if plot:
        args += ["--plot-program", plot]
    r = subprocess.run(args, capture_output=True, text=True, cwd=str(tmp_path))
    assert r.returncode == 0, r.stdout + r.stderr
    # About 700 pairs: 5 chains of 98 residues and two more, less their ends.
    pairs = int(r.stdout.split(":")[1].split()[0])
    assert 650 < pairs < 712
    h, full, rows = zan.read_table(table)
    assert h == 6 and rows.shape == (0, 169)
    t = zan.FourierTable(full)
    # The right-handed helix is far below the unpopulated left half.
    assert t(-63, -43) + 2.0 < t(60, -120)
    if plot:
        assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    else:
        assert "no picture" in r.stdout
