// SPDX-License-Identifier: MIT
// Lists: one record per nesting level (levels 0 to 9); at each item the mark of the item is
// written at the start of its paragraph: a bullet character, a picture, or a formatted number
// followed by "." and a tab.
#include "elements/lists.h"

#include <cstdint>
#include <cstring>

#include "elements/anchors.h"
#include "lexing/attr_values.h"
#include "input/charset_names.h"
#include "charsets.h"
#include "base/containers.h"
#include "data/html_tables.h"
#include "elements/rules_graphics.h"
#include "base/so_calls.h"
#include "styles/tag_stack.h"
#include "styles/text_output.h"
#include "styles/typefaces.h"
#include "lexing/attributes.h"
#include "lexing/vocabulary.h"
#include "styles/styles.h"

namespace {

// List kinds (the low bits of ListLevelRec::Flags).
// Number styles.
constexpr u16 NUM_NONE = 0x40;  // an item type that names no style: decimal
constexpr u16 NUM_DECIMAL = 0x80;
constexpr u16 NUM_UPPER_ALPHA = 0x100;
constexpr u16 NUM_LOWER_ALPHA = 0x200;
constexpr u16 NUM_UPPER_ROMAN = 0x400;
constexpr u16 NUM_LOWER_ROMAN = 0x800;
constexpr u16 NUM_STYLES = 0x0FE0;
// Other bits.

constexpr u16 BULLET_DISC = 0x2022;
constexpr u16 BULLET_CIRCLE = 0x25CB;
constexpr u16 BULLET_SQUARE = 0x25AA;

u16 DefaultBullet(int level) {
  if (level == 0) return BULLET_DISC;
  if (level == 1) return BULLET_CIRCLE;
  return BULLET_SQUARE;
}

// The value of an attribute of the current tag into the shared attribute buffer, at most limit
// characters; false when the tag does not carry it with a value.

ListLevelRec* LevelRec(i16 level, HtmlProc* proc) {
  if (level < 0 || level >= LIST_LEVELS) return nullptr;
  return &proc->save.listLevels[level];
}

bool KeywordIs(const char* value, u16 row, bool withCase) {
  const char* name = KeywordName(row);
  if (name == nullptr) return false;
  return (withCase ? hstrcmp(value, name) : ncstrcmp(value, name)) == 0;
}

// The number style bit a type value names, or 0 when it names none.
u16 NumberStyle(const char* value) {
  struct Row {
    u16 keyword;
    bool withCase;
    u16 style;
  };
  static constexpr Row rows[] = {
      {KW_DIGIT_1, true, NUM_DECIMAL},         {KW_UPPER_A, true, NUM_UPPER_ALPHA},
      {KW_LOWER_A, true, NUM_LOWER_ALPHA},     {KW_UPPER_I, true, NUM_UPPER_ROMAN},
      {KW_LOWER_I, true, NUM_LOWER_ROMAN},     {KW_UPPERALPHA, false, NUM_UPPER_ALPHA},
      {KW_LOWERALPHA, false, NUM_LOWER_ALPHA}, {KW_UPPERROMAN, false, NUM_UPPER_ROMAN},
      {KW_LOWERROMAN, false, NUM_LOWER_ROMAN},
  };
  for (const Row& r : rows) {
    if (KeywordIs(value, r.keyword, r.withCase)) return r.style;
  }
  return 0;
}

u16 BulletKeyword(const char* value) {
  if (KeywordIs(value, KW_CIRCLE, false)) return BULLET_CIRCLE;
  if (KeywordIs(value, KW_SQUARE, false)) return BULLET_SQUARE;
  return BULLET_DISC;
}

// A dingbat value: an entity name, or "&name;". 0 when it names nothing usable.
u16 DingbatMark(char* value) {
  if (value[0] != '&') {
    u16 code = IDEntity(value);
    return code != 0 ? code : static_cast<u8>(value[0]);
  }
  char* name = value + 1;
  if (char* semi = std::strchr(name, ';')) *semi = '\0';
  u16 code = IDEntity(name);
  return code != 0 ? code : BULLET_DISC;
}

void BeginOrderedLevel(ListLevelRec* r, HtmlProc* proc) {
  r->Flags = static_cast<u16>((r->Flags & ~LL_KINDS) | LL_OL);
  r->Skip = 0;
  r->Flags &= static_cast<u16>(~LL_HEADER);
  if (FindAttribute(ATTR_INHERIT, proc)) {
    r->Flags |= LL_INHERIT;
  } else {
    r->Flags &= static_cast<u16>(~LL_INHERIT);
  }
  if (FindAttribute(ATTR_COMPACT, proc)) {
    r->Flags |= LL_COMPACT;
  } else {
    r->Flags &= static_cast<u16>(~LL_COMPACT);
  }
  if (ReadAttr(ATTR_START, 32, proc) || ReadAttr(ATTR_SEQNUM, 32, proc)) {
    // The first item gets the start number: the counter stands one below it.
    u32 start = static_cast<u32>(StrToLong(proc->attrValueBuffer, 0, proc));
    i16 counter = static_cast<i16>(static_cast<u16>(start - 1u));
    r->Counter = counter < 0 ? 0 : counter;
  } else if (FindAttribute(ATTR_CONTINUE, proc)) {
    r->Counter = static_cast<i16>(r->SavedCounter);
  } else {
    r->Counter = 0;
  }
  r->Flags &= static_cast<u16>(~NUM_STYLES);
  u16 style = NUM_DECIMAL;
  if (ReadAttr(ATTR_TYPE, 12, proc)) {
    u16 named = NumberStyle(proc->attrValueBuffer);
    if (named != 0) style = named;
  }
  r->Flags |= style;
}

void BeginBulletLevel(ListLevelRec* r, HtmlProc* proc) {
  r->Flags = static_cast<u16>((r->Flags & ~LL_KINDS) | LL_UL);
  r->Counter = 0;
  if (FindAttribute(ATTR_COMPACT, proc)) {
    r->Flags |= LL_COMPACT;
  } else {
    r->Flags &= static_cast<u16>(~LL_COMPACT);
  }
  r->ImageRef = 0;
  r->Flags &= static_cast<u16>(~LL_HEADER);
  if (FindAttribute(ATTR_PLAIN, proc)) {
    r->Bullet = 0;
  } else if (ReadAttr(ATTR_SRC, 1022, proc)) {
    r->ImageRef = HTMLPutPropertyString(proc->attrValueBuffer, proc);
    r->Bullet = 0;
  } else if (ReadAttr(ATTR_TYPE, 16, proc)) {
    r->Bullet = BulletKeyword(proc->attrValueBuffer);
  } else if (ReadAttr(ATTR_DINGBAT, 32, proc)) {
    r->Bullet = DingbatMark(proc->attrValueBuffer);
  }
}

// Appends text to the NUL-terminated buffer while its length stays below limit.
void AppendLimited(char* buffer, const char* text, u32 count, u32 limit) {
  u32 length = static_cast<u32>(std::strlen(buffer));
  for (u32 i = 0; i < count && length < limit; ++i) buffer[length++] = text[i];
  buffer[length] = '\0';
}

// Roman numeral of n (1 to 3999) into out, most significant first; returns its length.
u32 Roman(u16 n, bool upper, char* out) {
  const char* ones = KeywordName(upper ? KW_ROMAN_ONES_UPPER : KW_ROMAN_ONES_LOWER);
  const char* fives = KeywordName(upper ? KW_ROMAN_FIVES_UPPER : KW_ROMAN_FIVES_LOWER);
  if (ones == nullptr || fives == nullptr) return 0;
  u32 length = 0;
  u16 place = 1000;
  for (int p = 3; p >= 0; --p, place = static_cast<u16>(place / 10)) {
    u16 d = static_cast<u16>((n / place) % 10);
    char one = ones[p];
    char five = p < 3 ? fives[p] : '\0';
    char ten = p < 3 ? ones[p + 1] : '\0';
    if (d == 9) {
      out[length++] = one;
      out[length++] = ten;
    } else if (d >= 5) {
      out[length++] = five;
      for (u16 k = 5; k < d; ++k) out[length++] = one;
    } else if (d == 4) {
      out[length++] = one;
      out[length++] = five;
    } else {
      for (u16 k = 0; k < d; ++k) out[length++] = one;
    }
  }
  return length;
}

}  // namespace

