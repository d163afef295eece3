# SPDX-License-Identifier: MIT
"""Failures as exceptions: ReadError (an OSError too) for a source that cannot be opened or
read, OutOfMemory (a MemoryError too) when the filter runs out of memory, Error for the rest,
ValueError for a bad option. The calls made before a failure come first."""

import errno
import io
import os

import pytest

import vs_html
from vs_html import _native

DOCUMENT = (b"<html><head><title>t</title></head><body>"
            + b"<p><font color=red face=Arial>x</font><ul><li>a<li>b</ul>"
              b"<table border=1><tr><td>c<td><table><tr><td>d</table></table>" * 20
            + b"</body></html>")


def test_the_classes():
    assert issubclass(vs_html.OutOfMemory, vs_html.Error)
    assert issubclass(vs_html.OutOfMemory, MemoryError)
    assert issubclass(vs_html.ReadError, vs_html.Error)
    assert issubclass(vs_html.ReadError, OSError)
    assert issubclass(vs_html.Error, Exception)
    for cls in (vs_html.Error, vs_html.OutOfMemory, vs_html.ReadError):
        assert cls.__module__ == "vs_html" and cls.__doc__


@pytest.mark.parametrize("form", ["text", "calls"])
def test_a_missing_or_unreadable_path_is_a_read_error(form, tmp_path):
    convert = vs_html.text if form == "text" else vs_html.calls
    with pytest.raises(vs_html.ReadError, match="no-such-file"):
        convert(tmp_path / "no-such-file.html")
    # A name that is not UTF-8 comes back in the message as it came in.
    stray = os.fsdecode(os.path.join(os.fsencode(tmp_path), b"caf\xe9.html"))
    with pytest.raises(vs_html.ReadError) as caught:
        convert(stray)
    assert stray in str(caught.value)
    # A directory opens but cannot be read.
    with pytest.raises(vs_html.ReadError):
        result = convert(tmp_path)
        list(result)


class FailingReader(io.RawIOBase):
    def readable(self):
        return True

    def readinto(self, buffer):
        raise OSError(errno.EIO, "the device failed")


def test_a_file_object_that_fails_is_a_read_error():
    with pytest.raises(vs_html.ReadError, match="the device failed"):
        vs_html.text(FailingReader())
    with pytest.raises(vs_html.ReadError):
        vs_html.calls(FailingReader())


def test_a_non_blocking_file_object_without_data_ready_is_a_read_error():
    # Its read() gives None, not the end of the document: what came so far is not all of it.
    read_fd, write_fd = os.pipe()
    os.set_blocking(read_fd, False)
    with os.fdopen(read_fd, "rb") as reader:
        os.write(write_fd, b"<p>the first part, the rest to come")
        with pytest.raises(vs_html.ReadError, match="no data ready"):
            vs_html.text(reader)
        assert "no data ready" in vs_html.record(reader)["error"]
    os.close(write_fd)


def test_an_allocation_failure_is_out_of_memory():
    # The native functions take a test hook that makes the filter's nth allocation fail.
    seen = 0
    for n in range(1, 200, 7):
        try:
            _native.text("data", DOCUMENT, 80, "auto", False, False, None, None, None,
                         fail_allocation_from=n)
        except vs_html.OutOfMemory as e:
            assert "out of memory" in str(e)
            seen += 1
    assert seen > 0
    stream = _native.CallStream("data", DOCUMENT, None, None, False, vs_html.Call,
                                fail_allocation_from=5)
    taken = []
    with pytest.raises(vs_html.OutOfMemory):
        for call in stream:
            taken.append(call)
    assert taken and taken[-1].name == "VwStreamClose"
    assert list(stream) == []


def test_a_document_too_large_for_the_filter_is_an_error(tmp_path):
    path = tmp_path / "sparse.html"
    with open(path, "wb") as f:
        f.truncate(4 << 30)  # sparse: takes no room
    with pytest.raises(vs_html.Error, match="4 GiB") as caught:
        vs_html.text(path)
    assert type(caught.value) is vs_html.Error
    with pytest.raises(vs_html.Error, match="4 GiB"):
        list(vs_html.calls(path))
    os.unlink(path)


@pytest.mark.parametrize("options", [
    {"width": 9}, {"width": 1001}, {"borders": "some"}, {"charset": "no-such-set"},
    {"format": 1}, {"format": 1147},
])
def test_bad_options_are_value_errors(options):
    with pytest.raises(ValueError):
        vs_html.text(b"<p>x", **options)
    calls_options = {k: v for k, v in options.items() if k in ("charset", "format")}
    if calls_options:
        with pytest.raises(ValueError):
            vs_html.calls(b"<p>x", **calls_options)
