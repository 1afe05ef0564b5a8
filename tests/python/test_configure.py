"""Configuring: the interpreter chosen, the install folder, and a module
left out, never a failed configure, where Python falls short."""
import os
import re
import subprocess

import pytest

SOURCE = os.environ.get("ZAN_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))


def configure(tmp_path, name, *args, path=None):
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)  # cmake is not built with the sanitizers
    if path:
        env["PATH"] = path + os.pathsep + env["PATH"]
    r = subprocess.run(["cmake", "-S", SOURCE, "-B", str(tmp_path / name), "-DZAN_BUILD_TESTS=OFF",
                        "-DZAN_BUILD_BENCHMARKS=OFF"] + list(args), capture_output=True, text=True, env=env)
    assert r.returncode == 0, r.stdout + r.stderr
    return [line for line in r.stdout.splitlines() if "zan Python module" in line][0]


@pytest.fixture
def without_numpy(tmp_path):
    """A python3 that runs, but without the system's packages (no numpy)."""
    d = tmp_path / "bin"
    d.mkdir()
    p = d / "python3"
    p.write_text("#!/bin/sh\nexec %s -S \"$@\"\n" % os.environ.get("ZAN_PYTHON_EXECUTABLE", "/usr/bin/python3"))
    p.chmod(0o755)
    return p


@pytest.mark.skipif(not os.access("/usr/bin/python3", os.X_OK), reason="no /usr/bin/python3")
def test_interpreter_and_install_folder(tmp_path, without_numpy):
    # An earlier python3 on PATH without numpy is not taken.
    line = configure(tmp_path, "path", path=str(without_numpy.parent))
    assert "/usr/bin/python3" in line
    ver = re.search(r"Python (3\.\d+)", line).group(1)
    assert line.endswith("lib/python%s/dist-packages" % ver)
    assert configure(tmp_path, "usr", "-DCMAKE_INSTALL_PREFIX=/usr").endswith("lib/python3/dist-packages")
    assert configure(tmp_path, "opt", "-DCMAKE_INSTALL_PREFIX=/opt/zan").endswith(
        "lib/python%s/site-packages" % ver)


def test_left_out_with_a_message(tmp_path, without_numpy):
    assert "cannot import numpy" in configure(tmp_path, "nonumpy", "-DPython3_EXECUTABLE=%s" % without_numpy)
    assert "does not run" in configure(tmp_path, "false", "-DPython3_EXECUTABLE=/bin/false")
    assert "does not run" in configure(tmp_path, "missing", "-DPython3_EXECUTABLE=%s" % (tmp_path / "none"))