i16 ProcessBeginList(TagStackEntry* token, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (s.textFlags & TF_CONTENT) {
    if (s.textFlags & TF_HAS_TEXT) LeaveContentWithParaBreak(proc);
    // An outermost list is set off by an empty paragraph.
    if (s.listLevel < 0) LeaveContentWithParaBreak(proc);
  }

  if (s.listLevel < 0) {
    for (int level = 0; level < LIST_LEVELS; ++level)
      s.listLevels[level].Bullet = DefaultBullet(level);
  } else if (const ListLevelRec* cur = LevelRec(s.listLevel, proc); cur && (cur->Flags & LL_DL)) {
    // A list directly inside a definition list starts the bullets afresh below it.
    for (int level = s.listLevel + 1; level < LIST_LEVELS; ++level) {
      s.listLevels[level].Bullet = DefaultBullet(level - s.listLevel - 1);
    }
  }

  u8 tag = token != nullptr ? token->TagId : static_cast<u8>(TAG_NONE);
  if (tag != TAG_OL && tag != TAG_UL && tag != TAG_MENU && tag != TAG_DIR) return 0;

  // The level counts every list begin; it stops at the largest 16-bit level rather than wrap to
  // "not in a list", which would leave every later list of the document without marks.
  if (s.listLevel < INT16_MAX) s.listLevel = static_cast<i16>(s.listLevel + 1);
  if (ListLevelRec* r = LevelRec(s.listLevel, proc)) {
    switch (tag) {
      case TAG_OL:
        BeginOrderedLevel(r, proc);
        break;
      case TAG_UL:
        BeginBulletLevel(r, proc);
        break;
      default:
        r->Flags = static_cast<u16>((r->Flags & ~LL_KINDS) | (tag == TAG_MENU ? LL_MENU : LL_DIR));
        r->Counter = 0;
        break;
    }
  }
  s.textFlags |= TF_LIST_ITEM_BEGUN;
  return 0;
}

