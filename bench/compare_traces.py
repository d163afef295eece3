#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compares the traces of two builds of vshtml, byte for byte, over every document at hand.

usage: compare_traces.py --before PATH --after PATH [--work DIR] [--corpus DIR] [--jobs N]
                         [--diff N] [--elements NAME,...] [--text]

The documents: every case document (tests/cases/**/*.html|htm and examples/*.html, with the
options of its .args file for the trace), the generated benchmark set (gen_bench_set.py, scale
1, written into DIR) and the real pages listed in the corpus's *.list files (default
/work/corpus; missing lists are skipped). Each is converted by both binaries with
`vshtml trace`, whole and with --stop-at-breaks. Prints the count of traces compared and of
those that differ, and names every document whose traces differ (with the first differing line
of the first N of them, default 10). With --elements, a document that holds a begin or end
tag of one of the elements named is expected to differ: its difference is listed with the
elements it holds, and only the other differences count. With --text, the text form is
compared instead (`vshtml text`, with the options of the .args files for the text), each
document with every option set of TEXT_OPTIONS (the borders, the links, narrow and wide lines),
whole and with --stop-at-breaks. Exit status 0 when every output that counts is the same, 1
otherwise.
"""
import argparse
import concurrent.futures
import glob
import hashlib
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_bench_set  # noqa: E402


# The option sets of `vshtml text` that --text compares each document with.
TEXT_OPTIONS = [[], ["--borders", "always"], ["--borders", "never"], ["--links"],
                ["--width", "40"], ["--width", "132"]]


def case_documents(form="trace"):
    docs = []
    for pattern in ("tests/cases/**/*.html", "tests/cases/**/*.htm", "examples/*.html"):
        for path in glob.glob(os.path.join(ROOT, pattern), recursive=True):
            stem = os.path.splitext(path)[0]
            if path.startswith(os.path.join(ROOT, "examples")):
                stem = os.path.join(ROOT, "tests", "cases", "examples",
                                    os.path.basename(stem))
            docs.append(("case", path, trace_options(stem + ".args", form)))
    return sorted(docs)


def trace_options(args_file, form="trace"):
    """The options of a case's .args file that apply to `vshtml trace` (or the form named)."""
    options = []
    if not os.path.exists(args_file):
        return options
    with open(args_file, encoding="utf-8") as f:
        for line in f:
            scope = "all"
            colon = line.find(":")
            blank = min([i for i in (line.find(" "), line.find("\t"), line.find("-")) if i >= 0]
                        or [len(line)])
            if colon >= 0 and blank > colon:
                scope, line = line[:colon], line[colon + 1:]
            if scope in ("all", form):
                options += line.split()
    return options


def bench_documents(work):
    docs = []
    for rel, data in gen_bench_set.build(1.0):
        path = os.path.join(work, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        docs.append(("bench", path, []))
    return docs


def corpus_documents(corpus):
    seen = set()
    docs = []
    for listing in sorted(glob.glob(os.path.join(corpus, "*.list"))):
        with open(listing, encoding="utf-8") as f:
            for line in f:
                path = line.strip()
                if path and path not in seen and os.path.isfile(path):
                    seen.add(path)
                    docs.append(("corpus", path, []))
    return docs


def trace(vshtml, path, options, stop, form="trace"):
    args = [vshtml, form] + (["--stop-at-breaks"] if stop else []) + options + [path]
    run = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return run.returncode, run.stdout


def first_difference(a, b):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i, (x, y) in enumerate(zip(la, lb)):
        if x != y:
            return "line %d: %r / %r" % (i + 1, x.decode(errors="replace"),
                                         y.decode(errors="replace"))
    return "lengths %d / %d lines" % (len(la), len(lb))


def compare(job, before, after, form):
    kind, path, options, stop = job
    b = trace(before, path, options, stop, form)
    a = trace(after, path, options, stop, form)
    if b == a:
        return job, None
    if b[0] != a[0]:
        return job, "exit %d / %d" % (b[0], a[0])
    return job, first_difference(b[1], a[1])


def elements_held(path, names):
    """The names of the elements whose tags the document holds (in its bytes, any case; UTF-16
    documents are read as such)."""
    if not names:
        return []
    with open(path, "rb") as f:
        data = f.read()
    texts = [data]
    if b"\x00" in data[:4096]:
        for codec in ("utf-16-le", "utf-16-be"):
            texts.append(data.decode(codec, errors="ignore").encode("utf-8", errors="ignore"))
    held = []
    for name in names:
        tag = re.compile(rb"</?" + re.escape(name.encode()) + rb"[\s/>]", re.I)
        if any(tag.search(t) for t in texts):
            held.append(name)
    return held


def main():
    ap = argparse.ArgumentParser(description="Compare the traces of two builds.")
    ap.add_argument("--before", required=True)
    ap.add_argument("--after", required=True)
    ap.add_argument("--work", default=None)
    ap.add_argument("--corpus", default="/work/corpus")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--diff", type=int, default=10)
    ap.add_argument("--elements", default="")
    ap.add_argument("--text", action="store_true")
    a = ap.parse_args()
    form = "text" if a.text else "trace"
    names = [n for n in a.elements.split(",") if n]

    with tempfile.TemporaryDirectory() as tmp:
        work = a.work or tmp
        docs = case_documents(form) + bench_documents(work) + corpus_documents(a.corpus)
        extras = TEXT_OPTIONS if a.text else [[]]
        jobs = [(kind, path, options + extra, stop) for kind, path, options in docs
                for extra in extras for stop in (False, True)]
        counts = {}
        differing = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            for job, difference in pool.map(lambda j: compare(j, a.before, a.after, form), jobs):
                kind = job[0]
                total, changed = counts.get(kind, (0, 0))
                counts[kind] = (total + 1, changed + (difference is not None))
                if difference is not None:
                    differing.append((job, difference))

        # Still within the folder of the generated set, whose documents are read again here.
        for kind in ("case", "bench", "corpus"):
            total, changed = counts.get(kind, (0, 0))
            print("%-6s %5d %s compared, %d differ" % (kind, total, form + "s", changed))
        unexpected = 0
        for n, ((_, path, options, stop), difference) in enumerate(differing):
            what = os.path.relpath(path, ROOT) if path.startswith(ROOT) else path
            held = elements_held(path, names)
            line = "differs: %s%s%s" % (what, " " + " ".join(options) if a.text and options else "",
                                        " (stops)" if stop else "")
            if held:
                line += " [holds %s]" % " ".join(held)
            else:
                unexpected += 1
                line += " [UNEXPECTED]"
            if n < a.diff:
                line += ": " + difference
            print(line)
        if names:
            print("%d differences, %d of them in documents without the elements named"
                  % (len(differing), unexpected))
        return 1 if unexpected else 0


if __name__ == "__main__":
    sys.exit(main())
