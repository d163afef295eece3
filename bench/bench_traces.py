#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that the traces of the generated benchmark set are unchanged.

usage: bench_traces.py --vshtml PATH --work DIR [--expected FILE] [--update]

Writes the generated set (gen_bench_set.py, scale 1) into DIR, converts every document with
`vshtml trace`, whole and with --stop-at-breaks, and compares the SHA-256 of each trace with
the one kept in FILE (default tests/cases/bench/traces.sha256). The documents' own hashes are
kept there too, so that a changed generator is told apart from a changed trace. --update
(or VSHTML_UPDATE=1 in the environment) rewrites FILE instead; read the diff before keeping it.
Exit status 0 when everything matches, 1 otherwise.
"""
import argparse
import concurrent.futures
import hashlib
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_bench_set  # noqa: E402

DEFAULT_EXPECTED = os.path.join(HERE, "..", "tests", "cases", "bench", "traces.sha256")


def sha(data):
    return hashlib.sha256(data).hexdigest()


def trace(vshtml, path, stop):
    args = [vshtml, "trace"] + (["--stop-at-breaks"] if stop else []) + [path]
    run = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if run.returncode != 0:
        return "exit %d: %s" % (run.returncode, run.stderr.decode(errors="replace").strip())
    return sha(run.stdout)


def main():
    ap = argparse.ArgumentParser(description="Compare the traces of the generated set.")
    ap.add_argument("--vshtml", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--expected", default=DEFAULT_EXPECTED)
    ap.add_argument("--update", action="store_true")
    a = ap.parse_args()
    update = a.update or os.environ.get("VSHTML_UPDATE") == "1"

    jobs = []
    got = {}
    for rel, data in gen_bench_set.build(1.0):
        path = os.path.join(a.work, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        got[rel] = sha(data)
        jobs.append((rel + ".trace", path, False))
        jobs.append((rel + ".stop.trace", path, True))
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for key, digest in zip([j[0] for j in jobs],
                               pool.map(lambda j: trace(a.vshtml, j[1], j[2]), jobs)):
            got[key] = digest

    if update:
        os.makedirs(os.path.dirname(a.expected), exist_ok=True)
        with open(a.expected, "w") as f:
            f.write("".join("%s  %s\n" % (got[k], k) for k in sorted(got)))
        print("wrote %d hashes to %s" % (len(got), a.expected))
        return 0

    expected = {}
    with open(a.expected) as f:
        for line in f:
            digest, _, key = line.rstrip("\n").partition("  ")
            expected[key] = digest
    bad = 0
    for key in sorted(set(expected) | set(got)):
        if expected.get(key) != got.get(key):
            bad += 1
            what = "document" if not key.endswith(".trace") else "trace"
            print("%s differs: %s (expected %s, got %s)" % (what, key, expected.get(key),
                                                            got.get(key)))
    print("%d of %d hashes match" % (len(got) - bad, len(got)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
