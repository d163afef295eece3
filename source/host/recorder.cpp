// The recording host's output routines. Each is called through its own function type and finds
// its recorder from the two user values.
#include "recorder.h"

#include <cstring>

namespace vshost {
namespace {

CallArg Num(std::uint32_t value) {
  CallArg a;
  a.kind = CallArg::Number;
  a.value = value;
  return a;
}

CallArg Record(const void* record, int words) {
  CallArg a;
  if (record == nullptr) {
    a.kind = CallArg::NullRecord;
    return a;
  }
  a.kind = CallArg::Record;
  a.words.resize(static_cast<std::size_t>(words));
  std::memcpy(a.words.data(), record, sizeof(std::uint32_t) * static_cast<std::size_t>(words));
  return a;
}

CallArg Text8(const char* text) {
  CallArg a;
  if (text == nullptr) {
    a.kind = CallArg::NullRecord;
    return a;
  }
  a.kind = CallArg::String8;
  a.text8 = text;
  return a;
}

CallArg Text16(const VS_U16* text, std::uint32_t length) {
  CallArg a;
  if (text == nullptr) {
    a.kind = CallArg::NullRecord;
    return a;
  }
  a.kind = CallArg::String16;
  a.text16.assign(reinterpret_cast<const char16_t*>(text), length);
  return a;
}

Recorder* R(VS_U32 u1, VS_U32 u2) { return Recorder::FromUser(u1, u2); }

VS_U16 PutChar(VS_U16 ch, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_PUTCHAR, "SOPutChar").args = {Num(ch)};
  return 0;
}
VS_U16 PutSpecialChar(VS_U16 kind, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_PUTSPECIALCHAR, "SOPutSpecialChar").args = {Num(kind)};
  return 0;
}
VS_U16 SetFontSize(VS_U16 halfPoints, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_SETFONTSIZE, "SOSetFontSize").args = {Num(halfPoints)};
  return 0;
}
VS_U16 PutBreak(VS_U16 type, VS_U32 zero, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = r->Add(SO_PUTBREAK, "SOPutBreak");
  call.args = {Num(type), Num(zero)};
  if (type == SO_BREAK_DOCUMENT) r->MarkEnded();
  VS_U16 answer = 0;
  if (r->stopAtBreaks() && (type == SO_BREAK_PARAGRAPH || type == SO_BREAK_ROW)) answer = 1;
  if (answer != 0) {
    call.hasResult = true;
    call.result = answer;
  }
  return answer;
}
VS_U16 StartSection(VS_U32 a, VS_U32 b, VS_U32 c, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_STARTSECTION, "SOStartSection").args = {Num(a), Num(b), Num(c)};
  return 0;
}
VS_U16 EndOfStream(VS_U32 zero, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Add(SO_ENDOFSTREAM, "SOEndOfStream").args = {Num(zero)};
  r->MarkEnded();
  return 0;
}
VS_U16 SelectFontById(VS_U32 number, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_SELECTFONTBYID, "SOSelectFontById").args = {Num(number)};
  return 0;
}
VS_U16 SelectFontByName(VS_U32 one, const char* face, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_SELECTFONTBYNAME, "SOSelectFontByName").args = {Num(one), Text8(face)};
  return 0;
}
VS_U16 SetParaSpacing(VS_U32 mode, VS_U32 value, VS_U32 before, VS_U32 after, VS_U32 u1,
                      VS_U32 u2) {
  R(u1, u2)->Add(SO_SETPARASPACING, "SOSetParaSpacing").args = {Num(mode), Num(value), Num(before),
                                                                Num(after)};
  return 0;
}
VS_U16 BeginFontTable(VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_BEGINFONTTABLE, "SOBeginFontTable");
  return 0;
}
VS_U16 PutFontTableEntry(VS_U32 number, VS_U32 family, const char* face, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_PUTFONTTABLEENTRY, "SOPutFontTableEntry").args = {Num(number), Num(family),
                                                                      Text8(face)};
  return 0;
}
VS_U16 EndFontTable(VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_ENDFONTTABLE, "SOEndFontTable");
  return 0;
}
VS_U16 BeginTable(VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_BEGINTABLE, "SOBeginTable");
  return 0;
}
VS_U16 EndTable(VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_ENDTABLE, "SOEndTable");
  return 0;
}
VS_U16 PutGraphicObject(const void* graphic, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_PUTGRAPHICOBJECT, "SOPutGraphicObject").args = {
      Record(graphic, sizeof(SOGraphicRec) / 4)};
  return 0;
}
VS_U16 PutRuleBorder(const void* rule, VS_U32 colour, VS_U32 shade, VS_U32 width, VS_U32 height,
                     VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_PUTRULEBORDER, "SOPutRuleBorder").args = {
      Record(rule, sizeof(SORuleRec) / 4), Num(colour), Num(shade), Num(width), Num(height)};
  return 0;
}
VS_U16 BeginTaggedRange(VS_U32 classCode, VS_U32 number, const void* record, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_BEGINTAGGEDRANGE, "SOBeginTaggedRange").args = {
      Num(classCode), Num(number), Record(record, sizeof(SOTaggedRangeRec) / 4)};
  return 0;
}
VS_U16 EndTaggedRange(VS_U32 classCode, VS_U32 number, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_ENDTAGGEDRANGE, "SOEndTaggedRange").args = {Num(classCode), Num(number)};
  return 0;
}
VS_U16 StoreString(const VS_U16* text, VS_U32 format, VS_U32 length, VS_U32* reference, VS_U32 u1,
                   VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = r->Add(SO_STORESTRING, "SOStoreString");
  call.args = {Text16(text, length), Num(format), Num(length)};
  call.hasResult = true;
  call.result = r->NextStringRef();
  if (reference != nullptr) *reference = call.result;
  return 0;
}
VS_U16 BeginNote(VS_U32 kind, VS_U32 number, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_BEGINNOTE, "SOBeginNote").args = {Num(kind), Num(number)};
  return 0;
}
VS_U16 PutRowFormat(const void* row, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_PUTROWFORMAT, "SOPutRowFormat").args = {
      Record(row, sizeof(SORowFormatRec) / 4)};
  return 0;
}
VS_U16 SetTextColor(VS_U32 mode, VS_U32 colour, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_SETTEXTCOLOR, "SOSetTextColor").args = {Num(mode), Num(colour)};
  return 0;
}
VS_U16 SetCharSet(VS_U32 hostCode, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_SETCHARSET, "SOSetCharSet").args = {Num(hostCode)};
  return 0;
}
VS_U16 BeginTagDef(VS_U32* word, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = r->Add(SO_BEGINTAGDEF, "SOBeginTagDef");
  call.hasResult = true;
  call.result = r->NextTagDef();
  if (word != nullptr) *word = call.result;
  return 0;
}
VS_U16 PutCellFormat(const void* cell, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_PUTCELLFORMAT, "SOPutCellFormat").args = {
      Record(cell, sizeof(SOCellFormatRec) / 4)};
  return 0;
}
VS_U16 SetAttribute(VS_U32 key, VS_U32 v1, VS_U32 v2, VS_U32 v3, VS_U32 u1, VS_U32 u2) {
  R(u1, u2)->Add(SO_SETATTRIBUTE, "SOSetAttribute").args = {Num(key), Num(v1), Num(v2), Num(v3)};
  return 0;
}

