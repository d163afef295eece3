#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a large synthetic HTML document, the same bytes for the same arguments.

usage: gen-large.py SIZE_MB [--seed N] [--ascii] [-o FILE]

SIZE_MB is in MiB (1048576 bytes; fractions allowed); the document ends at the
first block boundary past that size and is then closed properly, so it is a
little larger.  The content imitates hand-written and generated pages of the
HTML 3.2/4 era: headings, paragraphs with inline formatting (b, i, em, strong,
code, font, span, a), entities, line breaks, nested lists (some with end tags
left out, as HTML allows), definition lists, pre blocks, block quotes, rules,
images, comments, a style and a script block, and tables (border, width and
alignment attributes, th/td, colspan and rowspan, captions, a table nested in a
cell now and then).  Tag and attribute case and quoting vary.  Unless --ascii is
given, a little UTF-8 text (accented Latin, typographic punctuation, Greek,
Cyrillic, CJK) is mixed in and the page declares charset=UTF-8; with --ascii
every byte is ASCII and non-ASCII characters appear only as entities.

The generator uses its own pseudo-random sequence (SplitMix64), so the output
does not depend on the Python version.
"""
import argparse
import sys

MASK = (1 << 64) - 1


class Rng:
    def __init__(self, seed: int):
        self.s = seed & MASK

    def next(self) -> int:
        self.s = (self.s + 0x9E3779B97F4A7C15) & MASK
        z = self.s
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n: int) -> int:
        return self.next() % n

    def between(self, lo: int, hi: int) -> int:  # inclusive
        return lo + self.below(hi - lo + 1)

    def chance(self, per_mille: int) -> bool:
        return self.below(1000) < per_mille

    def pick(self, seq):
        return seq[self.below(len(seq))]


WORDS = """the of and to in is for that with as on by this be are from or it an at which
document section table value file page input output character set text line
paragraph format style font size colour width height border cell row column
list item link anchor image rule header footer title body head element attribute
entity markup parser reader buffer stream byte code point decoder tokenizer stack
converter filter host routine call record field index offset length count limit
default option setting version release system library module interface function
example note warning caution important see also chapter appendix reference manual
first second third last next previous each every other some many few more less
read write open close seek tell save restore resume stop start begin end break
left right centre top bottom inside outside before after between within without
small large wide narrow bold italic underline plain fixed variable proportional
measure estimate compute count collect emit announce restate switch select apply""".split()

NAMES = ["Amsterdam", "Berlin", "Chicago", "Dublin", "Edinburgh", "Florence", "Geneva",
         "Helsinki", "Istanbul", "Jakarta", "Kyoto", "Lisbon", "Madrid", "Nairobi", "Oslo"]

# (utf-8 text, entity form) pairs; the entity form is used under --ascii.
NONASCII = [("é", "&eacute;"), ("ü", "&uuml;"), ("ß", "&szlig;"), ("ø", "&oslash;"),
            ("ç", "&ccedil;"), ("—", "&mdash;"), ("–", "&ndash;"), ("“", "&ldquo;"),
            ("”", "&rdquo;"), ("’", "&rsquo;"), ("…", "&hellip;"), ("€", "&euro;"),
            ("©", "&copy;"), ("±", "&plusmn;"), ("µ", "&micro;"), ("α", "&alpha;"),
            ("λ", "&lambda;"), ("Ж", "&#1046;"), ("щ", "&#x449;"), ("日本語", "&#26085;&#26412;&#35486;"),
            ("中文", "&#20013;&#25991;"), ("한국어", "&#54620;&#44397;&#50612;")]

ENTITIES = ["&amp;", "&lt;", "&gt;", "&quot;", "&nbsp;", "&copy;", "&reg;", "&#169;",
            "&#x2014;", "&eacute;", "&auml;", "&times;", "&deg;", "&amp"]

COLOURS = ["red", "navy", "#336699", "#FF0000", "green", "#cc9900", "purple", "#000080"]
FACES = ["Arial", "Times New Roman", "Courier New", "Helvetica,Arial,sans-serif", "Verdana"]


class Gen:
    def __init__(self, rng: Rng, ascii_only: bool):
        self.r = rng
        self.ascii = ascii_only
        self.out = []
        self.size = 0
        self.anchor = 0

    def w(self, s: str):
        self.out.append(s)
        self.size += len(s.encode("utf-8"))

    def tag(self, name: str) -> str:
        # Mostly lower case, sometimes upper case, as in older hand-written pages.
        return name.upper() if self.r.chance(80) else name

    def attr(self, name: str, value: str) -> str:
        k = self.r.below(10)
        if k < 6:
            return f' {name}="{value}"'
        if k < 8 and all(c.isalnum() or c in "#%.-" for c in value):
            return f" {name}={value}"
        return f" {name}='{value}'"

    def word(self) -> str:
        r = self.r
        if r.chance(20):
            t, e = r.pick(NONASCII)
            return e if self.ascii else t
        if r.chance(10):
            return r.pick(NAMES)
        if r.chance(8):
            return str(r.between(0, 99999))
        return r.pick(WORDS)

    def words(self, lo: int, hi: int) -> str:
        return " ".join(self.word() for _ in range(self.r.between(lo, hi)))

    def inline(self, lo: int, hi: int) -> str:
        r = self.r
        parts = []
        n = r.between(lo, hi)
        i = 0
        while i < n:
            k = r.below(1000)
            if k < 40:
                t = r.pick(["b", "i", "em", "strong", "code", "u", "tt", "small", "big", "sub", "sup"])
                parts.append(f"<{self.tag(t)}>{self.words(1, 4)}</{self.tag(t)}>")
                i += 3
            elif k < 55:
                self.anchor += 1
                href = r.pick([f"#sec{r.below(max(1, self.anchor))}", f"page{r.below(500)}.html",
                               f"http://www.example.org/docs/{r.pick(WORDS)}/{r.below(99)}.html",
                               f"../ref/{r.pick(WORDS)}.html#{r.pick(WORDS)}"])
                parts.append(f"<{self.tag('a')}{self.attr('href', href)}>{self.words(1, 4)}</{self.tag('a')}>")
                i += 3
            elif k < 62:
                parts.append(f"<font{self.attr('color', r.pick(COLOURS))}"
                             f"{self.attr('size', str(r.between(1, 7)))}"
                             + (self.attr('face', r.pick(FACES)) if r.chance(400) else "")
                             + f">{self.words(1, 5)}</font>")
                i += 3
            elif k < 67:
                parts.append(f'<span style="color: {r.pick(COLOURS)}; font-weight: bold">'
                             f"{self.words(1, 4)}</span>")
                i += 3
            elif k < 77:
                parts.append(r.pick(ENTITIES))
            elif k < 80:
                parts.append("<br>" if r.chance(700) else "<BR>\n")
            elif k < 81:
                parts.append(f"<!-- {self.words(2, 8)} -->")
            elif k < 83:
                parts.append(f'<img src="img/{r.pick(WORDS)}{r.below(50)}.gif" width={r.between(8, 640)}'
                             f' height={r.between(8, 480)} alt="{self.words(1, 3)}">')
            else:
                parts.append(self.word())
            i += 1
        text = " ".join(parts)
        if r.chance(30):
            text += f" </{r.pick(['b', 'i', 'font'])}>"  # a stray end tag
        return text

    def paragraph(self):
        r = self.r
        align = self.attr("align", r.pick(["left", "center", "right", "justify"])) if r.chance(100) else ""
        p = self.tag("p")
        body = self.inline(20, 120)
        if r.chance(250):
            self.w(f"<{p}{align}>{body}\n")  # end tag left out
        else:
            self.w(f"<{p}{align}>{body}</{p}>\n")

    def heading(self, level: int):
        self.anchor += 1
        h = self.tag(f"h{level}")
        name = f"sec{self.anchor}"
        if self.r.chance(500):
            self.w(f'<{h} id="{name}">{self.words(2, 8).capitalize()}</{h}>\n')
        else:
            self.w(f'<{h}><a name="{name}"></a>{self.words(2, 8).capitalize()}</{h}>\n')

    def lst(self, depth: int = 0):
        r = self.r
        kind = r.pick(["ul", "ol", "ul", "dl"])
        t = self.tag(kind)
        extra = ""
        if kind == "ol" and r.chance(300):
            extra = self.attr("type", r.pick(["1", "a", "A", "i", "I"])) + self.attr("start", str(r.between(1, 20)))
        if kind == "ul" and r.chance(200):
            extra = self.attr("type", r.pick(["disc", "circle", "square"]))
        self.w(f"<{t}{extra}>\n")
        for _ in range(r.between(2, 9)):
            if kind == "dl":
                self.w(f"<dt>{self.inline(1, 6)}\n<dd>{self.inline(5, 40)}\n")
                continue
            li = self.tag("li")
            self.w(f"<{li}>{self.inline(3, 30)}")
            if depth < 3 and r.chance(150):
                self.w("\n")
                self.lst(depth + 1)
            self.w(f"</{li}>\n" if r.chance(600) else "\n")
        self.w(f"</{t}>\n")

    def table(self, depth: int = 0):
        r = self.r
        cols = r.between(2, 6)
        rows = r.between(2, 20)
        attrs = ""
        if r.chance(700):
            attrs += self.attr("border", str(r.between(0, 3)))
        if r.chance(600):
            attrs += self.attr("cellpadding", str(r.between(0, 8))) + self.attr("cellspacing", str(r.between(0, 4)))
        if r.chance(500):
            attrs += self.attr("width", r.pick(["100%", "90%", "600", "80%", "450"]))
        if r.chance(200):
            attrs += self.attr("bgcolor", r.pick(COLOURS))
        if r.chance(200):
            attrs += self.attr("align", r.pick(["center", "left", "right"]))
        t = self.tag("table")
        self.w(f"<{t}{attrs}>\n")
        if r.chance(300):
            self.w(f"<caption>{self.inline(2, 10)}</caption>\n")
        # Header row.
        self.w("<tr>" + "".join(f"<th>{self.words(1, 3)}</th>" for _ in range(cols)) + "</tr>\n")
        pending = [0] * cols  # rows still covered by a rowspan from above
        for _ in range(rows):
            tr = self.tag("tr")
            self.w(f"<{tr}" + (self.attr("valign", "top") if r.chance(200) else "") + ">")
            c = 0
            while c < cols:
                if pending[c] > 0:
                    pending[c] -= 1
                    c += 1
                    continue
                td = self.tag("td")
                a = ""
                span = 1
                if r.chance(60) and c + 1 < cols:
                    span = r.between(2, cols - c)
                    a += self.attr("colspan", str(span))
                elif r.chance(40) and depth == 0:
                    rs = r.between(2, 4)
                    a += self.attr("rowspan", str(rs))
                    pending[c] = rs - 1
                if r.chance(150):
                    a += self.attr("align", r.pick(["left", "center", "right"]))
                if r.chance(100):
                    a += self.attr("width", r.pick(["10%", "25%", "120", "50%"]))
                if r.chance(80):
                    a += self.attr("nowrap", "nowrap") if r.chance(500) else " nowrap"
                self.w(f"<{td}{a}>")
                k = r.below(1000)
                if depth < 2 and k < 15:
                    self.w("\n")
                    self.table(depth + 1)
                elif k < 60:
                    self.w(self.inline(10, 60))
                elif k < 80:
                    self.w("&nbsp;")
                elif k < 90:
                    self.w(f"<p>{self.inline(3, 15)}<p>{self.inline(3, 15)}")
                else:
                    self.w(self.inline(1, 8))
                self.w(f"</{td}>" if r.chance(850) else "")
                c += span
            self.w(f"</{tr}>\n" if r.chance(900) else "\n")
        self.w(f"</{t}>\n")

    def pre(self):
        r = self.r
        lines = []
        for _ in range(r.between(3, 25)):
            ind = " " * (4 * r.below(4))
            lines.append(ind + r.pick(["if (", "for (", "x = ", "call ", "return ", "#define "])
                         + " ".join(r.pick(WORDS) for _ in range(r.between(1, 6)))
                         + r.pick([");", " &lt; 0)", " &amp;&amp; y;", "", "\t/* note */"]))
        self.w("<pre>\n" + "\n".join(lines) + "\n</pre>\n")

    def block(self):
        r = self.r
        k = r.below(1000)
        if k < 540:
            self.paragraph()
        elif k < 600:
            self.heading(r.between(2, 4))
        elif k < 720:
            self.lst()
        elif k < 800:
            self.table()
        elif k < 850:
            self.pre()
        elif k < 880:
            self.w(f"<blockquote>{self.inline(10, 60)}</blockquote>\n")
        elif k < 900:
            self.w("<hr>\n" if r.chance(600) else
                   f"<hr{self.attr('size', str(r.between(1, 5)))}{self.attr('width', '50%')} noshade>\n")
        elif k < 930:
            self.w(f"<center>{self.inline(3, 12)}</center>\n")
        elif k < 960:
            self.w(f"<div{self.attr('class', r.pick(WORDS))}>{self.inline(10, 40)}</div>\n")
        elif k < 980:
            self.w(f"<address>{self.words(3, 8)}</address>\n")
        else:
            self.w(f"<!-- {self.words(5, 30)}\n  {self.words(5, 30)} -->\n")

    def document(self, limit: int):
        r = self.r
        self.w('<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN"\n'
               '  "http://www.w3.org/TR/html4/loose.dtd">\n<html>\n<head>\n')
        cs = "us-ascii" if self.ascii else "UTF-8"
        self.w(f'<meta http-equiv="Content-Type" content="text/html; charset={cs}">\n')
        self.w(f"<title>{self.words(3, 7).capitalize()}</title>\n")
        self.w('<meta name="author" content="Generated Test Corpus">\n')
        self.w("<style type=\"text/css\">\n body { font-family: Verdana, sans-serif }\n"
               " td, th { padding: 2px } .note { color: #336699 }\n</style>\n")
        self.w("<script type=\"text/javascript\">\n<!--\nfunction show(id) { if (a < b && c > d)"
               " document.getElementById(id).style.display = 'block'; }\n// -->\n</script>\n")
        self.w("</head>\n")
        self.w(f"<body{self.attr('bgcolor', '#FFFFFF')}{self.attr('text', '#000000')}"
               f"{self.attr('link', '#0000EE')}>\n")
        self.w(f"<h1>{self.words(3, 8).capitalize()}</h1>\n")
        while self.size < limit:
            if r.chance(30):
                self.heading(2)
            self.block()
        self.w("<hr>\n<address>End of the generated document.</address>\n</body>\n</html>\n")


def main():
    ap = argparse.ArgumentParser(description="Write a large synthetic HTML document.")
    ap.add_argument("size_mb", type=float, help="target size in MiB")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--ascii", action="store_true", help="ASCII bytes only; non-ASCII text as entities")
    ap.add_argument("-o", "--output", help="output file (default: standard output)")
    a = ap.parse_args()
    g = Gen(Rng(a.seed), a.ascii)
    g.document(int(a.size_mb * 1048576))
    data = "".join(g.out).encode("utf-8")
    if a.output:
        with open(a.output, "wb") as f:
            f.write(data)
    else:
        sys.stdout.buffer.write(data)


if __name__ == "__main__":
    main()
