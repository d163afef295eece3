#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the generated benchmark set: the same bytes for the same arguments.

usage: gen_bench_set.py OUT [--scale N]

OUT receives three folders, each a kind of document the filter meets:

  pages/   ordinary pages (gen_large.py at several sizes and seeds, UTF-8 and ASCII)
  tables/  table-heavy pages: thousands of small tables, one long table, layout tables
           nested six deep with colours and widths, spans, captions on every side, col
           elements, upper-case markup
  intl/    pages in national character sets: Japanese (Shift_JIS, EUC-JP, ISO-2022-JP),
           Chinese (Big5, GB2312), Korean (EUC-KR, ISO-2022-KR), Russian (KOI8-R,
           windows-1251), Greek (ISO-8859-7), Western (windows-1252, ISO-8859-1) and
           UTF-16 (both byte orders, with a byte-order mark)

and OUT/all.list, the files one a line. --scale (default 1) multiplies the sizes; the trace
check uses scale 1, the benchmark may use more. --tables-100k also writes
many/tables-100k.html, 100 000 small outermost tables one after another (the benchmark's heap
figure for a document of very many tables) and many/one-cell-tables-100k.html, 100 000
one-cell tables <table><tr><td>wN</td></tr></table> in <html><body> (the figure of what a
table costs against the big page's instructions a byte). Characters a set lacks are written as
numeric references. The pseudo-random sequence is gen_large's own, so the bytes do not
depend on the Python version.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_large  # noqa: E402

Rng = gen_large.Rng
Gen = gen_large.Gen


def page(seed, size_mb, ascii_only):
    g = Gen(Rng(seed), ascii_only)
    g.document(int(size_mb * 1048576))
    return "".join(g.out).encode("utf-8")


# ---- table-heavy pages ----

def head(title, charset="UTF-8"):
    return ('<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">\n<html><head>\n'
            f'<meta http-equiv="Content-Type" content="text/html; charset={charset}">\n'
            f"<title>{title}</title></head>\n<body>\n")


def many_small_tables(seed, count):
    g = Gen(Rng(seed), True)
    r = g.r
    g.w(head("Many small tables", "us-ascii"))
    for i in range(count):
        g.w(f'<a name="m{i}"></a><h3>{g.words(1, 3)}</h3>\n')
        border = r.pick(["", " border=0", ' border="1"', " border"])
        g.w(f'<table{border} cellpadding="{r.below(4)}" class="memname">\n')
        for _ in range(r.between(1, 4)):
            g.w("<tr>")
            for _ in range(r.between(1, 4)):
                cls = r.pick(["memname", "paramtype", "paramname", "memitem"])
                g.w(f'<td class="{cls}">{g.inline(1, 6)}</td>')
            g.w("</tr>\n")
        g.w("</table>\n")
        if r.chance(400):
            g.w(f"<p>{g.inline(5, 30)}</p>\n")
    g.w("</body></html>\n")
    return "".join(g.out).encode("utf-8")


def long_table(seed, rows):
    g = Gen(Rng(seed), False)
    r = g.r
    g.w(head("A long index table"))
    g.w('<table summary="index" border="0" cellspacing="0" width="100%">\n')
    g.w('<col width="30%"><col width="70%">\n')
    g.w("<tr><th align=left>Entry</th><th align=left>Section</th></tr>\n")
    for i in range(rows):
        if r.chance(50):
            g.w(f'<tr><td colspan="2"><hr><b>{g.word().upper()}</b></td></tr>\n')
        g.w(f'<tr><td valign="top"><a href="#idx{i}"><code>{g.word()}</code></a>:</td>'
            f'<td valign="top"><a href="sec{r.below(300)}.html#{g.word()}">{g.words(1, 5)}</a>'
            "</td></tr>\n")
    g.w("</table>\n</body></html>\n")
    return "".join(g.out).encode("utf-8")


def nested_layout(seed, blocks):
    g = Gen(Rng(seed), False)
    r = g.r
    g.w(head("Layout tables"))

    def level(depth):
        bg = r.pick(["#000000", "#8b7765", "#eecfa1", "#fffacd", "white", "#e0e0e0"])
        width = r.pick(["100%", "180", "95%", "590"])
        g.w(f'<table border="0" cellpadding="{r.below(4)}" cellspacing="{r.below(3)}" '
            f'width="{width}" bgcolor="{bg}">\n<tr><td>')
        if depth < 6:
            level(depth + 1)
            if r.chance(500):
                g.w(f'</td><td valign="top" width="{r.between(10, 60)}%">{g.inline(5, 25)}')
        else:
            g.w(g.inline(10, 50))
            for _ in range(r.between(0, 3)):
                g.w(f"<p>{g.inline(10, 40)}</p>\n")
        g.w("</td></tr>\n</table>\n")

    for _ in range(blocks):
        level(1)
        g.w(f"<p>{g.inline(5, 20)}</p>\n")
    g.w("</body></html>\n")
    return "".join(g.out).encode("utf-8")


def spans_and_captions(seed, tables):
    g = Gen(Rng(seed), False)
    r = g.r
    g.w(head("Spans and captions").upper().replace("CONTENT-TYPE", "Content-Type"))
    for t in range(tables):
        T = g.tag
        cols = r.between(2, 8)
        g.w(f'<{T("TABLE")} BORDER={r.between(0, 4)} RULES={r.pick(["all", "rows", "cols", "basic", "none"])}'
            f' FRAME={r.pick(["box", "void", "above", "hsides", "lhs"])}'
            f' ALIGN={r.pick(["left", "center", "right"])}>\n')
        if r.chance(800):
            side = r.pick(["top", "bottom", "left", "right"])
            g.w(f"<{T('CAPTION')} ALIGN={side}>{g.inline(2, 8)}</{T('CAPTION')}>\n")
        if r.chance(300):
            for _ in range(cols):
                g.w(f'<COL WIDTH="{r.pick(["10%", "20%", "50", "*", "2*"])}">')
            g.w("\n")
        g.w("<THEAD><TR>" + "".join(f"<TH>{g.words(1, 2)}" for _ in range(cols)) + "</THEAD>\n<TBODY>\n")
        pending = [0] * cols
        for _ in range(r.between(3, 25)):
            g.w(f'<TR BGCOLOR="{r.pick(gen_large.COLOURS)}">' if r.chance(200) else "<TR>")
            c = 0
            while c < cols:
                if pending[c]:
                    pending[c] -= 1
                    c += 1
                    continue
                a = ""
                span = 1
                if r.chance(120) and c + 1 < cols:
                    span = r.between(2, cols - c)
                    a += f" COLSPAN={span}"
                if r.chance(100):
                    rs = r.between(2, 5)
                    a += f" ROWSPAN={rs}"
                    for k in range(c, c + span):
                        pending[k] = rs - 1
                if r.chance(100):
                    a += f' WIDTH="{r.pick(["10%", "25%", "120", "33.3%"])}"'
                if r.chance(100):
                    a += f' BGCOLOR="{r.pick(gen_large.COLOURS)}"'
                if r.chance(100):
                    a += f" ALIGN={r.pick(['left', 'center', 'right', 'char'])}"
                if r.chance(60):
                    a += " NOWRAP"
                body = g.inline(1, 12)
                if r.chance(30):
                    body += f'<IMG SRC="x{r.below(9)}.png" WIDTH={r.between(10, 300)} HSPACE=2 BORDER=1>'
                if r.chance(20):
                    body += "<TABLE><TR><TD>" + g.words(1, 4) + "<TD>" + g.words(1, 4) + "</TABLE>"
                g.w(f"<TD{a}>{body}" + ("</TD>" if r.chance(500) else ""))
                c += span
            g.w("\n")
        g.w("</TBODY>\n<TFOOT><TR><TD COLSPAN=" + str(cols) + ">" + g.words(2, 6) + "</TFOOT>\n")
        g.w(f"</{T('TABLE')}>\n<P>{g.inline(3, 20)}\n")
    g.w("</BODY></HTML>\n")
    return "".join(g.out).encode("utf-8")


# ---- national character sets ----

JA = ("これは日本語の文書です。表示、変換、文字コードの確認をします。"
      "カタカナのテキストとひらがな、漢字が混ざっています。全角記号「」、・ー〜も含みます。"
      "東京都千代田区で会議が開かれました。設定ファイルを編集して再起動してください。")
ZH_T = "這是一個繁體中文的文件。設定檔案、系統管理與網路服務的說明。臺灣的軟體開發者社群。"
ZH_S = "这是一个简体中文的文档。配置文件、系统管理与网络服务的说明。软件包的安装和升级。"
KO = "이 문서는 한국어로 작성되었습니다. 서버 설정과 모듈 목록을 설명합니다. 아파치 웹 서버."
RU = "Это документ на русском языке. Настройка системы, пакеты и сопровождающие Дебиан."
EL = "Αυτό είναι ένα κείμενο στα ελληνικά. Ρυθμίσεις συστήματος και πακέτα λογισμικού."
FR = "Ceci est un document en français: déjà, élève, garçon, « guillemets » — et ça."


def national(seed, text, codec, label, size, bom=b""):
    """A page whose prose is text cut into pieces, written in codec and declared as label."""
    g = Gen(Rng(seed), True)
    r = g.r
    out = [head(f"{label} page", label) if label else head("page").replace(
        '<meta http-equiv="Content-Type" content="text/html; charset=UTF-8">\n', "")]
    n = len(text)
    total = 0
    sec = 0
    while total < size:
        sec += 1
        parts = [f'<h2><a name="s{sec}">{sec}.</a> {text[r.below(n // 2):][:r.between(4, 12)]}</h2>\n']
        for _ in range(r.between(2, 6)):
            a = r.below(n)
            piece = (text[a:] + text)[:r.between(20, 160)]
            k = r.below(10)
            if k < 2:
                piece = f"{piece[:10]}<b>{piece[10:20]}</b>{piece[20:]} <a href=\"p{r.below(50)}.html\">{g.word()}</a>"
            elif k < 3:
                piece = f"{piece} &amp; &copy; &#8364; {g.word()}"
            parts.append(f"<p>{piece}</p>\n")
        if r.chance(250):
            parts.append("<table border=1><tr><th>" + text[:6] + "<th>" + g.word() + "</tr>")
            for _ in range(r.between(2, 6)):
                a = r.below(n)
                parts.append(f"<tr><td>{text[a:a + 8]}<td>{g.words(1, 4)}</tr>")
            parts.append("</table>\n")
        if r.chance(200):
            parts.append("<pre>\n" + text[:40] + "\n  " + text[40:80] + "\n</pre>\n")
        if r.chance(200):
            parts.append("<ul><li>" + text[5:25] + "<li>" + text[30:50] + "</ul>\n")
        s = "".join(parts)
        out.append(s)
        total += len(s.encode(codec, "xmlcharrefreplace"))
    out.append("</body></html>\n")
    return bom + "".join(out).encode(codec, "xmlcharrefreplace")


def hundred_thousand_tables():
    out = [head("100 000 tables")]
    for i in range(100000):
        out.append(f"<table border=1><tr><td>{i}<td>cell {i % 97}</table>\n")
    out.append("</body></html>\n")
    return "".join(out).encode("ascii")


def hundred_thousand_one_cell_tables():
    out = ["<html><body>\n"]
    for i in range(100000):
        out.append(f"<table><tr><td>w{i}</td></tr></table>\n")
    out.append("</body></html>\n")
    return "".join(out).encode("ascii")


def build(scale):
    """(relative path, bytes) of every document."""
    docs = []
    for i, (mb, asc) in enumerate([(0.02, False), (0.05, True), (0.08, False), (0.12, False),
                                   (0.2, True), (0.3, False)]):
        docs.append((f"pages/page-{i + 1}.html", page(100 + i, mb * scale, asc)))
    docs.append(("tables/many-small-tables.html", many_small_tables(201, int(600 * scale))))
    docs.append(("tables/long-table.html", long_table(202, int(1500 * scale))))
    docs.append(("tables/nested-layout.html", nested_layout(203, int(40 * scale))))
    docs.append(("tables/spans-captions.html", spans_and_captions(204, int(60 * scale))))
    size = int(40000 * scale)
    for name, text, codec, label in [
            ("ja-shift_jis", JA, "shift_jis", "shift_jis"),
            ("ja-euc-jp", JA, "euc_jp", "euc-jp"),
            ("ja-iso-2022-jp", JA, "iso2022_jp", "iso-2022-jp"),
            ("zh-tw-big5", ZH_T, "big5", "big5"),
            ("zh-cn-gb2312", ZH_S, "gb2312", "gb2312"),
            ("ko-euc-kr", KO, "euc_kr", "euc-kr"),
            ("ko-iso-2022-kr", KO, "iso2022_kr", "iso-2022-kr"),
            ("ru-koi8-r", RU, "koi8_r", "koi8-r"),
            ("ru-windows-1251", RU, "cp1251", "windows-1251"),
            ("el-iso-8859-7", EL, "iso8859_7", "iso-8859-7"),
            ("fr-windows-1252", FR + " “curly” – €", "cp1252", "windows-1252"),
            ("fr-iso-8859-1", FR, "latin_1", "iso-8859-1"),
            ("ja-utf-8-undeclared", JA, "utf-8", ""),
    ]:
        docs.append((f"intl/{name}.html", national(300 + len(docs), text, codec, label, size)))
    docs.append(("intl/ja-utf-16le.html",
                 national(400, JA, "utf-16-le", "utf-16", size, b"\xff\xfe")))
    docs.append(("intl/ru-utf-16be.html",
                 national(401, RU, "utf-16-be", "utf-16", size, b"\xfe\xff")))
    return docs


def main():
    ap = argparse.ArgumentParser(description="Write the generated benchmark set.")
    ap.add_argument("out")
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--tables-100k", action="store_true")
    a = ap.parse_args()
    names = []
    docs = build(a.scale)
    if a.tables_100k:
        docs.append(("many/tables-100k.html", hundred_thousand_tables()))
        docs.append(("many/one-cell-tables-100k.html", hundred_thousand_one_cell_tables()))
    for rel, data in docs:
        path = os.path.join(a.out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        names.append(path)
    with open(os.path.join(a.out, "all.list"), "w") as f:
        f.write("".join(n + "\n" for n in names))


if __name__ == "__main__":
    main()
