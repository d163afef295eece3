// SPDX-License-Identifier: MIT
// Hostile documents by family, at any size: markup begun again and again that never ends, very
// many unclosed elements, very many attributes, very long values. A family's document for n is
// its piece repeated n times (with a fixed head or tail where the family has one), so that two
// sizes compare the cost of the same markup.
#ifndef VSHTML_TEST_HOSTILE_FAMILIES_H
#define VSHTML_TEST_HOSTILE_FAMILIES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/html_tables.h"
#include "html_proc.h"

namespace hostile {

struct Family {
  std::string name;
  std::string head;
  std::string piece;
  std::string tail;
  std::size_t n;  // a size at which one conversion is quick (tens of kilobytes)
  // The document as UTF-16 (little-endian, after a byte-order mark), opened with the UTF-16
  // format id; otherwise its bytes as written, opened as plain HTML.
  bool utf16 = false;

  std::uint16_t Format() const { return utf16 ? 1181 : 1101; }

  std::string Make(std::size_t count) const {
    std::string s;
    s.reserve(head.size() + piece.size() * count + tail.size());
    s += head;
    for (std::size_t i = 0; i < count; ++i) s += piece;
    s += tail;
    if (!utf16) return s;
    std::string wide = "\xFF\xFE";
    wide.reserve(2 + 2 * s.size());
    for (char c : s) {
      wide += c;
      wide += '\0';
    }
    return wide;
  }
};

// Markup begun again and again, never ended: each piece is cut off by the next.
inline std::vector<Family> MarkupFamilies() {
  return {
      {"unclosed-tags", "", "<x", "", 8000},
      {"unclosed-end-tags", "", "</x", "", 8000},
      {"tags-with-attributes", "", "<x a=b", "", 4000},
      {"unclosed-quotes", "", "<a href=\"x", "", 4000},
      {"unclosed-single-quotes", "", "<a href='x", "", 4000},
      // Quotes that close a value for one tag open one for the next, and the single quote at the
      // end swallows the only ">".
      {"quotes-out-of-step", "", "<a b=\"x", "<a b='>", 4000},
      {"unclosed-comments", "", "<!-- x", "", 4000},
      {"comments-after-an-end", "-->", "<!-- x -", "", 4000},
      {"comments-with-a-late-gt", "", "<!-- x", ">", 4000},
      {"unclosed-declarations", "", "<!x", "", 8000},
      {"unclosed-doctypes", "", "<!DOCTYPE html ", "", 2000},
      {"declaration-brackets", "", "<![", ">", 8000},
      {"declaration-brackets-and-gt", "", "<![>", "", 8000},
      {"declaration-quotes-out-of-step", "", "<!x \"y", "<!x '>", 4000},
      {"declaration-brackets-and-quotes", "", "<![ \"y", "<!x '>", 4000},
      {"unclosed-processing-instructions", "", "<?x", "", 8000},
      {"references", "", "&amp", "", 8000},
      {"numeric-references", "", "&#x", "", 8000},
      {"long-references", "", "&abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", "", 1000},
      {"references-in-a-value", "<a href=\"", "&amp&#3", "\">x</a>", 4000},
      {"unclosed-quotes-in-a-head", "<head>", "<a b=\"x", "<a b='>", 4000},
      {"unclosed-quotes-in-a-table", "<table><tr><td>", "<a b=\"x", "<a b='>", 4000},
      {"unclosed-quotes-in-a-caption", "<table><caption>", "<a b=\"x", "<a b='>", 4000},
  };
}

// The same with shift and escape bytes in the markup: each switches the character set on the
// way, and the switch is in force for the text read after the markup runs out.
inline std::vector<Family> ShiftFamilies() {
  return {
      {"escapes-in-unclosed-tags", "", "<x\033$B\033(B", "", 8000},
      {"escapes-in-unclosed-end-tags", "", "</x\033$B\033(B", "", 8000},
      {"escapes-in-unclosed-quotes", "", "<a href=\"x\033$B\033(B", "", 4000},
      {"escapes-in-quotes-out-of-step", "", "<a b=\"x\033$B\033(B", "<a b='>", 4000},
      {"kanji-in-quotes-out-of-step", "", "<a b=\"\033$B3A\033(B", "<a b='>", 4000},
      {"escapes-in-attribute-names", "", "<a \033$B\033(Bb", "", 4000},
      {"shifts-in-quotes-out-of-step", "\033$)C", "<a b=\"x\016\017", "<a b='>", 4000},
      {"escapes-in-unclosed-comments", "", "<!-- x\033$B\033(B", "", 4000},
      {"escapes-in-declaration-quotes-out-of-step", "", "<!x \"y\033$B\033(B", "<!x '>", 4000},
      {"single-shifts-in-unclosed-tags", "\033$*H", "<x\033N", "", 8000},
      {"escapes-in-quotes-in-a-head", "<head>", "<a b=\"x\033$B\033(B", "<a b='>", 4000},
      {"escapes-in-quotes-in-a-table", "<table><tr><td>", "<a b=\"x\033$B\033(B", "<a b='>", 4000},
      {"escapes-in-quotes-in-a-caption", "<table><caption>", "<a b=\"x\033$B\033(B", "<a b='>",
       4000},
  };
}

// Very many attributes in one tag, and one very long value.
inline std::vector<Family> SizeFamilies() {
  return {
      {"attributes", "<p", " a=b", ">x", 8000},
      {"known-attributes", "<td", " align=center", ">x", 4000},
      {"quoted-value", "<a href=\"", "xxxxxxxxxxxxxxxx", "\">x</a>", 4000},
      {"unquoted-value", "<p align=", "xxxxxxxxxxxxxxxx", ">x", 4000},
      {"value-in-a-table", "<table><tr><td><img alt=\"", "xxxxxxxxxxxxxxxx", "\">x</table>", 4000},
  };
}

// Each known element begun again and again and never ended, with a little text in each.
inline std::vector<Family> ElementFamilies() {
  std::vector<Family> out;
  for (int id = 2; id < TAG_COUNT; ++id) {
    const char* name = kElements[id].name;
    if (name == nullptr || name[0] == 0) continue;
    out.push_back({std::string("unclosed-") + name, "", std::string("<") + name + ">x", "", 2000});
  }
  out.push_back({"nested-tables", "", "<table><tr><td>x", "", 2000});
  out.push_back({"captions-in-tables", "", "<table><caption>x", "", 2000});
  // A table begun in a caption ends with the caption: each table is outermost in its turn.
  out.push_back({"tables-in-captions", "", "<table><caption><table></caption></table>", "", 2000});
  out.push_back({"links-with-targets", "", "<a href=x>x", "", 2000});
  out.push_back({"fonts-with-faces", "", "<font face=x>x", "", 2000});
  // Line breaks between wide characters, each looked past (blanks and text-level tags) to the
  // character after it.
  out.push_back({"wide-line-breaks-beside-tags", "<meta charset=utf-8><p>",
                 "\xE4\xB8\xAD\n <b>\n</b> ", "", 2000});
  out.push_back({"wide-line-breaks-before-open-tags", "<meta charset=utf-8><p>",
                 "\xE4\xB8\xAD\n<span " + std::string(200, 'x'), "", 2000});
  return out;
}

// Declarations begun again and again before one open quote and the last ">": each reads up to the
// quote, which cannot close. Also in UTF-16 and after a meta that declares Shift_JIS.
inline std::vector<Family> DeclarationFamilies() {
  std::vector<Family> out;
  const char* const sjis = "<meta charset=shift_jis>";
  for (const char* opener : {"<!", "<!DOCTYPE", "<![CDATA["}) {
    for (const char* blank : {" ", "\t", "\n", "="}) {
      std::string name = std::string("declarations-") + (opener[2] == 0 ? "bare" : opener[2] == 'D' ? "doctype" : "cdata") +
                         "-" + (blank[0] == ' ' ? "space" : blank[0] == '\t' ? "tab" : blank[0] == '\n' ? "newline" : "equals") +
                         "-before-an-open-quote";
      const std::string piece = std::string(opener) + blank;
      out.push_back({name, "", piece, "\"x>", 4000});
      out.push_back({name + "-utf16", "", piece, "\"x>", 4000, true});
      out.push_back({name + "-shift-jis", sjis, piece, "\"x>", 4000});
    }
  }
  return out;
}

// A sweep of shapes rather than chosen families: every markup opener, followed by a bracket or
// none and a blank, "=" or nothing, begun again and again before a quote (or none) that opens
// and the last ">", in each of the document forms: single-byte, UTF-16, after a meta that
// declares Shift_JIS, and with ISO-2022-JP escapes in each piece.
inline std::vector<Family> ShapeSweep(std::size_t n) {
  std::vector<Family> out;
  const char* const openers[] = {"<!", "<!DOCTYPE", "<![CDATA[", "<!--", "<?x", "<x", "</x", "<x a="};
  const char* const brackets[] = {"", "[", "]"};
  const char* const blanks[] = {"", " ", "\t", "\n", "="};
  const char* const quotes[] = {"", "\"", "'"};
  for (int set = 0; set < 4; ++set) {
    for (const char* opener : openers) {
      for (const char* bracket : brackets) {
        for (const char* blank : blanks) {
          for (const char* quote : quotes) {
            Family f;
            f.piece = std::string(opener) + bracket + blank + (set == 3 ? "\033$B\033(B" : "");
            f.head = set == 2 ? "<meta charset=shift_jis>" : "";
            f.tail = std::string(quote) + "y>";
            f.n = n;
            f.utf16 = set == 1;
            f.name = "set " + std::to_string(set) + " piece ";
            for (char c : f.piece) f.name += c >= ' ' && c < 127 ? std::string(1, c) : "\\x" + std::to_string(c);
            f.name += " tail " + f.tail;
            out.push_back(f);
          }
        }
      }
    }
  }
  return out;
}

inline std::vector<Family> AllFamilies() {
  std::vector<Family> all = MarkupFamilies();
  for (const Family& f : DeclarationFamilies()) all.push_back(f);
  for (const Family& f : ShiftFamilies()) all.push_back(f);
  for (const Family& f : SizeFamilies()) all.push_back(f);
  for (const Family& f : ElementFamilies()) all.push_back(f);
  return all;
}

}  // namespace hostile

#endif
