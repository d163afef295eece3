#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Converts HTML documents on a cluster: a dask.bag of paths on a distributed cluster, each
worker converting its share with the vs_html package, written as JSON Lines shards.

    python3 convert_cluster.py -o OUT [options] PATH...

Each PATH is a document or a folder (its .html, .htm and .xhtml files, recursively, in name
order); --list FILE adds the paths of FILE, one a line. The documents are split into
parts in the order given; part N becomes OUT/part-NNNNN.jsonl, one JSON object per
document (path, charset, title, text, links, error: as vshtml text --jsonl writes them), so
the shards read in name order give the documents in input order. A shard is written to a
temporary name and renamed when it is complete. A document that fails is a line with its
error, and the run goes on; the exit status is 1 when any failed.

Without --scheduler the documents convert on a LocalCluster of worker processes on this
machine (--workers, default: the cores); with --scheduler HOST:PORT on the cluster whose
scheduler listens there, whose workers must see the same paths (a shared file system) and have
vs_html installed. docs/python.md says how to start one.
"""

import argparse
import os
import sys
import time

SUFFIXES = (".html", ".htm", ".xhtml")


def find_documents(paths, lists):
    found = []
    for name in lists:
        with open(name, "rb") as f:
            found += [os.fsdecode(line.rstrip(b"\r\n")) for line in f if line.strip()]
    for path in paths:
        if os.path.isdir(path):
            tree = []
            for folder, dirs, files in os.walk(path):
                dirs.sort()
                tree += [os.path.join(folder, f) for f in files if f.lower().endswith(SUFFIXES)]
            found += sorted(tree)
        else:
            found.append(path)
    return found


def split(documents, count):
    """The documents in count parts (fewer for fewer documents) of consecutive paths, numbered."""
    count = max(1, min(count, len(documents)))
    size, extra = divmod(len(documents), count)
    parts, at = [], 0
    for number in range(count):
        end = at + size + (1 if number < extra else 0)
        parts.append((number, documents[at:end]))
        at = end
    return parts


def write_shard(part, out_dir, options):
    """Converts one part's documents and writes its shard; a summary of it comes back."""
    import vs_html  # on the worker

    number, paths = part
    shard = os.path.join(out_dir, "part-%05d.jsonl" % number)
    temporary = "%s.%d.tmp" % (shard, os.getpid())
    failed = []
    size = 0
    try:
        with open(temporary, "w", encoding="utf-8", newline="") as out:
            for path in paths:
                record = vs_html.record(path, **options)
                if record["error"] is not None:
                    failed.append((path, record["error"]))
                out.write(vs_html.json_line(record))
                size += len(record["text"])
            out.flush()
            os.fsync(out.fileno())
        os.replace(temporary, shard)
    except BaseException:
        # A shard that could not be made whole leaves no half file.
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise
    return {"shard": shard, "documents": len(paths), "failed": failed, "characters": size}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("paths", nargs="*", metavar="PATH", help="a document or a folder")
    parser.add_argument("--list", action="append", default=[], metavar="FILE",
                        help="a file of paths, one a line")
    parser.add_argument("-o", "--output", required=True, metavar="OUT",
                        help="the folder of the shards (made when missing)")
    parser.add_argument("--scheduler", metavar="HOST:PORT",
                        help="the scheduler of a running cluster (default: a local cluster)")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1,
                        help="worker processes of the local cluster (default: the cores)")
    parser.add_argument("--parts", type=int, default=0,
                        help="parts, so shards (default: 4 a worker, at most one a document)")
    parser.add_argument("--width", type=int, default=80, help="columns of a line (default 80)")
    parser.add_argument("--borders", default="auto", choices=("auto", "always", "never"))
    parser.add_argument("--links", action="store_true", help="number the links in the text")
    parser.add_argument("--base", metavar="URL", help="resolve relative link targets against URL")
    parser.add_argument("--charset", help="the character set of documents that do not say")
    args = parser.parse_args(argv)

    documents = find_documents(args.paths, args.list)
    if not documents:
        parser.error("no documents")
    os.makedirs(args.output, exist_ok=True)
    out_dir = os.path.abspath(args.output)
    options = {"width": args.width, "borders": args.borders, "links": args.links,
               "base": args.base, "charset": args.charset}

    import dask.bag as db
    from distributed import Client, LocalCluster

    started = time.monotonic()
    if args.scheduler:
        cluster = None
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    try:
        workers = len(client.scheduler_info()["workers"]) or 1
        count = args.parts or 4 * workers
        parts = split(documents, count)
        bag = db.from_sequence(parts, npartitions=len(parts))
        summaries = bag.map(write_shard, out_dir, options).compute()
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    seconds = time.monotonic() - started

    failed = [f for s in summaries for f in s["failed"]]
    for path, error in failed:
        print("failed: %s: %s" % (path, error), file=sys.stderr)
    print("%d documents on %d workers in %d shards, %.1f s; %d failed" % (
        sum(s["documents"] for s in summaries), workers, len(summaries), seconds, len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
