#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that a page written in several character sets reads as the same text in each.

usage: encodings_agree.py [--vshtml PATH] [--width N]... [--jobs N] DIR...

A DIR holding a MANIFEST.tsv (the corpus) is read through it: every copy whose source reads
"iconv FROM -> TO of PATH" is compared with the page of the manifest whose source is PATH,
its original. Any other DIR is read by name: NAME.SET.html is compared with NAME.utf8.html.
Every copy and its original are converted with `vshtml text` at each width (default 80 and
40); the outputs must be the same bytes. Prints each copy that differs, with the first line
that differs, and a count; exit status 0 when every copy reads as its original, 1 otherwise.
"""
import argparse
import concurrent.futures
import csv
import difflib
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_VSHTML = os.path.join(HERE, "..", "build", "vshtml")


def corpus_pairs(folder):
    """(copy, original) pairs of a corpus by its manifest."""
    with open(os.path.join(folder, "MANIFEST.tsv"), newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    by_source = {row["source"]: row["file"] for row in rows}
    pairs = []
    for row in rows:
        m = re.match(r"iconv \S+ -> \S+ of ([^;\s]+)", row["source"])
        if m and m.group(1) in by_source:
            pairs.append((os.path.join(folder, row["file"]),
                          os.path.join(folder, by_source[m.group(1)])))
    return pairs


def named_pairs(folder):
    """(copy, original) pairs of a folder of NAME.SET.html files."""
    pairs = []
    for name in sorted(os.listdir(folder)):
        m = re.match(r"(.+)\.([^.]+)\.html$", name)
        if not m or m.group(2) == "utf8":
            continue
        original = os.path.join(folder, m.group(1) + ".utf8.html")
        if os.path.exists(original):
            pairs.append((os.path.join(folder, name), original))
    return pairs


def text(vshtml, path, width):
    run = subprocess.run([vshtml, "text", "--width", str(width), path], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    if run.returncode != 0:
        return None, run.stderr.decode(errors="replace").strip()
    return run.stdout, None


def compare(vshtml, copy, original, widths):
    """None when the copy reads as its original at every width, else what differs."""
    for width in widths:
        a, err = text(vshtml, copy, width)
        if a is None:
            return "--width %d: %s" % (width, err)
        b, err = text(vshtml, original, width)
        if b is None:
            return "--width %d: original: %s" % (width, err)
        if a != b:
            la, lb = a.decode(errors="replace").split("\n"), b.decode(errors="replace").split("\n")
            ops = [op for op in difflib.SequenceMatcher(None, lb, la, autojunk=False).get_opcodes()
                   if op[0] != "equal"]
            differing = sum(max(i2 - i1, j2 - j1) for _, i1, i2, j1, j2 in ops)
            _, i1, _, j1, _ = ops[0]
            return "--width %d: %d of %d lines differ, first line %d:\n    copy:     %r\n" \
                "    original: %r" % (width, differing, len(lb), i1 + 1,
                                      la[j1] if j1 < len(la) else "", lb[i1] if i1 < len(lb) else "")
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--vshtml", default=DEFAULT_VSHTML)
    parser.add_argument("--width", type=int, action="append")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    parser.add_argument("dirs", nargs="+")
    args = parser.parse_args()
    widths = args.width or [80, 40]
    pairs = []
    for folder in args.dirs:
        if os.path.exists(os.path.join(folder, "MANIFEST.tsv")):
            pairs += corpus_pairs(folder)
        else:
            pairs += named_pairs(folder)
    if not pairs:
        print("encodings_agree: no copies found", file=sys.stderr)
        return 1
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda p: compare(args.vshtml, p[0], p[1], widths), pairs))
    failed = 0
    for (copy, original), result in zip(pairs, results):
        if result is not None:
            failed += 1
            print("DIFFERS %s (original %s) %s" % (copy, original, result))
    print("%d of %d copies read as their UTF-8 original (%d originals; widths %s)" % (
        len(pairs) - failed, len(pairs), len({o for _, o in pairs}),
        ", ".join(str(w) for w in widths)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
