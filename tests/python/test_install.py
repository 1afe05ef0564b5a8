"""The package installed under a prefix imports from there."""
import os
import subprocess
import sys

import zan


def test_install_into_a_prefix(tmp_path):
    prefix = tmp_path / "prefix"
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}  # cmake is not sanitized
    r = subprocess.run(["cmake", "--install", os.environ["ZAN_BUILD_DIR"], "--prefix", str(prefix)],
                       capture_output=True, text=True, env=env)
    assert r.returncode == 0, r.stderr
    site = prefix / os.environ["ZAN_PYTHON_DIR"]
    assert (site / "zan" / "__init__.py").is_file()
    env = dict(os.environ, PYTHONPATH=str(site))  # the interpreter keeps its preload
    code = ("import zan; print(zan.__file__); "
            "print(zan.format_table(zan.fit([0, 90, 180], [0, 0, 0], [1, 2, 3], 0)), end='')")
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env, cwd=str(tmp_path))
    assert r.returncode == 0, r.stderr
    where, table = r.stdout.splitlines()
    assert where.startswith(str(site))
    assert table == zan.format_table(zan.fit([0, 90, 180], [0, 0, 0], [1, 2, 3], 0)).rstrip("\n")

