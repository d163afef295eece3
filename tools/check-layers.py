#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the include graph of the HTML filter against its layers.

usage: check-layers.py [SOURCE_ROOT]   (default: the folder above this script)
       check-layers.py --self-test     (the check finds an upward include and a circle)

The filter's files sit in folders by layer (docs/architecture.md). A file may include headers of
its own layer and of the layers below it; the shared C headers (source/core/common) and the
instance block (html_proc.h) may be included from anywhere. The instance block is read like any
other file: since every layer includes it, it counts as lying below them all and may include
nothing of the filter but another foundation header. Every file of the filter is read, whatever
its extension. Within the filter the files of a module
(x.h and x.cpp) count as one node, and the modules' includes must not form a circle.

One include points up on purpose: a table caption is converted in place while its table's begin
tag is being handled, so the caption sender calls the markup dispatcher. That edge is listed in
ALLOWED_UP below; it is left out of the circle search.

Exit status 0 when the graph is in order, 1 with one line per fault otherwise.
"""
import os
import re
import sys

# Lowest first. "" is the filter's top folder (instance block, entry points, read loop, markup
# dispatcher).
LAYERS = ["base", "data", "input", "lexing", "styles", "tables", "elements", ""]

# Headers every file may include: the instance block.
FOUNDATION = {"html_proc.h"}

# (including file, included header): the caption's re-entry into the dispatcher.
ALLOWED_UP = {("tables/captions.cpp", "markup.h")}

INCLUDE = re.compile(r'^\s*#\s*include\s+(["<])([^">]+)[">]', re.M)


def layer_of(path):
    if path in FOUNDATION:
        return -1  # below every layer: everything includes it
    folder = os.path.dirname(path)
    return LAYERS.index(folder) if folder in LAYERS else None


def module_of(path):
    return os.path.splitext(path)[0]


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults, count = check(root)
    for line in faults:
        print(line)
    if faults:
        print(f"check-layers: {len(faults)} fault(s)")
        return 1
    print(f"check-layers: {count} files in order")
    return 0


def self_test():
    """A tree with upward includes (one from the instance block), one circle and one include
    without its folder."""
    import tempfile

    files = {
        "html_proc.h": '#include "so_routines.h"\n#include "tables/x.h"\n',  # up, from below all
        "tables/x.h": "",
        "base/a.h": '#include "html_proc.h"\n',
        "base/a.cpp": '#include "base/a.h"\n#include "styles/s.h"\n',  # up
        "styles/s.h": '#include "html_proc.h"\n#include <cstdint>\n',
        "styles/u.h": '#include <elements/e.h>\n',  # up, in angle brackets
        "elements/e.h": "",
        "styles/s.cpp": '#include "styles/t.h"\n',
        "styles/t.h": "",
        "styles/t.cpp": '#include "styles/s.h"\n#include "t.h"\n',  # circle, no folder
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, "source", "filters", "html", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        common = os.path.join(root, "source", "core", "common")
        os.makedirs(common)
        open(os.path.join(common, "so_routines.h"), "w").close()
        faults, _ = check(root)
    expected = [
        "html_proc.h: includes tables/x.h of the higher layer tables",
        "base/a.cpp: includes styles/s.h of the higher layer styles",
        "styles/u.h: includes elements/e.h of the higher layer elements",
        "styles/t.cpp: includes \"t.h\"",
        "modules include each other in a circle: styles/s, styles/t",
    ]
    missing = [e for e in expected if not any(f.startswith(e) for f in faults)]
    for e in missing:
        print("self-test: not reported: " + e)
    if len(faults) != len(expected):
        print("self-test: reported " + "; ".join(faults))
    ok = not missing and len(faults) == len(expected)
    print("check-layers self-test: " + ("passed" if ok else "FAILED"))
    return 0 if ok else 1


def check(root):
    filter_dir = os.path.join(root, "source", "filters", "html")
    common_dir = os.path.join(root, "source", "core", "common")
    common = set(os.listdir(common_dir)) if os.path.isdir(common_dir) else set()

    files = []
    for dirpath, _, names in os.walk(filter_dir):
        for name in names:
            files.append(os.path.relpath(os.path.join(dirpath, name), filter_dir))
    files.sort()
    known = set(files)

    faults = []
    graph = {}
    for path in files:
        if layer_of(path) is None:
            faults.append(f"{path}: lies in no layer folder ({', '.join(l or '(top)' for l in LAYERS)})")
            continue
        with open(os.path.join(filter_dir, path), encoding="utf-8") as f:
            text = f.read()
        for delimiter, target in INCLUDE.findall(text):
            if target in known:
                pass
            elif target in common or delimiter == "<":
                continue  # a shared header, or a standard or system one
            else:
                faults.append(f"{path}: includes \"{target}\", which is neither a filter file "
                              "(folder-prefixed) nor a shared header")
                continue
            if target in FOUNDATION and path not in FOUNDATION:
                continue
            up = layer_of(target) > layer_of(path)
            if (path, target) in ALLOWED_UP:
                continue
            if up:
                faults.append(f"{path}: includes {target} of the higher layer "
                              f"{os.path.dirname(target) or '(top)'}")
            a, b = module_of(path), module_of(target)
            if a != b and not target.endswith(".inc"):
                graph.setdefault(a, set()).add(b)

    # Circles among modules (Tarjan's strongly connected components).
    index = {}
    low = {}
    stack = []
    on_stack = set()
    counter = [0]
    circles = []

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                circles.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    for comp in circles:
        faults.append("modules include each other in a circle: " + ", ".join(comp))
    return faults, len(files)


if __name__ == "__main__":
    sys.exit(main())
