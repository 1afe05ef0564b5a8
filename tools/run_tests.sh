#!/usr/bin/env bash
# Builds the optimised configuration (or the preset given) and runs every
# test; "fuzz" runs each fuzzing harness for ZAN_FUZZ_SECONDS (20) instead.
# Installs the reference libraries the tests compare against (never linked
# into the product), and clang for the fuzz preset, when they are missing
# and this user can install packages.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-release}
packages=(liblapack-dev liblapacke-dev libsymspg-dev)
# The test and benchmark frameworks (the developer presets stop without them).
packages+=(libgtest-dev libbenchmark-dev)
# The man pages' check runs groff on them where it is installed.
packages+=(groff-base man-db)
# The Python module, its tests and its worked example (gemmi reads the structure).
packages+=(pybind11-dev python3-dev python3-numpy python3-pytest python3-gemmi)
# hartab-plot draws with cairo in the sans-serif face fontconfig finds; its
# test reads the PDF through poppler and the SVG through librsvg (the
# program is left out of a build without cairo).
packages+=(pkg-config libcairo2-dev fonts-dejavu-core poppler-utils librsvg2-bin)
# The neighbour-query benchmark's reference search (left out without it).
packages+=(gemmi-dev)
# The fuzz preset needs clang and its runtime (libFuzzer, sanitizers).
[ "$preset" = fuzz ] && packages+=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing test packages: ${missing[*]} (install them as root)" >&2
    exit 1
  fi
fi

jobs=$(nproc)
if [ "$preset" = fuzz ]; then
  # No unit tests in this build: a bounded run of every harness instead.
  exec tools/run_fuzz.sh "${ZAN_FUZZ_SECONDS:-20}"
fi
cmake --preset "$preset" -DZAN_REQUIRE_REFERENCES=ON
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
