# SPDX-License-Identifier: MIT
"""The calls of a document are made as they are taken, a bounded number held at a time: a
100 MB document of one paragraph is iterated with the process's memory flat, and an iterator
closed early ends its conversion."""

import os

import pytest

import vs_html

PAGE = os.sysconf("SC_PAGE_SIZE")


def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * PAGE


@pytest.fixture(scope="module")
def big_document(tmp_path_factory):
    # One paragraph of 100 MB: a word and a run of spaces (one call for the run) over and over.
    path = tmp_path_factory.mktemp("lazy") / "paragraph.html"
    unit = b"word" + b" " * 60
    count = (100 << 20) // len(unit)
    with open(path, "wb") as f:
        f.write(b"<html><body><p>")
        block = unit * 4096
        for _ in range(count // 4096):
            f.write(block)
        f.write(b"</p></body></html>")
    return path, (count // 4096) * 4096


@pytest.mark.skipif(not os.path.exists("/proc/self/statm"), reason="needs /proc")
def test_a_long_paragraph_is_iterated_in_bounded_memory(big_document):
    path, words = big_document
    assert os.path.getsize(path) >= 100 << 20
    before = rss()
    peak = before
    chars = 0
    for n, call in enumerate(vs_html.calls(path)):
        if call.name == "SOPutChar":
            chars += 1
        if n % 65536 == 0:
            peak = max(peak, rss())
    peak = max(peak, rss())
    # Five characters for each unit (the word and one space): about 8 million calls in all,
    # which kept together would take far more than a gigabyte.
    assert chars >= 5 * words
    assert peak - before < 64 << 20, "memory grew by %d MB" % ((peak - before) >> 20)


def test_an_iterator_closed_early_ends_its_conversion(big_document):
    path, _ = big_document
    stream = vs_html.calls(path)
    first = [next(stream) for _ in range(1000)]
    assert first[0].name == "VwStreamOpen"
    stream.close()
    assert list(stream) == []
    with vs_html.calls(path) as stream:
        next(stream)
    assert list(stream) == []
    # Dropped without being closed: the conversion ends with the object.
    for _ in range(3):
        next(vs_html.calls(path))
