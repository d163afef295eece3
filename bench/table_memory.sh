#!/bin/sh
# SPDX-License-Identifier: MIT
# Peak memory of `vshtml text` on one table of SIZE MB (default 14): rows of three cells of
# words, bordered. The text of the cells (what the table holds apart from its markup) is counted
# too; the peak must stay under three times that text.
#
#   bench/table_memory.sh [BUILD_DIR] [SIZE_MB]
set -eu
build=${1:-build}
size=${2:-14}
vshtml="$build/vshtml"
[ -x "$vshtml" ] || { echo "table_memory.sh: $vshtml not built" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp/table.html" "$size" >"$tmp/text" <<'PY'
import random, sys
path, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000
words = ("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi "
         "rho sigma tau upsilon").split()
r = random.Random(1)
text = 0
with open(path, "w") as f:
    f.write("<html><body><table border=1>\n")
    written, i = 0, 0
    while written < size:
        cells = [str(i), " ".join(r.choice(words) for _ in range(r.randint(2, 8))),
                 " ".join(r.choice(words) for _ in range(r.randint(1, 4)))]
        row = "<tr><td>" + "<td>".join(cells) + "</tr>\n"
        f.write(row)
        written += len(row)
        text += sum(len(c) for c in cells)
        i += 1
    f.write("</table></body></html>\n")
print(text)
PY
text=$(cat "$tmp/text")
/usr/bin/time -f '%M %e' -o "$tmp/t" "$vshtml" text "$tmp/table.html" >/dev/null
read -r kb seconds <"$tmp/t"
bytes=$(wc -c <"$tmp/table.html")
awk -v k="$kb" -v t="$text" -v b="$bytes" -v s="$seconds" 'BEGIN {
  printf "vshtml text on a table of %.1f MB (%.1f MB of cell text): peak %.1f MiB (%.2fx the text), %s s\n",
    b / 1e6, t / 1e6, k / 1024, k * 1024 / t, s }'
status=0
if [ "$((kb * 1024))" -ge "$((3 * text))" ]; then
  echo "FAIL: over three times the table's text" >&2
  status=1
fi
exit $status