i16 ProcessBeginListItem(TagStackEntry* /*token*/, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (s.listLevel < 0) {
    if (s.textFlags & TF_CONTENT) LeaveContentWithParaBreak(proc);
    return 0;
  }
  if (s.textFlags & TF_HAS_TEXT) LeaveContentWithParaBreak(proc);

  ListLevelRec* r = LevelRec(s.listLevel, proc);
  if (r == nullptr) {
    // Levels without a record get a plain bullet, written as text.
    PutUnicodeCharacter(BULLET_DISC, proc);
  } else {
    if (r->Flags & LL_DL) return 0;
    u16 mark = 0;
    u32 picture = 0;
    r->Counter = static_cast<i16>(static_cast<u16>(r->Counter) + 1u);
    if (r->Flags & LL_OL) {
      r->Counter = static_cast<i16>(static_cast<u16>(r->Counter) + static_cast<u16>(r->Skip));
      r->Skip = 0;
      r->ItemFlags = r->Flags;
      mark = 0x40;
      if (ReadAttr(ATTR_VALUE, 31, proc)) {
        i32 value = StrToLong(proc->attrValueBuffer, 0, proc);
        if (value != 0) r->Counter = static_cast<i16>(static_cast<u16>(static_cast<u32>(value)));
      } else if (ReadAttr(ATTR_SKIP, 31, proc)) {
        r->Skip = static_cast<i16>(
            static_cast<u16>(static_cast<u32>(StrToLong(proc->attrValueBuffer, 0, proc))));
      }
      if (ReadAttr(ATTR_TYPE, 12, proc)) {
        u16 named = NumberStyle(proc->attrValueBuffer);
        r->ItemFlags = static_cast<u16>((r->ItemFlags & 0xF01F) | (named != 0 ? named : NUM_NONE));
      }
    } else if (r->Flags & LL_UL) {
      if (r->ImageRef != 0) {
        picture = r->ImageRef;
      } else {
        mark = r->Bullet;
      }
      if (ReadAttr(ATTR_SRC, 1022, proc)) {
        picture = HTMLPutPropertyString(proc->attrValueBuffer, proc);
      } else if (ReadAttr(ATTR_TYPE, 15, proc)) {
        mark = BulletKeyword(proc->attrValueBuffer);
        picture = 0;
      } else if (ReadAttr(ATTR_DINGBAT, 1022, proc)) {
        picture = 0;
        mark = DingbatMark(proc->attrValueBuffer);
        if (mark == 0) mark = r->Bullet;
      }
    } else if (r->Flags & (LL_MENU | LL_DIR)) {
      mark = BULLET_DISC;
    }
    r->Flags &= static_cast<u16>(~LL_HEADER);

    // The mark of an item inside a hyperlink is not underlined.
    bool inLink = (s.runFlags & RF_IN_LINK) != 0;
    if (inLink) SOSetAttribute(SO_KEY_CHAR_ATTRIBUTE, SO_ATTR_UNDERLINE, 0, 0, proc);
    if (picture != 0) {
      IncludeGraphic(picture, NO_REF, 0, 0, 0, proc);
      SOPutSpecialChar(SO_SPECIAL_TAB, proc);
      s.lastChar = 0x20;
    } else if (mark != 0) {
      PutBullet(mark, proc);
    }
    if (inLink) SOSetAttribute(SO_KEY_CHAR_ATTRIBUTE, SO_ATTR_UNDERLINE, 1, 0, proc);
  }
  s.textFlags |= TF_LIST_ITEM_BEGUN;
  s.textFlags &= static_cast<u16>(~TF_CONTENT);
  return 0;
}

