#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How a batch scales with its workers: `vshtml text -j N -O DIR` over a list of documents
(the corpus pages by default) for N from 1 to the cores, the values of N interleaved round
after round so that a change of the machine's load falls on all of them alike. Prints, per N,
the best and median time, documents and megabytes per second, the speed-up over one worker and
its share of N (the goal: at least 0.7 x N), with the core count, the load average before and
after, and the cores that other processes kept busy while the batches ran (from /proc/stat, less
the batches' own processor time): a speed-up short of the goal while others took cores says
little about the batch.

    bench/batch_scaling.py [--build DIR] [--list FILE] [--rounds R] [--jobs 1,2,4,...]
                           [--copies K]

--copies K converts K copies of the list in one batch (links in K folders), so that the
start of the program and of its workers weighs less against the work.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time


def busy_ticks():
    """The clock ticks all processors have spent on work since boot, or None."""
    try:
        with open("/proc/stat") as f:
            fields = f.readline().split()
    except OSError:
        return None
    # user nice system idle iowait irq softirq steal
    values = [int(v) for v in fields[1:9]]
    return sum(values) - values[3] - values[4]


def run_batch(argv, errors):
    """Runs one batch; its time, its processor time (its workers' included) and exit status."""
    with open(os.devnull, "wb") as null, open(errors, "wb") as err:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                                           (os.POSIX_SPAWN_DUP2, err.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    return elapsed, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--list", default="/work/corpus/pages.list",
                        help="a file of document paths, one a line")
    parser.add_argument("--rounds", type=int, default=10, help="runs of each N (default 10)")
    parser.add_argument("--jobs", help="the values of N, as 1,2,4 (default: 1 to the cores)")
    parser.add_argument("--copies", type=int, default=1,
                        help="copies of the list in one batch (default 1)")
    args = parser.parse_args()

    vshtml = os.path.join(args.build, "vshtml")
    if not os.access(vshtml, os.X_OK):
        sys.exit(f"batch_scaling.py: {vshtml} not built")
    with open(args.list) as f:
        paths = [line.strip() for line in f if line.strip()]
    size = sum(os.path.getsize(p) for p in paths)
    cores = len(os.sched_getaffinity(0))
    jobs = [int(n) for n in args.jobs.split(",")] if args.jobs else list(range(1, cores + 1))

    load_before = os.getloadavg()
    times = {n: [] for n in jobs}
    cpu = {n: [] for n in jobs}  # processor seconds of the whole batch, all its processes
    work = tempfile.mkdtemp(prefix="vshtml-batch-bench-")
    inputs = paths
    if args.copies > 1:
        tree = os.path.join(work, "copies")
        for k in range(args.copies):
            os.makedirs(os.path.join(tree, str(k)))
            for i, p in enumerate(paths):
                os.symlink(os.path.abspath(p),
                           os.path.join(tree, str(k), f"{i:05d}-{os.path.basename(p)}"))
        inputs = [tree]
    count = len(paths) * args.copies
    size *= args.copies
    tick = os.sysconf("SC_CLK_TCK")
    others = 0.0  # processor seconds others spent while the batches ran
    running = 0.0  # seconds the batches ran
    errors = os.path.join(work, "errors")
    try:
        for round_ in range(args.rounds):
            # Interleaved, and in a turning order, so that no N always runs first.
            order = jobs[round_ % len(jobs):] + jobs[:round_ % len(jobs)]
            for n in order:
                out = os.path.join(work, "out")
                shutil.rmtree(out, ignore_errors=True)
                ticks = busy_ticks()
                elapsed, used, code = run_batch(
                    [os.path.abspath(vshtml), "text", "-j", str(n), "-O", out] + inputs, errors)
                if code != 0:
                    with open(errors, errors="replace") as f:
                        sys.exit(f"batch_scaling.py: -j {n} failed:\n{f.read()}")
                times[n].append(elapsed)
                cpu[n].append(used)
                if ticks is not None:
                    others += (busy_ticks() - ticks) / tick - used
                    running += elapsed
    finally:
        shutil.rmtree(work, ignore_errors=True)
    load_after = os.getloadavg()

    print(f"{count} documents, {size / 1e6:.1f} MB, from {args.list}"
          + (f" ({args.copies} copies)" if args.copies > 1 else ""))
    print(f"cores: {cores}; load average before {load_before[0]:.2f} {load_before[1]:.2f} "
          f"{load_before[2]:.2f}, after {load_after[0]:.2f} {load_after[1]:.2f} "
          f"{load_after[2]:.2f}; {args.rounds} rounds, best of each"
          + (f"; other processes kept {max(others, 0) / running:.1f} cores busy meanwhile"
             if running > 0 else ""))
    print(f"{'N':>3} {'best s':>8} {'median s':>9} {'docs/s':>8} {'MB/s':>7} {'speed-up':>9} "
          f"{'/ N':>6} {'CPU s':>7} {'CPU / N=1':>10}")
    base = min(times[jobs[0]]) * jobs[0] if jobs[0] == 1 else None
    base_cpu = min(cpu[jobs[0]]) if jobs[0] == 1 else None
    short = []
    for n in jobs:
        best = min(times[n])
        speedup = base / best if base else float("nan")
        share = speedup / n if base else float("nan")
        if base and share < 0.7:
            short.append(n)
        print(f"{n:>3} {best:>8.3f} {statistics.median(times[n]):>9.3f} "
              f"{count / best:>8.0f} {size / 1e6 / best:>7.1f} {speedup:>9.2f} {share:>6.2f} "
              f"{min(cpu[n]):>7.3f} {min(cpu[n]) / base_cpu if base_cpu else float('nan'):>10.2f}")
    if short:
        print("below 0.7 x N at N = " + ", ".join(map(str, short)))
    print("CPU s: processor time of the whole batch (the least of the rounds); CPU / N=1 above 1 "
          "is what the workers cost beside the conversions. On a loaded machine the speed-up is "
          "bounded by the cores left free, not by the batch.")


if __name__ == "__main__":
    main()
