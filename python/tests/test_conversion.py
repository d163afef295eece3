# SPDX-License-Identifier: MIT
"""The text and the calls of every bundled document equal what vshtml text and vshtml trace
print, with each case's own options and with others."""

import pytest

import vs_html
from conftest import DOCUMENTS, case_options, doc_id, keywords, vshtml

# Options tried on every document beside the case's own.
TEXT_OPTIONS = [
    [],
    ["--width=40", "--borders=always", "--links", "--properties"],
    ["--width=200", "--borders=never", "--charset=windows-1252"],
    ["--links", "--base=http://example.test/dir/page.html"],
]


def trace(calls):
    return "".join(str(call) + "\n" for call in calls).encode()


@pytest.mark.parametrize("document", DOCUMENTS, ids=doc_id)
def test_text_equals_vshtml_text(document):
    own, _ = case_options(document)
    for args in [own] + TEXT_OPTIONS:
        expected = vshtml("text", *args, document).decode("utf-8", "surrogateescape")
        assert vs_html.text(document, **keywords(args)) == expected, args


@pytest.mark.parametrize("document", DOCUMENTS, ids=doc_id)
def test_calls_equal_vshtml_trace(document):
    _, own = case_options(document)
    for args in (own, own + ["--stop-at-breaks"]):
        assert trace(vs_html.calls(document, **keywords(args))) == vshtml("trace", *args, document)


def test_a_format_given_is_used():
    document = DOCUMENTS[0]
    for format in (1101, 1116, 1181):
        assert vs_html.text(document, format=format) == \
            vshtml("text", "--format", format, document).decode()
        assert trace(vs_html.calls(document, format=format)) == \
            vshtml("trace", "--format", format, document)


def test_call_fields():
    calls = list(vs_html.calls(b"<p>a<font face=Arial>b</font>"))
    assert calls[0] == ("VwStreamOpen", (), None, 0) and calls[0].is_marker
    chars = [c for c in calls if c.name == "SOPutChar"]
    assert [c.args for c in chars] == [(ord("a"),), (ord("b"),)]
    assert not chars[0].is_marker and chars[0].routine > 0
    fonts = [c for c in calls if c.name == "SOSelectFontByName"]
    assert fonts and fonts[0].args == (1, b"Arial")
    assert str(fonts[0]) == 'SOSelectFontByName(1, "Arial")'
    assert calls[-1].name == "VwStreamClose"


def test_info_equals_vshtml_info():
    info = vs_html.info()
    # vshtml info goes on with the names the filter knows.
    assert vshtml("info").startswith(info["text"].encode())
    assert info["version"] == vs_html.__version__
    assert vshtml("--version").decode().split()[-1] == vs_html.__version__
    assert 1101 in info["formats"] and 1101 in info["converting"]
    assert set(info["converting"]) <= set(info["formats"])
    assert info["queries"][1] == 1512  # the checkpoint area's size