template <typename Fn>
Recorder::Routine Entry(std::uint16_t id, Fn fn) {
  return {id, reinterpret_cast<SORoutine>(fn)};
}

}  // namespace

std::uint32_t Recorder::User1() const {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this));
}

std::uint32_t Recorder::User2() const {
  return static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this)) >> 32);
}

Recorder* Recorder::FromUser(std::uint32_t user1, std::uint32_t user2) {
  std::uint64_t address = (static_cast<std::uint64_t>(user2) << 32) | user1;
  return reinterpret_cast<Recorder*>(static_cast<std::uintptr_t>(address));
}

const std::vector<Recorder::Routine>& Recorder::Routines() {
  static const std::vector<Routine> routines = {
      Entry(SO_PUTCHAR, &PutChar),
      Entry(SO_PUTSPECIALCHAR, &PutSpecialChar),
      Entry(SO_SETFONTSIZE, &SetFontSize),
      Entry(SO_PUTBREAK, &PutBreak),
      Entry(SO_STARTSECTION, &StartSection),
      Entry(SO_ENDOFSTREAM, &EndOfStream),
      Entry(SO_SELECTFONTBYID, &SelectFontById),
      Entry(SO_SELECTFONTBYNAME, &SelectFontByName),
      Entry(SO_SETPARASPACING, &SetParaSpacing),
      Entry(SO_BEGINFONTTABLE, &BeginFontTable),
      Entry(SO_PUTFONTTABLEENTRY, &PutFontTableEntry),
      Entry(SO_ENDFONTTABLE, &EndFontTable),
      Entry(SO_BEGINTABLE, &BeginTable),
      Entry(SO_ENDTABLE, &EndTable),
      Entry(SO_PUTGRAPHICOBJECT, &PutGraphicObject),
      Entry(SO_PUTRULEBORDER, &PutRuleBorder),
      Entry(SO_BEGINTAGGEDRANGE, &BeginTaggedRange),
      Entry(SO_ENDTAGGEDRANGE, &EndTaggedRange),
      Entry(SO_STORESTRING, &StoreString),
      Entry(SO_BEGINNOTE, &BeginNote),
      Entry(SO_PUTROWFORMAT, &PutRowFormat),
      Entry(SO_SETTEXTCOLOR, &SetTextColor),
      Entry(SO_SETCHARSET, &SetCharSet),
      Entry(SO_BEGINTAGDEF, &BeginTagDef),
      Entry(SO_PUTCELLFORMAT, &PutCellFormat),
      Entry(SO_SETATTRIBUTE, &SetAttribute),
  };
  return routines;
}

void Recorder::Marker(const char* entryPoint) {
  HostCall call;
  call.routine = 0;
  call.name = entryPoint;
  calls_.push_back(std::move(call));
}

HostCall& Recorder::Add(int id, const char* name) {
  HostCall call;
  call.routine = id;
  call.name = name;
  lastOutput_ = calls_.size();
  ++outputs_;
  calls_.push_back(std::move(call));
  return calls_.back();
}

}  // namespace vshost
