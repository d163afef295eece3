#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Time and peak memory of `vshtml text`, `vshtml trace` and, when installed, `lynx -dump`
and `w3m -dump`, on the same documents, side by side.

usage: dump_compare.py [--vshtml PATH] [--runs N] [--generate MIB] FILE...

Every tool converts each file N times (default 3) with its output thrown away; the table shows
the fastest wall-clock time, the peak resident memory (the largest of the runs, measured by
GNU time, /usr/bin/time, or else from the kernel's rusage of the child) and, for the other tools, how many times as fast `vshtml text`
was. --generate MIB first writes a deterministic generated document of that size with
bench/gen_large.py (into the temporary folder, kept there for the next run) and adds it to
the files.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


TIME = "/usr/bin/time"


def measure(argv, runs):
    """The fastest wall time (s) and the largest peak RSS (KiB) of `runs` runs of argv.

    The peak comes from GNU time when it is installed: the rusage of a child forked from this
    script would count the script's own memory from before the exec."""
    best, peak = None, 0
    for _ in range(runs):
        with open(os.devnull, "wb") as sink, tempfile.NamedTemporaryFile("r") as report:
            wrapped = ([TIME, "-f", "%M", "-o", report.name] + argv) if os.access(TIME, os.X_OK) \
                else argv
            start = time.perf_counter()
            child = subprocess.Popen(wrapped, stdout=sink, stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(child.pid, 0)
            elapsed = time.perf_counter() - start
            if os.waitstatus_to_exitcode(status) != 0:
                return None, None
            rss = usage.ru_maxrss
            if wrapped is not argv:
                rss = int(report.read().split()[-1])
        best = elapsed if best is None else min(best, elapsed)
        peak = max(peak, rss)
    return best, peak


def generated(mib):
    path = os.path.join(tempfile.gettempdir(), "vshtml-generated-%smb.html" % mib)
    if not os.path.exists(path):
        print("generating %s ..." % path, file=sys.stderr)
        subprocess.run([sys.executable, os.path.join(HERE, "gen_large.py"), str(mib), "-o",
                        path + ".part"], check=True)
        os.replace(path + ".part", path)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("files", nargs="*")
    parser.add_argument("--vshtml", default=os.path.join(HERE, "..", "build", "vshtml"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--generate", metavar="MIB", type=float)
    args = parser.parse_args()
    files = list(args.files)
    if args.generate:
        mib = args.generate
        files.insert(0, generated(int(mib) if mib == int(mib) else mib))
    if not files:
        parser.error("no files (give some, or --generate MIB)")
    if not os.access(args.vshtml, os.X_OK):
        sys.exit("dump_compare.py: %s is not built" % args.vshtml)

    tools = [("vshtml text", [args.vshtml, "text"]), ("vshtml trace", [args.vshtml, "trace"])]
    for name, argv in (("lynx -dump", ["lynx", "-dump", "-force_html"]),
                       ("w3m -dump", ["w3m", "-dump", "-T", "text/html"])):
        if shutil.which(argv[0]):
            tools.append((name, argv))
        else:
            print("(%s is not installed: left out)" % argv[0], file=sys.stderr)

    print("%-42s %-13s %9s %11s %9s" % ("file", "tool", "time (s)", "peak (MiB)", "text is"))
    for path in files:
        label = os.path.basename(path)
        label += " (%.1f MB)" % (os.path.getsize(path) / 1e6)
        text_time = None
        for name, argv in tools:
            seconds, peak = measure(argv + [path], args.runs)
            if seconds is None:
                print("%-42s %-13s %9s" % (label, name, "failed"))
                continue
            if name == "vshtml text":
                text_time = seconds
            ratio = ""
            if text_time and name not in ("vshtml text", "vshtml trace"):
                ratio = "%.1fx" % (seconds / text_time)
            print("%-42s %-13s %9.3f %11.1f %9s" % (label, name, seconds, peak / 1024, ratio))
            label = ""


if __name__ == "__main__":
    main()
