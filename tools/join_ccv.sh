#!/usr/bin/env bash
# Joins the parts of a cross-validation split with hartab --ccv --start S
# --count C into what one run over all the samples writes, on standard
# output.  Give the parts in sample order.  Every part must carry the same
# first line (order and full fit) and end with its "}}" line; a part whose
# range held no sample ("{}}") adds nothing.  Nothing is written unless
# every part passes.
set -euo pipefail
export LC_ALL=C

me=join_ccv.sh
if [ $# -eq 0 ]; then
  echo "usage: $me PART..." >&2
  exit 1
fi
fail() {
  echo "$me: $1: $2" >&2
  exit 1
}

for part in "$@"; do
  [ -f "$part" ] && [ -r "$part" ] || fail "$part" "not a readable file"
  # An empty file is a part that never ran, not one without samples.
  [ -s "$part" ] || fail "$part" "empty file (a part without samples holds its first line and {}})"
  [ "$(tail -c 1 "$part" | od -An -c | tr -d ' ')" = '\n' ] || fail "$part" "cut short (no final line end)"
done

# awk takes "name=value" arguments for assignments: name relative files by
# "./" (the first line is read from the first part, not passed, as it can be
# longer than one argument may be).
files=()
for part in "$@"; do
  case $part in
    /*) files+=("$part") ;;
    *) files+=("./$part") ;;
  esac
done
for i in "${!files[@]}"; do
  part=${files[$i]}
  # Lines: the first; then "{" + list + ", " ... list + "}}", or "{}}".
  why=$(awk -v first="${files[0]}" '
    function list_ok(s) { return s ~ /^\{[^{}]+\}$/ }
    function bad(why) { print why; done = 1; exit }
    BEGIN { if ((getline head < first) <= 0) head = "" }
    NR == 1 {
      if ($0 !~ /^\{ *[0-9]+, \{[^{}]+\},$/) bad("line 1 is no first line of a cross-validation")
      if ($0 != head) bad("its first line (order and full fit) differs from that of the first part")
      next
    }
    {
      if (NR > 2) {
        if (!(prev ~ /, $/ && list_ok(substr(prev, 1, length(prev) - 2)))) {
          bad("line " (NR - 1) " is no coefficient list followed by \", \"")
        }
      }
      line = $0
      if (NR == 2) {
        if (substr(line, 1, 1) != "{") bad("line 2 does not open the lists with \"{\"")
        line = substr(line, 2)
      }
      prev = line
    }
    END {
      if (NR == 0 || done) exit
      if (NR == 1) bad("cut short after its first line")
      if (NR == 2 && prev == "}}") exit
      if (!(prev ~ /}}$/ && list_ok(substr(prev, 1, length(prev) - 2)))) {
        print "line " NR " does not end the lists with \"}}\""
      }
    }' "$part")
  [ -z "$why" ] || fail "${@:$((i + 1)):1}" "$why"
done

awk '
  FNR == 1 { if (NR == 1) printf "%s\n{", $0; next }
  {
    line = $0
    if (FNR == 2) line = substr(line, 2)
    if (line == "}}") next
    line = substr(line, 1, length(line) - 2)  # ", " or "}}"
    if (n++ > 0) printf ", \n"
    printf "%s", line
  }
  END { printf "}}\n" }' "${files[@]}"
