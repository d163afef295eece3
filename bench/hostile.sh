#!/bin/sh
# SPDX-License-Identifier: MIT
# The cost of hostile documents by family: the time of 4n pieces over the time of n (the median
# of three runs each; linear cost gives about 4, more than 6 fails) and the peak memory of the
# process that converted both.
#
#   bench/hostile.sh [BUILD_DIR] [FAMILY...]
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
bench="$build/hostile_bench"
[ -x "$bench" ] || { echo "hostile.sh: $bench not built (cmake -DVSHTML_BENCH=ON)" >&2; exit 2; }
if [ $# -eq 0 ]; then set -- $("$bench" --list); fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
printf '%-40s %10s %10s %6s %10s\n' family 'n (ms)' '4n (ms)' ratio 'peak (MB)'
for family in "$@"; do
  /usr/bin/time -f '%M' -o "$tmp/mem" "$bench" --family="$family" --benchmark_format=json \
    >"$tmp/out.json" 2>"$tmp/err" || { echo "$family: failed" >&2; cat "$tmp/err" >&2; status=1; continue; }
  line=$(python3 - "$tmp/out.json" "$tmp/mem" "$family" <<'PY'
import json, sys
runs = {b["run_name"].split("/")[1]: b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
peak = int(open(sys.argv[2]).read().split()[-1]) / 1024
t1, t4 = runs["n"]["real_time"], runs["4n"]["real_time"]
ratio = t4 / t1 if t1 > 0 else 0
print("%-40s %10.2f %10.2f %6.2f %10.1f %s" % (sys.argv[3], t1, t4, ratio, peak,
      "FAIL" if ratio > 6 else ""))
PY
)
  echo "$line"
  case "$line" in *FAIL) status=1 ;; esac
done
exit $status
