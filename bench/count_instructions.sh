#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions per input byte of the filter driven by the counting host of file_bench (a host
# that installs every output routine and counts the calls), per group, through callgrind.
#
# usage: bench/count_instructions.sh FILE_BENCH GROUP...
#
# GROUP is what file_bench takes: a file, a folder of .html files or @LIST. Each group is run
# once under valgrind --tool=callgrind with collection only inside the counting pass
# (vshtml_bench_pass_count); with --rounds 1 file_bench makes two such passes (the calibration
# and the round), so the figure is the instructions of one pass over the group's bytes.
set -euo pipefail
if [ "$#" -lt 2 ]; then
  echo "usage: $0 FILE_BENCH GROUP..." >&2
  exit 2
fi
bench="$1"
shift
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
printf '%-40s %12s %14s %10s\n' group bytes instructions "i/B"
for group in "$@"; do
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect=vshtml_bench_pass_count \
    --callgrind-out-file="$out" "$bench" --rounds 1 --time 0.0001 --no-libxml2 --quiet \
    "$group" >/dev/null 2>&1
  ir="$(awk '/^(summary|totals):/ {print $2; exit}' "$out")"
  case "$group" in
    @*) files="$(cat "${group#@}")" ;;
    *) files="$(find "$group" -type f \( -name '*.html' -o -name '*.htm' \) | sort)" ;;
  esac
  # shellcheck disable=SC2086
  bytes="$(cat $files | wc -c)"
  awk -v g="$group" -v b="$bytes" -v i="$ir" \
    'BEGIN { printf "%-40s %12d %14d %10.2f\n", g, b, i / 2, i / 2 / b }'
done
