#!/bin/sh
# SPDX-License-Identifier: MIT
# Peak memory of `vshtml text` on running text that never ends its paragraph and on many links:
#   - one paragraph of PARA_MB megabytes of words (default 50) from a file: under 32 MiB;
#   - one paragraph of STDIN_MB megabytes (default 400) on standard input, under an address
#     space limit of 2 GiB: converted whole (exit 0);
#   - LINKS links (default 1000000) with --links: under 64 MiB.
# Each line of running text is written as soon as it is full, and the list of link targets waits
# in a temporary file, so none of these grows with the document.
#
#   bench/text_memory.sh [BUILD_DIR] [PARA_MB] [STDIN_MB] [LINKS]
set -eu
build=${1:-build}
para=${2:-50}
stdin=${3:-400}
links=${4:-1000000}
vshtml="$build/vshtml"
[ -x "$vshtml" ] || { echo "text_memory.sh: $vshtml not built" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

# Words of one to nine letters, a paragraph that never ends: MB megabytes on standard output.
paragraph() {
  python3 - "$1" <<'PY'
import random, sys
size = int(sys.argv[1]) * 1000 * 1000
r = random.Random(1)
words = [" ".join("".join(r.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(r.randint(1, 9)))
                  for _ in range(200)) for _ in range(64)]
out = sys.stdout
out.write("<html><body><p>")
written = 15
while written < size:
    chunk = r.choice(words) + " "
    out.write(chunk)
    written += len(chunk)
out.write("</p></body></html>\n")
PY
}

# Runs vshtml text with the given options on a file and reports its peak; $1 the limit in MiB.
measure() {
  limit=$1
  what=$2
  shift 2
  /usr/bin/time -f '%M %e' -o "$tmp/t" "$vshtml" text "$@" >"$tmp/out"
  read -r kb seconds <"$tmp/t"
  lines=$(wc -l <"$tmp/out")
  awk -v k="$kb" -v s="$seconds" -v w="$what" -v l="$lines" \
    'BEGIN { printf "vshtml text on %s: peak %.1f MiB, %s s, %d lines\n", w, k / 1024, s, l }'
  if [ "$kb" -ge $((limit * 1024)) ]; then
    echo "FAIL: over $limit MiB" >&2
    status=1
  fi
}

paragraph "$para" >"$tmp/para.html"
measure 32 "a paragraph of $para MB" "$tmp/para.html"

python3 - "$links" >"$tmp/links.html" <<'PY'
import sys
n = int(sys.argv[1])
out = sys.stdout
out.write("<html><body><p>")
for i in range(n):
    out.write('<a href="https://example.org/docs/section-%d/page-%d.html">link %d</a>\n'
              % (i // 1000, i, i))
out.write("</p></body></html>\n")
PY
measure 64 "$links links with --links" --links "$tmp/links.html"

# The long paragraph on standard input, under a 2 GiB address space limit.
set +e
paragraph "$stdin" | (ulimit -v 2097152 && /usr/bin/time -f '%M %e' -o "$tmp/t" \
  "$vshtml" text - >"$tmp/out" 2>"$tmp/err")
rc=$?
set -e
read -r kb seconds <"$tmp/t"
awk -v k="$kb" -v s="$seconds" -v m="$stdin" -v r="$rc" -v l="$(wc -l <"$tmp/out")" 'BEGIN {
  printf "vshtml text - on a paragraph of %s MB under a 2 GiB limit: exit %d, peak %.1f MiB, %s s, %d lines\n",
    m, r, k / 1024, s, l }'
if [ "$rc" -ne 0 ]; then
  echo "FAIL: $(cat "$tmp/err")" >&2
  status=1
fi
exit $status
