#!/bin/sh
# SPDX-License-Identifier: MIT
# Peak memory of vshtml converting a long standard input: `yes '<p>x' | head -c SIZE | vshtml
# text -` must stay under 32 MiB (the input goes through a temporary file, the text out as it
# comes). With --limit, also shows that an input of 4 GiB is refused as soon as it is reached.
#
#   bench/stdin_memory.sh [BUILD_DIR] [SIZE] [--limit]
set -eu
build=${1:-build}
size=${2:-1G}
vshtml="$build/vshtml"
[ -x "$vshtml" ] || { echo "stdin_memory.sh: $vshtml not built" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
yes '<p>x' | head -c "$size" | /usr/bin/time -f '%M %e' -o "$tmp/t" "$vshtml" text - >/dev/null
read -r kb seconds <"$tmp/t"
mb=$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')
echo "yes '<p>x' | head -c $size | vshtml text -: peak $mb MiB, $seconds s"
status=0
if [ "$kb" -ge $((32 * 1024)) ]; then
  echo "FAIL: over 32 MiB" >&2
  status=1
fi
if [ "${3:-}" = "--limit" ]; then
  set +e
  head -c 4294967296 /dev/zero | /usr/bin/time -f '%M %e' -o "$tmp/t" "$vshtml" text - \
    >/dev/null 2>"$tmp/err"
  rc=$?
  set -e
  read -r kb seconds <"$tmp/t"
  echo "4 GiB of standard input: exit $rc after $seconds s, peak $((kb / 1024)) MiB: $(cat "$tmp/err")"
  [ "$rc" -ne 0 ] || status=1
fi
exit $status
