#!/usr/bin/env bash
# Builds the optimised configuration and runs every test.  Installs the
# reference libraries the tests compare against (never linked into the
# product) when they are missing and this user can install packages.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(liblapack-dev liblapacke-dev libsymspg-dev)
# hartab-plot and its test (the program is left out of a build without it).
packages+=(libpng-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing test reference packages: ${missing[*]} (install them as root)" >&2
    exit 1
  fi
fi

preset=${1:-release}
jobs=$(nproc)
cmake --preset "$preset" -DZAN_REQUIRE_REFERENCES=ON
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
