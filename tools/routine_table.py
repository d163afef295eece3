#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Keeps the table of output routines in docs/embedding.md made from the registry.

usage: routine_table.py [--write] [SOURCE_ROOT]   (default: the folder above this script)

The registry is the list SO_ROUTINES in source/core/common/so_routines.h: one row a routine,
with its id, name and parameters. The documentation's table has one row a routine in the same
order: its id, its name and its type with the parameters before the two user values, all made
from the registry, then the text that describes it, which is the documentation's own. Without
--write the table is checked: exit status 1, with one line a fault, when a row is missing, is
not in the registry or differs from what the registry makes. --write rewrites the table from
the registry, keeping each routine's description (a routine without one gets "(to be
described)").
"""
import os
import re
import sys

HEADER = "| Id | Routine | Type (`so_routines.h`) and arguments |"
ROW = re.compile(r"^\s*R\((\w+), (\w+), (\w+), (\d+), (\d+), \((.*)\)\)\s*\\?\s*$")
UNDESCRIBED = "(to be described)"


def registry(root):
    path = os.path.join(root, "source", "core", "common", "so_routines.h")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start = text.index("#define SO_ROUTINES(R)")
    rows = []
    for line in text[start:].splitlines()[1:]:
        m = ROW.match(line)
        if not m:
            break
        _, name, _, number, _, params = m.groups()
        own = [p.strip() for p in params.split(",")][:-2]  # less the two user values
        rows.append((int(number), "SO" + name, own))
    return rows


def made_row(number, name, own, description):
    args = ", ".join(own + ["..."])
    return "| %d | `%s` | `%sFn(%s)`: %s |" % (number, name, name, args, description)


def table_span(lines):
    start = lines.index(HEADER)
    end = start + 2
    while end < len(lines) and lines[end].startswith("|"):
        end += 1
    return start + 2, end


def descriptions(rows):
    """The description of each routine named in the documentation's rows."""
    found = {}
    for row in rows:
        cells = row.split(" | ")
        if len(cells) < 3:
            continue
        rest = " | ".join(cells[2:])
        colon = rest.find("`: ")
        text = rest[colon + 3:] if colon >= 0 else ""
        text = text[:-2] if text.endswith(" |") else text
        for name in re.findall(r"`(SO\w+)`", cells[1]):
            found[name] = text
    return found


def main():
    args = [a for a in sys.argv[1:] if a != "--write"]
    write = "--write" in sys.argv[1:]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    doc = os.path.join(root, "docs", "embedding.md")
    with open(doc, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start, end = table_span(lines)
    known = descriptions(lines[start:end])
    routines = registry(root)
    made = [made_row(n, name, own, known.get(name, UNDESCRIBED)) for n, name, own in routines]
    if write:
        lines[start:end] = made
        with open(doc, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        print("routine_table: %d rows written" % len(made))
        return 0
    faults = []
    names = {name for _, name, _ in routines}
    for name in sorted(set(known) - names):
        faults.append("docs/embedding.md: %s is no routine of SO_ROUTINES" % name)
    for (n, name, _), row in zip(routines, made):
        if name not in known:
            faults.append("docs/embedding.md: no row for %s (%d)" % (name, n))
        elif UNDESCRIBED in row:
            faults.append("docs/embedding.md: %s is not described" % name)
    if not faults and lines[start:end] != made:
        for have, want in zip(lines[start:end] + [""] * len(made), made):
            if have != want:
                faults.append("docs/embedding.md: the row\n  %s\nis made from the registry as\n  %s"
                              % (have, want))
                break
    for fault in faults:
        print(fault)
    if faults:
        print("routine_table: the table differs from SO_ROUTINES (--write remakes it)")
        return 1
    print("routine_table: %d routines, as the registry has them" % len(made))
    return 0


if __name__ == "__main__":
    sys.exit(main())
