// SPDX-License-Identifier: MIT
// What a begin tag means for the output: the dispatcher frame, the document-level tags (body,
// head with its character-set look-ahead, html, meta, title, base, link), the frameset, the mode
// tags, links and forms. Text-block tags, tables, lists, rules, anchors and fonts have handlers
// of their own; the frame selects the element's table style when a case asks for it.
#include "elements/begin_tags.h"

#include <cstring>

#include "charsets.h"
#include "elements/anchors.h"
#include "lexing/attr_values.h"
#include "elements/block_tags.h"
#include "input/charset_names.h"
#include "input/charset_prescan.h"
#include "base/containers.h"
#include "input/decoder.h"
#include "data/html_tables.h"
#include "elements/lists.h"
#include "elements/rules_graphics.h"
#include "base/so_calls.h"
#include "styles/styles.h"
#include "tables/table_tags.h"
#include "styles/text_output.h"
#include "lexing/token_loop.h"
#include "lexing/tokenizer.h"
#include "elements/inline_tags.h"
#include "lexing/attributes.h"
#include "lexing/vocabulary.h"

namespace {

constexpr u32 MAX_ADDRESS_CHARS = 511;
constexpr u32 BUFFER_BYTES = 1024;

u32 NextNoteNumber(HtmlProc* proc) {
  proc->save.noteCounter += 1;
  return proc->save.noteCounter;
}

void BeginProperty(u32 number, u32 kind, HtmlProc* proc) {
  SOTaggedRangeRec record{kind, 0};
  SOBeginTaggedRange(SO_RANGE_PROPERTY, number, &record, proc);
}

// The character-set declaration of a meta tag: a charset attribute, or http-equiv content-type
// with a charset in its content. True when it made a set current.
//
// A byte-order mark wins over every declaration: a UTF-16 document is decoded as UTF-16 whatever
// it declares (its characters are Unicode, and announcing any other set would misname every one
// of them), and a UTF-8 one as UTF-8. A UTF-16 label in a byte-oriented document means UTF-8,
// as browsers read it; a name the filter does not know declares nothing.
bool DeclareCharset(u16 cs, HtmlProc* proc) {
  if (cs == CS_NONE || proc->utf16ByteOrder != 0 || proc->byteOrderMark) return false;
  if (cs == CS_UNICODE) cs = CS_UTF8;
  proc->save.currentCharSet = cs;
  DecoderSetsChanged(proc);
  SOSetCharSet(MapCSToSO(cs), proc);
  return true;
}

bool ApplyCharsetDeclaration(HtmlProc* proc) {
  u16 cs = CS_NONE;
  if (ReadAttr(ATTR_CHARSET, 1022, proc)) {
    cs = CharsetLabelCode(proc->attrValueBuffer,
                          static_cast<u32>(std::strlen(proc->attrValueBuffer)));
  } else if (ReadAttr(ATTR_HTTP_EQUIV, 1022, proc) &&
             ncstrcmp(proc->attrValueBuffer, "content-type") == 0 &&
             ReadAttr(ATTR_CONTENT, 1022, proc)) {
    cs = ContentCharset(proc->attrValueBuffer,
                        static_cast<u32>(std::strlen(proc->attrValueBuffer)));
  }
  return DeclareCharset(cs, proc);
}

void BeginBody(Token* token, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (s.runFlags & RF_TITLE) {
    SOEndTaggedRange(SO_RANGE_PROPERTY, s.noteCounter, proc);
    s.runFlags &= ~RF_TITLE;
    s.textFlags &= static_cast<u16>(~TF_CONTENT);
    s.lastChar = 0;
  }
  if (ReadAttr(ATTR_TEXT, 15, proc)) {
    u32 c = IDColor(proc->attrValueBuffer, proc);
    if (c != s.textColor || s.textColorMode != 0) {
      SOSetTextColor(SO_COLOR_GIVEN, c & 0x00FFFFFF, proc);
      s.textColor = c;
      s.textColorMode = 0;
      StyleRec change{};
      change.StyleNumber = FONT_RECORD_NUMBER;
      change.Color = c;
      SOSetTextColor(SO_COLOR_GIVEN, c & 0x00FFFFFF, proc);
      SelectCustomStyle(token, &change, proc);
    }
  }
  if (ReadAttr(ATTR_LINK, 15, proc)) s.linkColor = IDColor(proc->attrValueBuffer, proc);
  if (ReadAttr(ATTR_BGCOLOR, 15, proc) || ReadAttr(ATTR_RGB, 15, proc)) {
    u32 c = IDColor(proc->attrValueBuffer, proc);
    if (c != s.docBackColor) {
      SOSetAttribute(SO_KEY_BACKGROUND, c, 0, 0, proc);
      s.docBackColor = c;
    }
  }
  s.runFlags = (s.runFlags & ~RF_HEAD) | RF_BODY;
}

// The head's tokens read ahead, up to a character-set declaration that takes effect, or the
// html, head or body tag.
struct HeadTokens : TokenContext {
  HtmlProc* proc;
  bool declared;
  bool Take(Token& t, i32, char*) {
    if ((t.TokenKind & (TOKEN_CHAR | TOKEN_ENTITY)) || t.TagId == 0) return true;
    if ((t.TokenKind & TOKEN_BEGINTAG) && t.TagId == TAG_META && ApplyCharsetDeclaration(proc)) {
      declared = true;
      return false;
    }
    return !(t.TagId == TAG_HTML || t.TagId == TAG_BODY || t.TagId == TAG_HEAD);
  }
};

// Reads ahead through the head so that a character-set declaration anywhere in it takes effect
// before the head's text is decoded, then goes back. Where the head's tags declare none, the
// prescan of the document's first bytes (made when the stream was opened) may still have found
// one (a meta tag in a script's text, or after an attribute the tokenizer reads otherwise).
void HeadLookAhead(HtmlProc* proc) {
  proc->save.runFlags |= RF_HEAD;
  const ReadAhead mark = BeginReadAhead(proc);
  char* handle = nullptr;
  char* buffer = StringCreate(BUFFER_BYTES, &handle, proc);
  if (buffer == nullptr) return;
  HeadTokens head{{}, proc, false};
  ReadTokens(head, buffer, 1022, proc);
  const bool declared = head.declared;
  StringDestroy(handle, proc);
  EndReadAhead(mark, proc);
  if (!declared && (proc->readState & RS_READ_STOPPERS) == 0 &&
      proc->prescanCharSet != proc->save.currentCharSet)
    DeclareCharset(proc->prescanCharSet, proc);
}

u32 MetaKind(const char* name) {
  if (ncstrcmp(name, "author") == 0) return SO_PROP_AUTHOR;
  if (ncstrcmp(name, "description") == 0) return SO_PROP_DESCRIPTION;
  if (ncstrcmp(name, "keywords") == 0) return SO_PROP_KEYWORDS;
  if (ncstrcmp(name, "subject") == 0) return SO_PROP_SUBJECT;
  if (ncstrcmp(name, "generator") == 0) return SO_PROP_GENERATOR;
  return SO_PROP_OTHER;
}

void BeginMeta(HtmlProc* proc) {
  ApplyCharsetDeclaration(proc);
  if (!ReadAttr(ATTR_NAME, 1022, proc)) return;
  const u32 nameSet = ValueHostCharSet(proc);
  const bool nameUnicode = proc->valueForm == VALUE_UNICODE;
  char* handle = nullptr;
  char* content = StringCreate(BUFFER_BYTES, &handle, proc);
  if (content == nullptr) return;
  if (GetAttributeString(ATTR_CONTENT, content, 1023, proc)) {
    // Each string is announced in the set of its bytes, and the current set again after them.
    const u32 contentSet = ValueHostCharSet(proc);
    const bool contentUnicode = proc->valueForm == VALUE_UNICODE;
    const u32 current = MapCSToSO(proc->save.currentCharSet);
    const char* name = proc->attrValueBuffer;
    u32 kind = MetaKind(name);
    u32 n = NextNoteNumber(proc);
    BeginProperty(n, kind, proc);
    SOSetCharSet(kind == SO_PROP_OTHER ? nameSet : contentSet, proc);
    if (kind == SO_PROP_OTHER) {
      SOTaggedRangeRec record{SO_PROP_OTHER, 0};
      SOBeginTaggedRange(SO_RANGE_PROPERTY_NAME, n, &record, proc);
      HtmlPutValue(name, nameUnicode, proc);
      SOEndTaggedRange(SO_RANGE_PROPERTY_NAME, n, proc);
      if (contentSet != nameSet) SOSetCharSet(contentSet, proc);
    }
    HtmlPutValue(content, contentUnicode, proc);
    SOEndTaggedRange(SO_RANGE_PROPERTY, n, proc);
    if (contentSet != current) SOSetCharSet(current, proc);
  }
  StringDestroy(handle, proc);
}

void BeginTitle(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  s.runFlags |= RF_TITLE;
  s.textFlags &= static_cast<u16>(~TF_CONTENT);
  s.lastChar = 0;
  BeginProperty(NextNoteNumber(proc), SO_PROP_TITLE, proc);
  SOSetCharSet(MapCSToSO(s.currentCharSet), proc);
}

void BeginHtml(HtmlProc* proc) {
  if (ReadAttr(ATTR_VERSION, 63, proc)) {
    u32 n = NextNoteNumber(proc);
    BeginProperty(n, SO_PROP_VERSION, proc);
    HtmlPutString(proc->attrValueBuffer, proc);
    SOEndTaggedRange(SO_RANGE_PROPERTY, n, proc);
  }
  proc->save.runFlags |= RF_HTML;
}

// A property whose text is an address, one character per byte (a value read as Unicode: per
// character it holds).
void PutAddressProperty(u32 kind, HtmlProc* proc) {
  u32 n = NextNoteNumber(proc);
  BeginProperty(n, kind, proc);
  PutValueCharacters(proc->attrValueBuffer, MAX_ADDRESS_CHARS, proc);
  SOEndTaggedRange(SO_RANGE_PROPERTY, n, proc);
}

void BeginLink(HtmlProc* proc) {
  if (!ReadAttr(ATTR_REV, 1022, proc) || ncstrcmp(proc->attrValueBuffer, KeywordName(KW_MADE)) != 0)
    return;
  if (ReadAttr(ATTR_HREF, 1022, proc)) PutAddressProperty(SO_PROP_AUTHOR, proc);
}

void BeginHidden(HtmlProc* proc) {
  SOBeginTaggedRange(SO_RANGE_HIDDEN, NextNoteNumber(proc), nullptr, proc);
}

// The frameset cases; tags of frameset content are handled here only.
void FramesetCase(Token* token, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  bool framesetMode = (s.runFlags & RF_FRAMESET) != 0;
  switch (token->TagId) {
    case TAG_FRAMESET:
      // Once the body's content has begun, a frameset outside any other is no part of the
      // document.
      if (!framesetMode && s.framesetDepth == 0 &&
          ((s.framesetFlags & FS_BODY_BEGUN) != 0 ||
           ((s.textFlags & TF_HAS_TEXT) != 0 && (s.runFlags & RF_TITLE) == 0)))
        break;
      s.runFlags |= RF_FRAMESET;
      s.framesetDepth = static_cast<u16>(s.framesetDepth + 1);
      s.framesetFlags |= FS_DOCUMENT;
      break;
    case TAG_NOFRAMES:
      if (framesetMode) {
        s.runFlags &= ~RF_FRAMESET;
        BeginHidden(proc);
      }
      break;
    case TAG_FRAME:
      if (framesetMode && (s.runFlags & RF_IN_LINK) == 0 && ReadAttr(ATTR_SRC, 1022, proc))
        PutLinkRange(proc->attrValueBuffer, false, proc);
      break;
    default:
      break;
  }
}

// The begin tags that begin the body's content (as its text does), after which a frameset is
// ignored: the body itself and the elements that are content wherever they stand.
constexpr TagSet kBodyContentTags = {
    TAG_BODY,  TAG_PRE, TAG_LISTING, TAG_LI,    TAG_DD,   TAG_DT,    TAG_APPLET, TAG_MARQUEE,
    TAG_OBJECT, TAG_TABLE, TAG_AREA, TAG_BR,    TAG_IMG,  TAG_IMAGE, TAG_INPUT,  TAG_WBR,
    TAG_HR,    TAG_TEXTAREA, TAG_XMP, TAG_IFRAME, TAG_SELECT};

// The begin cases of the table of elements. Returns 1 when the element takes its table style.
i16 TagCase(Token* token, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  const ElementRow& element = ElementOf(token->TagId);
  if (IsTextBlockTag(token->TagId)) return ProcessTextBlockTag(token, proc);
  s.runFlags |= element.runFlag;
  switch (element.begin) {
    case BeginCase::Head:
      HeadLookAhead(proc);
      return 0;
    case BeginCase::Html:
      BeginHtml(proc);
      return 0;
    case BeginCase::Meta:
      BeginMeta(proc);
      return 0;
    case BeginCase::Title:
      BeginTitle(proc);
      return 0;
    case BeginCase::Base:
      if (ReadAttr(ATTR_HREF, 1022, proc)) PutAddressProperty(SO_PROP_BASE, proc);
      return 0;
    case BeginCase::Link:
      BeginLink(proc);
      return 0;
    case BeginCase::Frameset:
      FramesetCase(token, proc);
      return 0;
    case BeginCase::Comment:
      s.runFlags |= RF_COMMENT;
      BeginHidden(proc);
      return 0;
    case BeginCase::Area:
      if ((s.runFlags & RF_MAP) && (s.runFlags & RF_IN_LINK) == 0 &&
          ReadAttr(ATTR_HREF, 1022, proc))
        PutLinkRange(proc->attrValueBuffer, false, proc);
      return 0;
    case BeginCase::Inc:
      if ((s.runFlags & RF_IN_LINK) == 0 && ReadAttr(ATTR_SRC, 1022, proc))
        PutLinkRange(proc->attrValueBuffer, true, proc);
      return 0;
    case BeginCase::Input:
      if (ReadAttr(ATTR_TYPE, 1022, proc) &&
          ncstrcmp(proc->attrValueBuffer, KeywordName(KW_TEXT)) == 0 &&
          ReadAttr(ATTR_VALUE, 1022, proc)) {
        // The field's value is text like any other: a blank after it is kept, one at its end
        // folds with the blanks that follow.
        const char* value = proc->attrValueBuffer;
        const std::size_t length = std::strlen(value);
        const u16 before = s.lastChar;
        HtmlPutString(value, proc);
        const u8 last = length == 0 ? 0 : static_cast<u8>(value[length - 1]);
        s.lastChar = length == 0 ? before : last == 0x0A ? 0 : last;
      }
      return 0;
    case BeginCase::Form:
      if (s.textFlags & TF_CONTENT) LeaveContentWithParaBreak(proc);
      return 0;
    case BeginCase::Option:
      if ((s.runFlags & RF_SELECT) && (s.textFlags & TF_CONTENT)) LeaveContentWithParaBreak(proc);
      return 0;
    case BeginCase::TableTag:
      return ProcessBeginTableTag(token, proc) != 0 ? 1 : 0;
    case BeginCase::Anchor:
      return ProcessBeginAnchor(token, proc) != 0 ? 1 : 0;
    case BeginCase::Rule:
      return ProcessBeginHR(token, proc) != 0 ? 1 : 0;
    case BeginCase::Font:
      ProcessBeginFont(token, proc);
      return 0;
    case BeginCase::List:
      return ProcessBeginList(token, proc) != 0 ? 1 : 0;
    case BeginCase::ListItem:
      return ProcessBeginListItem(token, proc) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

i16 ProcessBeginTag(Token* token, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  const u8 tag = token->TagId;
  if (tag == 0) return 0;
  s.textFlags &= static_cast<u16>(~TF_NO_BEGIN_TAG_YET);

  i16 marked = 0;
  const BeginCase begin = ElementOf(tag).begin;
  if (kBodyContentTags.Has(tag)) s.framesetFlags |= FS_BODY_BEGUN;
  if (begin == BeginCase::Body) {
    BeginBody(token, proc);
  } else if (s.runFlags & RF_FRAMESET) {
    if (begin == BeginCase::Frameset) FramesetCase(token, proc);
  } else if (begin == BeginCase::Style) {
    marked = 1;
  } else if (begin == BeginCase::TableTag) {
    // The commonest case in tables, straight to its handler.
    s.runFlags |= ElementOf(tag).runFlag;
    marked = ProcessBeginTableTag(token, proc) != 0 ? 1 : 0;
  } else {
    marked = TagCase(token, proc);
  }

  if (marked) {
    if (token->StyleIndex == 0) token->StyleIndex = TagStyle(tag);
    SelectStyle(token, proc);
  }
  return 0;
}
