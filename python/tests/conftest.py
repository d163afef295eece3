# SPDX-License-Identifier: MIT
"""What the package's tests share: the source tree, the built vshtml, the bundled documents."""

import os
import pathlib
import shlex
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


def vshtml_path():
    path = os.environ.get("VSHTML")
    if path:
        return path
    for candidate in (ROOT / "build" / "vshtml",):
        if candidate.exists():
            return str(candidate)
    pytest.skip("set VSHTML to the built vshtml")


def vshtml(*args, check=True):
    """Runs vshtml; its standard output as bytes."""
    done = subprocess.run([vshtml_path(), *map(str, args)], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    if check and done.returncode != 0:
        raise AssertionError("vshtml %s: %s" % (" ".join(map(str, args)), done.stderr.decode()))
    return done.stdout


def documents():
    """The bundled documents: the examples and every test case."""
    found = sorted((ROOT / "examples").glob("*.html"))
    for pattern in ("*.html", "*.htm"):
        found += sorted((ROOT / "tests" / "cases").rglob(pattern))
    return found


def case_options(document):
    """The options a case's .args file gives its text and its trace, as vshtml arguments."""
    args = document.with_suffix(".args")
    text, trace = [], []
    if args.exists():
        for line in args.read_text().splitlines():
            form, _, rest = line.partition(":") if ":" in line else ("all", "", line)
            words = shlex.split(rest)
            if form.strip() in ("text", "all"):
                text += words
            if form.strip() in ("trace", "all"):
                trace += words
    return text, trace


def keywords(args):
    """vshtml options as the keywords of vs_html.text and vs_html.calls."""
    out = {}
    words = list(args)
    while words:
        word = words.pop(0)
        name, eq, value = word[2:].partition("=")
        if name in ("properties", "links"):
            out[name] = True
        elif name == "stop-at-breaks":
            out["stop_at_breaks"] = True
        else:
            value = value if eq else words.pop(0)
            out[name] = int(value) if name in ("width", "format") else value
    return out


DOCUMENTS = documents()


def doc_id(path):
    return str(path.relative_to(ROOT))
