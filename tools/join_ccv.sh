#!/usr/bin/env bash
# Joins the parts of a split cross-validation (hartab --ccv --start S
# --count C) into what one run writes: hartab-join does the checks and the
# join (see its manual page); this name stays for the scripts that use it.
# The program is $HARTAB_JOIN when set, else the one beside this script (an
# installed suite), else that of the release build, else hartab-join on PATH.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ -n "${HARTAB_JOIN:-}" ]; then
  exec "$HARTAB_JOIN" "$@"
fi
for prog in "$here/hartab-join" "$here/../build/release/hartab/hartab-join"; do
  if [ -x "$prog" ]; then
    exec "$prog" "$@"
  fi
done
if command -v hartab-join >/dev/null 2>&1; then
  exec hartab-join "$@"
fi
echo "join_ccv.sh: hartab-join not found: build it (cmake --build --preset release) or put it on PATH" >&2
exit 1
