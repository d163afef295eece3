// SPDX-License-Identifier: MIT
// The tag, attribute and entity lookups over every row of their tables, numeric references, and
// the string helpers.
#include "lexing/vocabulary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The HTML standard's references as the filter's generated rows hold them.
struct StandardRow {
  // The included rows fill these fields by position, so their order must follow the data file. The
  // tests here read only the name and the first code point.
  const char* name;
  // This needs 32 bits because some references lie above 0xFFFF, such as Kopf at 0x1D542.
  std::uint32_t first;
  std::uint16_t second;
  std::uint16_t bare;
};
constexpr StandardRow kStandard[] = {
#include "data/html5_entities.inc"
};

// A plain scan that respects case and shares nothing with the lookups under test. It returns null
// when the standard lacks the name.
const StandardRow* StandardName(const char* name) {
  for (const StandardRow& row : kStandard)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

TEST(Tables, EveryTagRowIsFoundByItsNameInAnyCase) {
  // Row 0 has the empty name, and 0 is also what the lookup returns for an unknown tag, so the
  // loop starts at 1.
  for (int i = 1; i < TAG_COUNT; ++i) {
    const ElementRow& row = kElements[i];
    EXPECT_EQ(row.id, i) << "row n holds id n";
    std::string upper = row.name;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(IDTag(row.name), row.id) << row.name;
    EXPECT_EQ(IDTag(upper.c_str()), row.id) << upper;
  }
}

TEST(Tables, EveryAttributeRowIsFoundByItsName) {
  for (const AttrRec& row : HtmlInit.attributes) {
    EXPECT_EQ(IDAttrib(row.name), row.id) << row.name;
    // An id of 0 could not be told from a name that was not found.
    EXPECT_NE(row.id, 0);
  }
}

// The lookups find a name only whole: a name changed in any one byte, cut short or made longer is
// another row's name or none.
TEST(Tables, NearNamesAreOtherRowsOrNone) {
  // The two scans are slow reference answers for the lookups. They fold case as the lookups do,
  // and starting at 1 makes the empty name, left when a one-letter tag is cut short, give 0.
  auto tagRow = [](const std::string& n) {
    for (int i = 1; i < TAG_COUNT; ++i)
      if (ncstrcmp(kElements[i].name, n.c_str()) == 0) return static_cast<int>(i);
    return 0;
  };
  auto attrRow = [](const std::string& n) {
    for (const AttrRec& row : HtmlInit.attributes)
      if (ncstrcmp(row.name, n.c_str()) == 0) return static_cast<int>(row.id);
    // IDAttrib must know charset even when no row of the attribute table has that name.
    return n == "charset" ? static_cast<int>(ATTR_CHARSET) : 0;
  };
  std::vector<std::string> names;
  for (int i = 1; i < TAG_COUNT; ++i) names.push_back(kElements[i].name);
  // Tag and attribute names share one list, so each lookup is also tried on names close to the
  // other table's.
  for (const AttrRec& row : HtmlInit.attributes) names.push_back(row.name);
  for (const std::string& name : names) {
    std::vector<std::string> near = {name + "x", name + "_", name.substr(0, name.size() - 1)};
    for (std::size_t k = 0; k < name.size(); ++k) {
      // The bytes 0x5F and 0x7F differ only in bit 0x20, the bit that separates A from a, so a
      // fold that set it in every byte would confuse them. A replacement may also leave the name
      // unchanged, as 1 does in h1, and then the scan expects the row itself.
      for (char c : {'_', '\x7F', '-', '1', 'q'}) {
        std::string v = name;
        v[k] = c;
        near.push_back(v);
      }
    }
    for (const std::string& v : near) {
      EXPECT_EQ(IDTag(v.c_str()), tagRow(v)) << v;
      EXPECT_EQ(IDAttrib(v.c_str()), attrRow(v)) << v;
    }
  }
}

// Folding eight bytes at once folds each byte as the byte-wise comparison does, whatever its
// neighbours.
TEST(Tables, WordFoldingFoldsEveryByteAlone) {
  for (unsigned b = 0; b < 256; ++b) {
    // The neighbours include both ends of the folded range, 0x41 and 0x5A, and values with the
    // high bit set. 0xC1 is 0x41 plus that bit, and a carry out of a full 0xFF byte would show in
    // the next one.
    for (unsigned other : {0u, 0x41u, 0x5Au, 0x80u, 0xC1u, 0xFFu}) {
      for (int at = 0; at < 8; ++at) {
        unsigned char bytes[8];
        for (unsigned char& x : bytes) x = static_cast<unsigned char>(other);
        bytes[at] = static_cast<unsigned char>(b);
        std::uint64_t w = 0;
        std::memcpy(&w, bytes, 8);
        const std::uint64_t folded = name_hash::FoldWord(w);
        // All eight bytes are compared, so a change leaking into a neighbour fails too. Reading
        // byte i at bit 8 * i matches the order memcpy gives on a little-endian machine.
        for (int i = 0; i < 8; ++i)
          ASSERT_EQ((folded >> (8 * i)) & 0xFF, name_hash::Fold(bytes[i], true)) << b << " " << at;
      }
    }
  }
}

// A row of the filter's own table is found by its name; where the HTML standard has the name,
// its value is the standard's.
TEST(Tables, EveryEntityRowIsFoundByItsName) {
  int standard = 0;
  for (const EntityRec& row : HtmlInit.entities) {
    const StandardRow* known = StandardName(row.name);
    // The standard's value wins even where the filter's row holds another code: the row for lang
    // has 0x003C, but the lookup must give 0x27E8. A row with code 0 that the standard lacks is
    // not checked here.
    if (known != nullptr) {
      EXPECT_EQ(IDEntity(row.name), known->first) << row.name;
      ++standard;
    } else if (row.code != 0) {
      EXPECT_EQ(IDEntity(row.name), row.code) << row.name;
    }
  }
  // This guards the branch above: if the names stopped matching the standard's, its checks would
  // silently be skipped.
  EXPECT_GT(standard, 250);
}

// The exported tag table is the first rows of the table of elements, as the lookups and the
// handlers read them.
TEST(Tables, ExportedTagRowsAreTheFirstElements) {
  for (int i = 0; i < EXPORTED_TAG_COUNT; ++i) {
    const TagRec& row = HtmlInit.tags[i];
    EXPECT_STREQ(row.name, kElements[i].name);
    EXPECT_EQ(row.id, i);
    EXPECT_EQ(row.tagClass, TagClass(static_cast<u8>(i))) << row.name;
    EXPECT_EQ(row.style, TagStyle(static_cast<u8>(i))) << row.name;
    EXPECT_EQ(row.zero, 0);
  }
}

TEST(Tables, RowsThatShowTheContent) {
  // The values are written out because the test before this one only compares the tables with each
  // other and would still pass if both changed together.
  struct {
    const char* name;
    u8 id, tagClass, style;
  } tags[] = {{"", 0, 0, 0},           {"!--", 1, 0x04, 0},   {"a", 2, 0x08, 0},
              {"b", 13, 0x10, 13},     {"body", 20, 0x02, 0}, {"caption", 24, 0x10, 8},
              {"h1", 47, 0x01, 20},    {"p", 87, 0x02, 0},    {"pre", 91, 0x10, 38},
              {"table", 109, 0x08, 0}, {"td", 111, 0x08, 9},  {"textarea", 112, 0x04, 0},
              {"text", 113, 0x01, 0},  {"xmp", 124, 0x10, 40}};
  for (const auto& t : tags) {
    EXPECT_STREQ(HtmlInit.tags[t.id].name, t.name);
    EXPECT_EQ(TagClass(t.id), t.tagClass) << t.name;
    EXPECT_EQ(TagStyle(t.id), t.style) << t.name;
  }
  EXPECT_EQ(TagClass(200), 0);

  // These are the filter's own codes, read straight from the table because IDEntity would answer
  // with the standard's value for a name such as lang.
  struct {
    const char* name;
    u16 code;
  } entities[] = {{"nbsp", 0x00A0},  {"emsp", 0x0020},   {"and", 0x00B7},      {"lowbar", 0x0097},
                  {"image", 0x0069}, {"prop", 0x007E},   {"Prime", 0x0022},    {"prime", 0x0027},
                  {"lang", 0x003C},  {"verbar", 0x00A6}, {"vepsilon", 0x03AD}, {"zwnj", 0x200C}};
  for (const auto& e : entities) {
    const EntityRec* row = nullptr;
    // The comparison respects case, since Prime and prime are separate rows with the codes 0x0022
    // and 0x0027.
    for (const EntityRec& r : HtmlInit.entities)
      if (std::strcmp(r.name, e.name) == 0) row = &r;
    // The assertion ends the test before a missing row is dereferenced.
    ASSERT_NE(row, nullptr) << e.name;
    EXPECT_EQ(row->code, e.code) << e.name;
  }

  EXPECT_EQ(IDAttrib("pluginspage"), 115);
  EXPECT_EQ(IDAttrib("rel"), 73);
  EXPECT_EQ(IDAttrib("wrap"), 114);
}

TEST(Lookup, NamesThatAreNotInTheTables) {
  EXPECT_EQ(IDTag("TABLE"), 109);
  EXPECT_EQ(IDTag("Table"), 109);
  // A longer name must not match the row it begins with, and tex must not match text, which it
  // begins.
  EXPECT_EQ(IDTag("tablex"), 0);
  EXPECT_EQ(IDTag("tex"), 0);
  EXPECT_EQ(IDTag(""), 0);
  EXPECT_EQ(IDAttrib(""), 0);
  EXPECT_EQ(IDAttrib("checked"), 14);
  EXPECT_EQ(IDAttrib("HREF"), 43);
  EXPECT_EQ(IDAttrib("hre"), 0);
  EXPECT_EQ(IDEntity("AMp"), 0) << "entity names are case-sensitive";
  EXPECT_EQ(IDEntity("amp"), 0x0026);
  // Case is not folded for entities, so each of these two spellings has to be found as a name of
  // its own.
  EXPECT_EQ(IDEntity("Aelig"), 0x00C6);
  EXPECT_EQ(IDEntity("AElig"), 0x00C6);
  for (const char* zero : {"cos", "tanh", "sinh", "log", ""}) EXPECT_EQ(IDEntity(zero), 0) << zero;
}

// A name is the HTML standard's reference, of which most count only with their ";"; the filter's
// own rows give the names the standard lacks.
TEST(Lookup, TheStandardsReferencesFirst) {
  // The flag says whether the reference ended in a semicolon. With it emdash is 0x2014, without it
  // nothing. A bare notin also gives 0 and does not fall back to not, its beginning. A second
  // value of 0 means the reference has one code point.
  struct {
    const char* name;
    bool semicolon;
    u32 first;
    u16 second;
  } cases[] = {
      {"lang", true, 0x27E8, 0},
      {"lowbar", true, 0x005F, 0},
      {"prime", true, 0x2032, 0},
      {"and", true, 0x2227, 0},
      {"Dstrok", true, 0x0110, 0},
      {"emdash", true, 0x2014, 0},
      {"emdash", false, 0, 0},
      {"not", false, 0x00AC, 0},
      {"notin", false, 0, 0},
      {"euro", true, 0x20AC, 0},
      {"OElig", true, 0x0152, 0},
      {"Scaron", true, 0x0160, 0},
      {"Kopf", true, 0x1D542, 0},
      {"Kopf", false, 0, 0},
      {"AMP", false, 0x0026, 0},
      {"Eacute", false, 0x00C9, 0},
      {"cong", true, 0x2245, 0},
      {"varrho", true, 0x03F1, 0},
      {"NotEqualTilde", true, 0x2242, 0x0338},
      {"fjlig", true, 'f', 'j'},
      {"cos", true, 0, 0},
      {"kopf", true, 0x1D55C, 0},
      {"Kopfx", true, 0, 0},
  };
  for (const auto& c : cases) {
    EntityValue v = EntityCodePoints(c.name, c.semicolon);
    EXPECT_EQ(v.first, c.first) << c.name;
    EXPECT_EQ(v.second, c.second) << c.name;
  }
  // IDEntity returns the replacement character for 0x1D542, where plain truncation would give the
  // unrelated 0xD542.
  EXPECT_EQ(IDEntity("Kopf"), 0xFFFD) << "16 bits at most";
  // This function takes the whole reference, with ampersand and semicolon. The numeric form has no
  // second code point, although 0x2242 is also the first one of NotEqualTilde.
  EXPECT_EQ(EntitySecondCodePoint("&NotEqualTilde;"), 0x0338);
  EXPECT_EQ(EntitySecondCodePoint("&lang;"), 0);
  EXPECT_EQ(EntitySecondCodePoint("&#x2242;"), 0);
}

TEST(Lookup, NumericReferences) {
  // Parsing stops at the first character that is not a digit, so #x4g gives 4 and #169; gives
  // 0xA9. Without any digit the result is 0, while an explicit #0 gives 0xFFFD. Values over 16
  // bits also give 0xFFFD.
  struct {
    const char* name;
    u16 code;
  } cases[] = {{"#65", 0x41},      {"#x41", 0x41},      {"#X41", 0x41},     {"#x4g", 0x04},
               {"#65536", 0xFFFD}, {"#xFFFFF", 0xFFFD}, {"#xffff", 0xFFFF}, {"#", 0},
               {"#x", 0},          {"#0", 0xFFFD},           {"#a1", 0},         {"#169;", 0xA9},
               {"#00065", 0x41}};
  for (const auto& c : cases) EXPECT_EQ(IDEntity(c.name), c.code) << c.name;
  // The whole range of code points; beyond it, and surrogates, the replacement character.
  struct {
    const char* name;
    // 57343 is 0xDFFF, the last surrogate, and the long decimal number exceeds 32 bits, so it must
    // not wrap into the valid range. From 0x80 to 0x9F the windows-1252 characters apply, so 150,
    // which is 0x96, gives 0x2013. 0x81 and 0x9D have none there and stay as they are.
    u32 code;
  } wide[] = {{"#x1F600", 0x1F600}, {"#128512", 0x1F600}, {"#x10FFFF", 0x10FFFF},
              {"#65536", 0x10000},  {"#x110000", 0xFFFD}, {"#99999999999999", 0xFFFD},
              {"#xD800", 0xFFFD},   {"#57343", 0xFFFD},   {"#x000000041", 0x41},
              {"#x80", 0x20AC},     {"#150", 0x2013},     {"#x9F", 0x0178},
              {"#x81", 0x81},       {"#x9D", 0x9D},       {"#xA0", 0xA0}};
  for (const auto& c : wide) EXPECT_EQ(EntityCodePoints(c.name, true).first, c.code) << c.name;
}

TEST(Strings, Comparisons) {
  EXPECT_EQ(ncstrcmp("TaBle", "table"), 0);
  // The result is the difference at the first unequal byte, here the terminator of the shorter
  // string against a.
  EXPECT_EQ(ncstrcmp("text", "textarea"), -'a');
  EXPECT_EQ(ncstrcmp("b", "A"), 'b' - 'a');
  // As a signed char 0xE9 would be negative and sort before z.
  EXPECT_GT(ncstrcmp("\xE9", "z"), 0) << "bytes compare unsigned";
  EXPECT_EQ(ncstrcmp("[", "a"), '[' - 'a') << "only A to Z fold";
  EXPECT_EQ(hstrcmp("AMP", "amp"), 'A' - 'a');
  EXPECT_EQ(hstrcmp("amp", "amp"), 0);
  EXPECT_EQ(hstrcmpn("(Bxyz", "(B", 2), 0);
  EXPECT_NE(hstrcmpn("(Jxyz", "(B", 2), 0);
  // A count of zero or less compares nothing, so different strings count as equal.
  EXPECT_EQ(hstrcmpn("a", "b", 0), 0);
  EXPECT_EQ(hstrcmpn("a", "b", -1), 0);
  // The terminator ends the comparison before the count of 5 is used up.
  EXPECT_EQ(hstrcmpn("ab", "abc", 5), -'c');
  EXPECT_EQ(hstrlen(""), 0u);
  EXPECT_EQ(hstrlen("$)C"), 3u);
  // The string is lowered in place, so it has to be a writable array and not a literal.
  char s[] = "MiXeD [Z]";
  strToLwr(s);
  EXPECT_STREQ(s, "mixed [z]");
}

}  // namespace
