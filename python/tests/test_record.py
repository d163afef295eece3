# SPDX-License-Identifier: MIT
"""Records for pipelines: the JSON line of each bundled document is the one `vshtml text
--jsonl` writes, a record's dict and its line agree, failures are records with their error,
and a path that is not UTF-8 comes back from the line."""

import json
import os

import pytest

import vs_html
from conftest import DOCUMENTS, ROOT, doc_id, keywords, vshtml
from vs_html import _native


def vshtml_writes_records():
    return b"--jsonl" in vshtml("--help")


def relative(path):
    return os.path.relpath(path, ROOT)


@pytest.mark.skipif(not vshtml_writes_records(), reason="this vshtml has no --jsonl")
@pytest.mark.parametrize("options", [[], ["--links"], ["--links", "--base=http://x.test/a/"]])
def test_the_lines_equal_vshtml_jsonl(options, monkeypatch):
    monkeypatch.chdir(ROOT)
    paths = [relative(d) for d in DOCUMENTS] + ["no/such/document.html"]
    expected = vshtml("text", *options, "--jsonl", "-", *paths, check=False)
    got = "".join(vs_html.json_line(vs_html.record(p, **keywords(options))) for p in paths)
    assert got.encode() == expected


@pytest.mark.parametrize("document", DOCUMENTS, ids=doc_id)
def test_a_record_and_its_line_agree(document):
    record = vs_html.record(document)
    assert list(record) == ["path", "charset", "title", "text", "links", "error"]
    assert record["path"] == str(document) and record["error"] is None
    line = vs_html.json_line(record)
    assert line.endswith("\n") and "\n" not in line[:-1]
    assert json.loads(line) == record
    assert record["text"] == vs_html.text(document)


def test_other_sources_have_the_path_given():
    data = (ROOT / "examples" / "links.html").read_bytes()
    from_bytes = vs_html.record(data)
    assert from_bytes["path"] == "" and from_bytes["error"] is None
    assert from_bytes["links"]
    named = vs_html.record(data, path="somewhere/links.html")
    assert named == dict(from_bytes, path="somewhere/links.html")


def test_failures_are_records():
    missing = vs_html.record("no/such/document.html")
    assert missing["path"] == "no/such/document.html" and "No such file" in missing["error"]
    assert missing["text"] == "" and missing["title"] is None
    stray = os.fsdecode(b"no/such/caf\xe9.html")
    assert stray in vs_html.record(stray)["error"]
    out_of_memory = _native.record("data", b"<p>x" * 100, b"doc.html", 80, "auto", False, None,
                                   None, None, fail_allocation_from=1)
    assert out_of_memory["error"] == "out of memory" and out_of_memory["text"] == ""
    with pytest.raises(ValueError):
        vs_html.record(b"<p>x", width=5)


def test_a_path_that_is_not_utf8(tmp_path):
    name = os.path.join(os.fsencode(tmp_path), b"caf\xe9.html")
    with open(name, "wb") as f:
        f.write(b"<title>T</title><p>x")
    record = vs_html.record(os.fsdecode(name))
    assert record["error"] is None and record["title"] == "T"
    line = vs_html.json_line(record)
    assert "\\udce9" in line
    assert os.fsencode(json.loads(line)["path"]) == name
