# SPDX-License-Identifier: MIT
"""The cluster example on a local cluster of two worker processes: its shards, read in name
order, are the JSON lines of `vshtml text --jsonl` for the same documents (with a vshtml that
has no --jsonl: those of vs_html.record), and a document that cannot be read is a line with its
error and makes the exit status 1."""

import importlib.util
import os
import subprocess
import sys

import pytest

import vs_html
from conftest import DOCUMENTS, ROOT, keywords, vshtml

EXAMPLE = ROOT / "examples" / "dask" / "convert_cluster.py"

pytestmark = pytest.mark.skipif(
    importlib.util.find_spec("dask") is None or importlib.util.find_spec("distributed") is None,
    reason="needs dask and distributed (python3-dask python3-distributed)")


def run_example(args, out):
    env = dict(os.environ)
    # The workers import the same vs_html as this test.
    package_root = os.path.dirname(os.path.dirname(vs_html.__file__))
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [package_root, env.get("PYTHONPATH")]))
    done = subprocess.run([sys.executable, str(EXAMPLE), "--workers", "2", "-o", str(out)] + args,
                          cwd=ROOT, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=300)
    shards = sorted(out.glob("part-*.jsonl"))
    assert not list(out.glob("*.tmp"))
    return done, b"".join(s.read_bytes() for s in shards), shards


def expected_lines(paths, options):
    if b"--jsonl" in vshtml("--help"):
        return vshtml("text", *options, "--jsonl", "-", *paths, check=False)
    return "".join(vs_html.json_line(vs_html.record(p, **keywords(options)))
                   for p in paths).encode()


def test_the_bundled_documents_on_two_workers(tmp_path, monkeypatch):
    monkeypatch.chdir(ROOT)
    paths = [os.path.relpath(d, ROOT) for d in DOCUMENTS]
    options = ["--links", "--base=http://x.test/a/"]
    done, lines, shards = run_example(paths + options + ["--parts", "5"], tmp_path / "out")
    assert done.returncode == 0, done.stderr.decode()
    assert b"%d documents on 2 workers in 5 shards" % len(paths) in done.stdout
    assert len(shards) == 5
    assert lines == expected_lines(paths, options)


def test_a_folder_and_a_failure(tmp_path, monkeypatch):
    monkeypatch.chdir(ROOT)
    listed = tmp_path / "paths.txt"
    listed.write_text("no/such/document.html\n")
    done, lines, _ = run_example(["examples", "--list", str(listed)], tmp_path / "out")
    assert done.returncode == 1
    assert b"failed: no/such/document.html" in done.stderr
    examples = sorted(os.path.join("examples", p.name) for p in (ROOT / "examples").glob("*.html"))
    assert lines == expected_lines(["no/such/document.html"] + examples, [])


def test_a_shard_that_fails_leaves_no_temporary_file(tmp_path, monkeypatch):
    monkeypatch.chdir(ROOT)
    done, lines, shards = run_example(["examples", "--charset", "nonsense"], tmp_path / "out")
    assert done.returncode != 0
    assert b"bad charset 'nonsense'" in done.stderr
    assert shards == []
