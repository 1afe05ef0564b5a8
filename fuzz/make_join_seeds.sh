#!/usr/bin/env bash
# Writes the seeds of the join harness (fuzz/corpus/join/) from parts that
# the built hartab writes: a start, then parts, separated by zero bytes.
#   fuzz/make_join_seeds.sh [HARTAB]      (default: the release build's)
set -euo pipefail
cd "$(dirname "$0")/.."
hartab=${1:-build/release/hartab/hartab}
out=fuzz/corpus/join
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/seed_*

printf '10 20 1\n30 -40 2\n-50 60 3\n70 80 2.5\n-90 -100 0.5\n110 120 1.5\n' > "$work/six"
printf '10 20 1\n30 -40 2\n-50 60 3\n' > "$work/three"
part() {  # name input hartab-options...
  local name=$1 input=$2
  shift 2
  "$hartab" "$@" < "$work/$input" > "$work/$name" 2>/dev/null
}
part p1 six --ccv --start 1 --count 2
part p3 six --ccv --start 3 --count 2
part p5 six --ccv --start 5 --count 2
part p5long six --ccv --start 5 --count 10
part p7 six --ccv --start 7 --count 3
part p1-4 six --ccv --start 1 --count 4
part p2-4 six --ccv --start 2 --count 3
part w3 six --ccv --wt 0.5 --start 3 --count 2
part q1 three --hmax 1 --ccv --start 1 --count 2
part q3 three --hmax 1 --ccv --start 3 --count 2
part whole six --ccv
# p1-4 killed after its first list, and inside its first line.
head -n 3 "$work/p1-4" > "$work/p1-4cut"
head -c 100 "$work/p1-4" > "$work/p1-4first"

k=0
seed() {  # start part...
  local f
  f=$(printf '%s/seed_%02d' "$out" "$k")
  k=$((k + 1))
  {
    printf '%s' "$1"
    shift
    for p in "$@"; do
      printf '\0'
      cat "$work/$p"
    done
  } > "$f"
}
seed 1 p1 p3 p5
seed 1 p5 p1 p3
seed 1 p1 p5
seed 3 p3 p5
seed 1 p1 p3 p3 p5
seed 1 p1-4cut p2-4 p5
seed 1 q1 q3
seed 1 p1 p3 p5long p7
seed 1 p1-4first p1-4 p5
seed 1 whole
seed 1 p1 w3 p5
seed 7 p7
seed 1 p1-4 p3 p5
echo "wrote $k seeds to $out/"
