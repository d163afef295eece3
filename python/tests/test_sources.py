# SPDX-License-Identifier: MIT
"""Every kind of source gives the same text and calls: bytes and their views, paths as str,
bytes-free os.PathLike, binary file objects (from their current position, held in memory or
spooled to a temporary file past 16 MiB, seekable or not)."""

import io
import os
import pathlib
import threading

import pytest

import vs_html
from conftest import ROOT

DOCUMENT = ROOT / "examples" / "table.html"


def pipe_reader(data):
    """A binary file object over a pipe, fed by a thread: it cannot seek."""
    read_fd, write_fd = os.pipe()

    def feed():
        with os.fdopen(write_fd, "wb") as out:
            out.write(data)

    threading.Thread(target=feed, daemon=True).start()
    return os.fdopen(read_fd, "rb")


def sources(path, data):
    with open(path, "rb") as raw:
        positioned = io.BytesIO(b"<junk before the document>" + data)
        positioned.seek(len(b"<junk before the document>"))
        yield "bytes", data
        yield "bytearray", bytearray(data)
        yield "memoryview", memoryview(data)
        yield "str path", str(path)
        yield "pathlib.Path", pathlib.Path(path)
        yield "BytesIO", io.BytesIO(data)
        yield "BytesIO at a position", positioned
        yield "open file", raw
        yield "unbuffered file", open(path, "rb", buffering=0)
        yield "pipe", pipe_reader(data)


def test_a_view_with_steps_gives_its_own_bytes():
    # Its bytes lie apart (backwards for [::-1]): they are read as the view holds them, not as
    # the run of memory from its first byte.
    data = b"".join(b"%c_" % c for c in b"<p>stepped over</p>")
    for view in (memoryview(data)[::2], memoryview(data[::-1])[::-1]):
        assert vs_html.text(view) == vs_html.text(bytes(view))
        assert list(vs_html.calls(view)) == list(vs_html.calls(bytes(view)))
        assert vs_html.record(view)["text"] == vs_html.text(bytes(view))


@pytest.mark.parametrize("form", ["text", "calls"])
def test_every_source_kind_gives_the_same_result(form):
    data = DOCUMENT.read_bytes()
    convert = vs_html.text if form == "text" else (lambda s: list(vs_html.calls(s)))
    expected = convert(data)
    assert expected
    for kind, source in sources(DOCUMENT, data):
        assert convert(source) == expected, kind


def test_a_large_file_object_is_spooled(tmp_path, monkeypatch):
    # 20 MiB in one paragraph, whose runs of spaces make few calls.
    data = b"<p>" + (b"w" + b" " * 63) * ((20 << 20) // 64) + b"<p>end"
    path = tmp_path / "large.html"
    path.write_bytes(data)
    spools = []
    real = vs_html.tempfile.TemporaryFile
    monkeypatch.setattr(vs_html.tempfile, "TemporaryFile",
                        lambda *a, **k: spools.append(1) or real(*a, **k))
    expected = vs_html.text(path)
    assert vs_html.text(pipe_reader(data)) == expected
    with open(path, "rb") as f:
        assert list(vs_html.calls(f)) == list(vs_html.calls(path))
    assert len(spools) == 2


def test_markup_in_a_str_is_taken_for_what_it_is():
    with pytest.raises(TypeError, match="as bytes"):
        vs_html.text("<p>a document, not a path")


def test_a_file_object_in_text_mode_is_refused():
    with open(DOCUMENT) as f:
        with pytest.raises(TypeError):
            vs_html.text(f)


@pytest.mark.parametrize("source", [None, 12, 1.5, ["<p>"], object()])
def test_other_objects_are_refused(source):
    with pytest.raises(TypeError):
        vs_html.text(source)
    with pytest.raises(TypeError):
        vs_html.calls(source)
