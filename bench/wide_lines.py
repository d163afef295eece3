#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Counts the lines of `vshtml text` wider than --width over groups of documents.

usage: wide_lines.py [--vshtml PATH] [--width N] [--jobs N] [--show N] GROUP...

A GROUP is a folder of .html files or @LIST (one file a line, relative to the list's folder);
a folder holding *.list files, such as the corpus, stands for one group per list. A line wider
than the width is allowed in two cases: it belongs to a table some of whose words cannot fit
(a table line, between the table's top and bottom, where a word of the table is wider than its
share; here: a bordered table as a whole is wider than the width), or it is a line of
pre-formatted text without a blank where it could be cut. A table without borders cannot be
told from the text: the wider lines of a block (between empty lines) of which a wider line has a
gap of two blanks or more between words (columns side by side, or aligned pre-formatted text)
are counted apart. Prints per group the documents, the lines, the
lines wider than the width, how many of them are allowed, how many have such gaps and how many
are neither; --show N prints the first N of those. Exit status 0 when every wider line is
allowed or has gaps.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_VSHTML = os.path.join(HERE, "..", "build", "vshtml")
# A table's border line: lines and corners, with gaps where columns have none or tables stand
# side by side in a cell.
GAP = re.compile(r"\S {2,}\S")
BORDER = re.compile(r"^\s*\+[-+ |]*[-+|]\s*$")


def width_of(line):
    w = 0
    for c in line:
        cat = unicodedata.category(c)
        if cat in ("Mn", "Me", "Cf") and c != "\u00ad":
            continue
        w += 2 if unicodedata.east_asian_width(c) in ("W", "F") else 1
    return w


def groups(args):
    out = []
    for g in args:
        if g.startswith("@"):
            base = os.path.dirname(g[1:])
            with open(g[1:], encoding="utf-8") as f:
                files = [os.path.join(base, l.strip()) for l in f if l.strip()]
            out.append((os.path.basename(g[1:]), files))
        elif os.path.isdir(g) and any(n.endswith(".list") for n in os.listdir(g)):
            for n in sorted(os.listdir(g)):
                if n.endswith(".list") and n != "all.list":
                    out += groups(["@" + os.path.join(g, n)])
        elif os.path.isdir(g):
            out.append((os.path.basename(os.path.normpath(g)),
                        sorted(os.path.join(g, n) for n in os.listdir(g) if n.endswith(".html"))))
        else:
            out.append((os.path.basename(g), [g]))
    return out


def classify(text, width):
    """(lines, wide, allowed, gapped, [other lines]) of one output."""
    lines = text.split("\n")
    wide = allowed = gapped = 0
    bad = []
    # The bordered tables: runs of lines between two border lines; one wider than the width
    # runs past it because its words do not fit.
    in_table = [False] * len(lines)
    i = 0
    while i < len(lines):
        if BORDER.match(lines[i]):
            j = i + 1
            while j < len(lines) and lines[j].strip() and (lines[j].lstrip()[:1] in "|+" or
                                                             BORDER.match(lines[j])):
                j += 1
            if width_of(lines[i]) > width:
                for k in range(i, j):
                    in_table[k] = True
            i = j
        else:
            i += 1
    # Blocks of lines between empty lines: a block with a wider line that has gaps is taken
    # as a table without borders, all of whose wider lines have gaps.
    gap_block = [False] * len(lines)
    start = 0
    for n in range(len(lines) + 1):
        if n == len(lines) or not lines[n].strip():
            if any(width_of(l) > width and GAP.search(l.strip()) for l in lines[start:n]):
                for k in range(start, n):
                    gap_block[k] = True
            start = n + 1
    for n, line in enumerate(lines):
        w = width_of(line)
        if w <= width:
            continue
        wide += 1
        if in_table[n]:
            allowed += 1
        elif " " not in line.strip():
            allowed += 1  # nothing to cut at: a long word or a pre-formatted line without blanks
        elif gap_block[n]:
            gapped += 1
        else:
            bad.append(line)
    return len(lines), wide, allowed, gapped, bad


def run(vshtml, path, width):
    out = subprocess.run([vshtml, "text", "--width", str(width), path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    return classify(out.stdout.decode("utf-8", errors="replace"), width)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--vshtml", default=DEFAULT_VSHTML)
    parser.add_argument("--width", type=int, default=80)
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    parser.add_argument("--show", type=int, default=0)
    parser.add_argument("groups", nargs="+")
    args = parser.parse_args()
    status = 0
    print("--width %d; allowed: lines of a table that runs past the width, lines without a blank"
          % args.width)
    print("%-14s %6s %9s %7s %8s %8s %8s" % ("group", "docs", "lines", "wider", "allowed", "gaps",
                                             "other"))
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, files in groups(args.groups):
            results = list(pool.map(lambda f: (f, run(args.vshtml, f, args.width)), files))
            lines = sum(r[0] for _, r in results)
            wide = sum(r[1] for _, r in results)
            allowed = sum(r[2] for _, r in results)
            gapped = sum(r[3] for _, r in results)
            other = [(f, l) for f, r in results for l in r[4]]
            print("%-14s %6d %9d %7d %8d %8d %8d" % (name, len(files), lines, wide, allowed,
                                                     gapped, len(other)))
            for f, l in other[:args.show]:
                print("  %s: %s" % (os.path.basename(f), l))
            if other:
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