void PutBullet(u16 mark, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (mark == 0 || s.listLevel < 0) return;
  s.textFlags |= TF_HAS_TEXT;
  u32 cs = MapCSToSO(s.currentCharSet);
  bool charSetChanged = cs != SO_CS_UNICODE;
  if (charSetChanged) SOSetCharSet(SO_CS_UNICODE, proc);
  const StyleRec* style = TagStackGetCurStyle(proc);
  u8 typeface = style != nullptr ? style->Typeface : 1;
  bool typefaceChanged = typeface != 1;
  if (typefaceChanged) PutTypeface(1, proc);

  if (const ListLevelRec* r = LevelRec(s.listLevel, proc)) {
    if (r->Flags & LL_OL) {
      char* handle = nullptr;
      char* buffer = StringCreate(1024, &handle, proc);
      if (buffer == nullptr) return;
      BuildFmtNumber(static_cast<u16>(s.listLevel), buffer, 1022, proc);
      HtmlPutString(buffer, proc);
      PutUnicodeCharacter('.', proc);
      StringDestroy(handle, proc);
    } else if (r->Flags & (LL_UL | LL_MENU | LL_DIR)) {
      PutUnicodeCharacter(mark, proc);
    }
  } else {
    PutUnicodeCharacter(BULLET_DISC, proc);
  }
  SOPutSpecialChar(SO_SPECIAL_TAB, proc);
  s.lastChar = 0x20;

  if (typefaceChanged) PutTypeface(typeface, proc);
  if (charSetChanged) SOSetCharSet(cs, proc);
}

void BuildFmtNumber(u16 level, char* buffer, u16 size, HtmlProc* proc) {
  if (buffer == nullptr || size == 0 || level >= LIST_LEVELS) return;
  size = static_cast<u16>(size - 1);
  const ListLevelRec& r = proc->save.listLevels[level];
  if (level > 0 && (r.Flags & LL_INHERIT)) {
    BuildFmtNumber(static_cast<u16>(level - 1), buffer, size, proc);
    AppendLimited(buffer, ".", 1, size);
  }

  u16 n = static_cast<u16>(r.Counter);
  u16 style = r.ItemFlags;
  char digits[24];  // the longest forms: 15 roman digits, 5 decimal digits, 4 letters
  u32 length = 0;
  if (style & (NUM_UPPER_ALPHA | NUM_LOWER_ALPHA)) {
    // Bijective base 26: 1 A, 26 Z, 27 AA.
    char base = (style & NUM_UPPER_ALPHA) ? 'A' : 'a';
    char reversed[8];
    u32 count = 0;
    do {
      n = static_cast<u16>(n - 1);
      reversed[count++] = static_cast<char>(base + n % 26);
      n = static_cast<u16>(n / 26);
    } while (n != 0);
    while (count > 0) digits[length++] = reversed[--count];
  } else if (style & (NUM_UPPER_ROMAN | NUM_LOWER_ROMAN)) {
    length = Roman(n > 3999 ? 3999 : n, (style & NUM_UPPER_ROMAN) != 0, digits);
  } else {
    char reversed[8];
    u32 count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + n % 10);
      n = static_cast<u16>(n / 10);
    } while (n != 0);
    while (count > 0) digits[length++] = reversed[--count];
  }
  AppendLimited(buffer, digits, length, size);
}
