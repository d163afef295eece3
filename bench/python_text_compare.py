#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""vs_html.text beside `vshtml text` on a big page, and beside html2text, BeautifulSoup's
get_text and lxml.html's text_content on the same pages, in one run.

usage: PYTHONPATH=build/python python3 bench/python_text_compare.py [--vshtml PATH]
           [--big FILE] [--pages LIST] [--runs N] [--threads N]

1. The big page (default: the largest file of /work/corpus/big): `vshtml text FILE` (a process,
   output to /dev/null) and vs_html.text(FILE) run by turns, --runs times each (default 7);
   the medians and their ratio.
2. The pages of LIST (default /work/corpus/pages.list, one path a line): each page is read into
   memory once, then each converter converts it in turn, page after page, and its time is
   added up: vs_html.text (from the bytes), html2text.html2text (from the bytes decoded as
   UTF-8, errors replaced), BeautifulSoup(bytes, "lxml").get_text() and
   lxml.html.fromstring(bytes).text_content(). Word agreement with `w3m -dump` (run once a
   page, not timed): the words (runs of letters and digits, lower-cased) of each output and of
   w3m's as multisets, 2 |A and B| / (|A| + |B|), over all the pages together and as the
   median of the pages.
3. The same pages through vs_html.text on 1 thread and on --threads threads (default 8).
"""

import argparse
import collections
import glob
import os
import re
import statistics
import subprocess
import sys
import time
import warnings
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
WORD = re.compile(r"\w+")


def words(text):
    return collections.Counter(WORD.findall(text.lower()))


def agreement(a, b):
    total = sum(a.values()) + sum(b.values())
    return 1.0 if total == 0 else 2.0 * sum((a & b).values()) / total


def big_page(args, vs_html):
    path = args.big
    print("== the big page: %s (%.1f MB)" % (path, os.path.getsize(path) / 1e6))
    command, module = [], []
    for _ in range(args.runs):
        start = time.perf_counter()
        subprocess.run([args.vshtml, "text", "-o", os.devnull, path], check=True)
        command.append(time.perf_counter() - start)
        start = time.perf_counter()
        vs_html.text(path)
        module.append(time.perf_counter() - start)
    a, b = statistics.median(command), statistics.median(module)
    print("vshtml text      %8.3f s (median of %d)" % (a, args.runs))
    print("vs_html.text     %8.3f s (median of %d)   %+.1f %% against vshtml text"
          % (b, args.runs, 100.0 * (b - a) / a))
    same = vs_html.text(path).encode() == subprocess.run(
        [args.vshtml, "text", path], stdout=subprocess.PIPE, check=True).stdout
    print("same text: %s" % ("yes" if same else "NO"))


def converters(vs_html):
    found = [("vs_html.text", lambda data: vs_html.text(data))]
    try:
        import html2text
        found.append(("html2text", lambda data: html2text.html2text(
            data.decode("utf-8", "replace"))))
    except ImportError:
        print("(html2text not installed: python3-html2text)")
    try:
        from bs4 import BeautifulSoup
        found.append(("bs4 get_text (lxml)",
                      lambda data: BeautifulSoup(data, "lxml").get_text()))
    except ImportError:
        print("(BeautifulSoup not installed: python3-bs4)")
    try:
        import lxml.html
        found.append(("lxml text_content",
                      lambda data: lxml.html.fromstring(data).text_content() if data.strip()
                      else ""))
    except ImportError:
        print("(lxml not installed: python3-lxml)")
    return found


def pages(args, vs_html):
    with open(args.pages) as f:
        paths = [line.strip() for line in f if line.strip()]
    documents = []
    for path in paths:
        with open(path, "rb") as f:
            documents.append(f.read())
    size = sum(map(len, documents))
    print("\n== %d pages of %s (%.1f MB)" % (len(documents), args.pages, size / 1e6))
    reference = []
    for path in paths:
        done = subprocess.run(["w3m", "-dump", "-T", "text/html", path], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
        reference.append(words(done.stdout.decode("utf-8", "replace")))
    tools = converters(vs_html)
    seconds = {name: 0.0 for name, _ in tools}
    scores = {name: [] for name, _ in tools}
    totals = {name: collections.Counter() for name, _ in tools}
    failures = {name: 0 for name, _ in tools}
    for data, w3m in zip(documents, reference):
        for name, convert in tools:
            start = time.perf_counter()
            try:
                text = convert(data)
            except Exception:  # a converter that gives up on a page counts as no words
                text = ""
                failures[name] += 1
            seconds[name] += time.perf_counter() - start
            got = words(text)
            scores[name].append(agreement(got, w3m))
            totals[name] += got & w3m
    w3m_words = sum(sum(r.values()) for r in reference)
    print("%-22s %9s %8s %10s %16s %8s" % ("converter", "time (s)", "MB/s", "vs vs_html",
                                           "words like w3m", "median"))
    base = seconds["vs_html.text"]
    for name, _ in tools:
        print("%-22s %9.3f %8.1f %9.1fx %15.1f%% %7.1f%%%s" % (
            name, seconds[name], size / 1e6 / seconds[name], seconds[name] / base,
            100.0 * statistics.fmean(scores[name]), 100.0 * statistics.median(scores[name]),
            "  (%d pages failed)" % failures[name] if failures[name] else ""))
    print("(words like w3m: the mean over the pages of 2|A&B|/(|A|+|B|); w3m gave %d words)"
          % w3m_words)
    return documents


def threads(args, vs_html, documents):
    print("\n== the pages through vs_html.text on 1 and %d threads" % args.threads)
    results = {}
    for n in (1, args.threads):
        start = time.perf_counter()
        with ThreadPoolExecutor(max_workers=n) as pool:
            list(pool.map(vs_html.text, documents * 4))
        results[n] = time.perf_counter() - start
        print("%2d threads  %7.3f s" % (n, results[n]))
    print("speed-up %.1fx on %d threads (%d cores, load %.1f)" % (
        results[1] / results[args.threads], args.threads, os.cpu_count(), os.getloadavg()[0]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--vshtml", default=os.path.join(HERE, "..", "build", "vshtml"))
    parser.add_argument("--big", default=None)
    parser.add_argument("--pages", default="/work/corpus/pages.list")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--threads", type=int, default=8)
    args = parser.parse_args()
    if args.big is None:
        big = sorted(glob.glob("/work/corpus/big/*.html"), key=os.path.getsize)
        args.big = big[-1] if big else None
    warnings.simplefilter("ignore")  # BeautifulSoup's notes on the pages that look like XML
    import vs_html
    print("vs_html %s from %s; %d cores, load %.1f" % (
        vs_html.__version__, os.path.dirname(vs_html.__file__), os.cpu_count(),
        os.getloadavg()[0]))
    if args.big:
        big_page(args, vs_html)
    documents = pages(args, vs_html) if os.path.exists(args.pages) else []
    if documents:
        threads(args, vs_html, documents)


if __name__ == "__main__":
    sys.exit(main())
