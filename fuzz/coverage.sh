#!/usr/bin/env bash
# Line coverage of a harness's committed seeds: builds the harness with
# clang's source-based coverage in build/coverage (no sanitizers), runs it
# once over each seed of fuzz/corpus/<surface>/ (no fuzzing) and prints the
# coverage of the given sources (paths from the root; default: every file).
#
#   fuzz/coverage.sh registry library/general/model/walk.cpp library/general/model/corresp.cpp
set -euo pipefail
cd "$(dirname "$0")/.."

surface=${1:?usage: fuzz/coverage.sh SURFACE [source...]}
shift
build=build/coverage
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DZAN_BUILD_TESTS=OFF \
  -DZAN_BUILD_BENCHMARKS=OFF -DZAN_BUILD_FUZZERS=ON \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$build" --target "fuzz_$surface" -j "${ZAN_FUZZ_BUILD_JOBS:-6}" >/dev/null

profiles=$build/profiles/$surface
rm -rf "$profiles"
mkdir -p "$profiles"
# Each seed file is run once (files, not a folder: libFuzzer runs them and
# stops); the harness's own reports go to a closed standard output.
LLVM_PROFILE_FILE="$profiles/%p.profraw" "$build/fuzz/fuzz_$surface" -close_fd_mask=3 \
  fuzz/corpus/"$surface"/* >/dev/null 2>&1
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
llvm-cov report "$build/fuzz/fuzz_$surface" -instr-profile="$profiles/merged.profdata" "$@"
