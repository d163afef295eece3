#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compares character references as the filter reads them with html5lib's reading.

usage: references_vs_html5lib.py --vshtml PATH [--every N] [--show N] [--work DIR]

Every name of the HTML standard's table (html5lib's own copy of it, html5lib.constants) is
written in each of its forms: with its ";", and without it directly before the end, a letter,
"=", a digit, a blank and "-"; with a sample of numeric references. Each form stands in running
text (`<p>[...]</p>`), in a table cell, in a textarea (escapable raw text), and inside a link
target quoted with '"', with "'" and unquoted. The documents are UTF-8; vshtml's trace gives the
characters of each paragraph (SOPutChar) and each stored link target (SOStoreString, the value's
UTF-8 bytes); html5lib gives the text of each paragraph, cell and textarea and the value of each
href.

Prints one line per context with the number of forms and how many read the same, the first
differences (--show, default 10), and exits 1 when any differ. --every N takes every Nth name
only (the quick run of the test suite). Exit status 77 when html5lib is not installed.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

try:
    import html5lib
    import html5lib.constants
except ImportError:
    # Debian's python3-html5lib belongs to the system's interpreter, which need not be the first
    # python3 on the path.
    SYSTEM = "/usr/bin/python3"
    if os.path.exists(SYSTEM) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM):
        os.execv(SYSTEM, [SYSTEM] + sys.argv)
    print("html5lib is not installed: skipped")
    sys.exit(77)

FOLLOWERS = ["", "Z", "=", "9", " ", "-"]
NUMERIC = (
    [f"&#{n};" for n in (0, 1, 9, 13, 27, 38, 60, 65, 127, 160, 255, 0xD7FF, 0xD800, 0xDFFF,
                         0xE000, 0xFFFD, 0xFFFE, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x110000,
                         4294967296, 10 ** 30)]
    + [f"&#x{n:X};" for n in range(0x7E, 0xA2)]
    + [f"&#x{n:x}" for n in range(0x80, 0xA0)]
    + ["&#", "&#;", "&#x", "&#x;", "&#xg;", "&#X41;", "&#x41", "&#65", "&#65Z", "&#x41g",
       "&#0000000000000000065;", "&#x0000000000000000041;", "&#00;"]
)

CONTEXTS = ("text", "cell", "textarea", 'value "', "value '", "value unquoted")
VALUE_CONTEXTS = CONTEXTS[3:]


def forms(every):
    names = sorted(k[:-1] for k in html5lib.constants.entities if k.endswith(";"))
    out = []
    for i, name in enumerate(names):
        if i % every:
            continue
        out.append(f"&{name};")
        out.extend(f"&{name}{f}" for f in FOLLOWERS)
    return out + NUMERIC


def document(context, items):
    head = '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>\n'
    parts = [head]
    if context == "cell":
        parts.append("<table>")
        parts.extend(f"<tr><td>[{s}]</td></tr>\n" for s in items)
        parts.append("</table>")
    elif context == "text":
        parts.extend(f"<p>[{s}]</p>\n" for s in items)
    elif context == "textarea":
        parts.extend(f"<p><textarea>[{s}]</textarea></p>\n" for s in items)
    else:
        for s in items:
            if context == 'value "':
                parts.append(f'<p><a href="[{s}]">x</a></p>\n')
            elif context == "value '":
                parts.append(f"<p><a href='[{s}]'>x</a></p>\n")
            else:
                parts.append(f"<p><a href=[{s.replace(' ', '_')}]>x</a></p>\n")
    parts.append("</body></html>\n")
    return "".join(parts)


def expected(context, doc):
    tree = html5lib.parse(doc, treebuilder="etree", namespaceHTMLElements=False)
    if context == "text":
        return ["".join(p.itertext()) for p in tree.iter("p")]
    if context == "cell":
        return ["".join(td.itertext()) for td in tree.iter("td")]
    if context == "textarea":
        return [t.text or "" for t in tree.iter("textarea")]
    return [a.get("href") for a in tree.iter("a")]


STRING = re.compile(r'SOStoreString\("((?:[^"\\]|\\.)*)"')


def unescape16(s):
    units = []
    i = 0
    while i < len(s):
        if s[i] == "\\" and s[i + 1] == "u":
            units.append(int(s[i + 2:i + 6], 16))
            i += 6
        elif s[i] == "\\":
            units.append(ord(s[i + 1]))
            i += 2
        else:
            units.append(ord(s[i]))
            i += 1
    return units


def got(vshtml, context, path):
    run = subprocess.run([vshtml, "trace", path], stdout=subprocess.PIPE, check=True)
    lines = run.stdout.decode("utf-8", "replace").splitlines()
    if context in VALUE_CONTEXTS:
        out = []
        for line in lines:
            m = STRING.match(line)
            if m:
                units = unescape16(m.group(1))
                out.append(bytes(u & 0xFF for u in units).decode("utf-8", "replace"))
        return out
    chunks, units = [], []
    for line in lines:
        if line.startswith("SOPutChar("):
            units.append(int(line[10:-1]))
        elif line.startswith("SOPutBreak(") and units:
            chunks.append(units)
            units = []
    if units:
        chunks.append(units)
    texts = []
    for u in chunks:
        raw = b"".join(x.to_bytes(2, "little") for x in u)
        texts.append(raw.decode("utf-16-le", "replace"))
    return texts


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--vshtml", required=True)
    ap.add_argument("--every", type=int, default=1)
    ap.add_argument("--show", type=int, default=10)
    ap.add_argument("--work")
    a = ap.parse_args()
    items = forms(a.every)
    work = a.work or tempfile.mkdtemp(prefix="refs-")
    os.makedirs(work, exist_ok=True)
    failed = 0
    for context in CONTEXTS:
        same = 0
        shown = 0
        total = 0
        for start in range(0, len(items), 3000):
            chunk = items[start:start + 3000]
            doc = document(context, chunk)
            path = os.path.join(work, "refs.html")
            with open(path, "w", encoding="utf-8") as f:
                f.write(doc)
            want = expected(context, doc)
            have = got(a.vshtml, context, path)
            if len(want) != len(chunk) or len(have) != len(chunk):
                print(f"{context}: {len(chunk)} forms, html5lib gave {len(want)}, "
                      f"vshtml {len(have)}")
                failed += 1
                break
            for s, w, h in zip(chunk, want, have):
                total += 1
                if w == h:
                    same += 1
                elif shown < a.show:
                    shown += 1
                    print(f"  {context}: {s!r}: html5lib {w!r}, vshtml {h!r}")
        print(f"{context}: {total} forms, {same} read the same, {total - same} differ")
        failed += total - same
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
