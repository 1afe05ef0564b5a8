#!/usr/bin/env bash
# Builds the fuzz preset and runs each libFuzzer harness for SECONDS over its
# seed corpus (fuzz/corpus/<surface>/, read only; new inputs go to
# build/fuzz/corpus/<surface>/).  Fails when any harness finds a crash, a
# leak, a hang, a sanitizer report or a failed property; the input is left
# as build/fuzz/artifacts/<surface>/crash-* (or leak-*, timeout-*).
#
#   tools/run_fuzz.sh SECONDS [surface...]      (default: every harness)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: tools/run_fuzz.sh SECONDS [surface...]}
shift
surfaces=("$@")
# Every harness file fuzz/fuzz_<surface>.cpp is a surface.
if [ ${#surfaces[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do
    f=${f#fuzz/fuzz_}
    surfaces+=("${f%.cpp}")
  done
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${ZAN_FUZZ_BUILD_JOBS:-$(nproc)}"

status=0
for s in "${surfaces[@]}"; do
  work=build/fuzz/corpus/$s
  artifacts=build/fuzz/artifacts/$s
  mkdir -p "$work" "$artifacts"
  dict=()
  [ -f "fuzz/dict/$s.dict" ] && dict=(-dict="fuzz/dict/$s.dict")
  echo "-- fuzz_$s (${seconds} s)"
  # The harnesses' reports go to a closed standard output and error
  # (-close_fd_mask=3); the fuzzer's and the sanitizers' output remains.
  # -len_control=0 lets a short run grow inputs to -max_len at once instead
  # of creeping up from the seeds' lengths, so that it leaves the seeds.
  if ! build/fuzz/fuzz/fuzz_"$s" -max_total_time="$seconds" -max_len=4096 -len_control=0 -timeout=10 \
      -close_fd_mask=3 -print_final_stats=1 "${dict[@]}" -artifact_prefix="$artifacts/" \
      "$work" "fuzz/corpus/$s"; then
    echo "fuzz_$s failed; inputs in $artifacts/" >&2
    status=1
  fi
done
exit $status
