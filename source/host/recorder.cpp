// SPDX-License-Identifier: MIT
// The recording host's output routines. Each is called through its own function type, finds
// its recorder from the two user values, fills the routine's reused call record and sends it.
#include "recorder.h"

#include <cstring>
#include <new>

namespace vshost {
namespace {

// Turns the filter's output calls into HostCall records and hands them to a CallConsumer.
// SO_ROUTINES expands into the table of Infos(), from which the Recorder constructor sizes one
// record per routine and Routines() gives out the function pointers. A routine overwrites its own
// record and then calls Send, so the contents of a record last only until that routine's next
// call. Answers go back to the filter as the return value or through a pointer argument. Once the
// consumer runs out of memory, Send goes on counting calls but delivers none.
void Num(CallArg& a, std::uint32_t value) {
  a.kind = CallArg::Number;
  a.value = value;
}

// The size is counted in 32-bit words, not bytes: the copy reads words x 4 bytes from record. A
// null pointer gets a kind of its own, so the consumer can tell it from a record of zeros.
void Record(CallArg& a, const void* record, std::size_t words) {
  if (record == nullptr) {
    a.kind = CallArg::NullRecord;
    a.words.clear();
    return;
  }
  a.kind = CallArg::Record;
  a.words.resize(words);
  std::memcpy(a.words.data(), record, sizeof(std::uint32_t) * words);
}

// The text must end in a zero byte, as assign measures it. An empty string stays a String8 with no
// characters, while null becomes NullRecord.
void Text8(CallArg& a, const char* text) {
  if (text == nullptr) {
    a.kind = CallArg::NullRecord;
    a.text8.clear();
    return;
  }
  a.kind = CallArg::String8;
  a.text8.assign(text);
}

// The length counts 16-bit units and no terminator is looked for, so zero units inside the text
// are kept.
void Text16(CallArg& a, const VS_U16* text, std::uint32_t length) {
  if (text == nullptr) {
    a.kind = CallArg::NullRecord;
    a.text16.clear();
    return;
  }
  a.kind = CallArg::String16;
  a.text16.assign(reinterpret_cast<const char16_t*>(text), length);
}

Recorder* R(VS_U32 u1, VS_U32 u2) { return Recorder::FromUser(u1, u2); }

// The call record of a routine with its numbers filled in.
template <typename... Values>
HostCall& Numbers(Recorder* r, int id, Values... values) {
  HostCall& call = r->Slot(id);
  // The comma fold runs left to right, so the first value lands in args[0], the next in args[1].
  // Nothing checks the index: the routine's shown count in SO_ROUTINES must cover the values
  // passed.
  std::size_t i = 0;
  ((Num(call.args[i++], static_cast<std::uint32_t>(values))), ...);
  return call;
}

VS_U16 PutChar(VS_U16 ch, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  // StoreChar has already counted a character it accepts, so sending it too would count it twice.
  // 'A' (0x41 - 0x20 = 0x21, below 0x5F) can be stored; 0x7F gives 0x5F and is sent, as is a line
  // feed, whose subtraction wraps to a huge number.
  if (r->StoreChar(ch)) return 0;
  r->Send(Numbers(r, SO_PUTCHAR, ch));
  return 0;
}
VS_U16 PutSpecialChar(VS_U16 kind, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(Numbers(r, SO_PUTSPECIALCHAR, kind));
  return 0;
}
VS_U16 SetFontSize(VS_U16 halfPoints, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(Numbers(r, SO_SETFONTSIZE, halfPoints));
  return 0;
}
VS_U16 PutBreak(VS_U16 type, VS_U32 zero, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = Numbers(r, SO_PUTBREAK, type, zero);
  if (type == SO_BREAK_DOCUMENT) r->MarkEnded();
  VS_U16 answer = 0;
  // Only paragraph and row breaks can be answered with 1; a document break gets 0 even in stop
  // mode. The question is asked before Send, so memory running out during this call shows in the
  // answer to a later break.
  if (r->AsksToStop() && (type == SO_BREAK_PARAGRAPH || type == SO_BREAK_ROW)) answer = 1;
  // Set on every call, as the record is reused and would otherwise still show the answer of an
  // earlier break.
  call.hasResult = answer != 0;
  call.result = answer;
  r->Send(call);
  return answer;
}
VS_U16 StartSection(VS_U32 a, VS_U32 b, VS_U32 c, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(Numbers(r, SO_STARTSECTION, a, b, c));
  return 0;
}
VS_U16 EndOfStream(VS_U32 zero, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  // Ended() thus becomes true here as well as after a document break; EndOfStreamSeen() tells the
  // two apart.
  r->MarkEnded();
  r->MarkEndOfStream();
  r->Send(Numbers(r, SO_ENDOFSTREAM, zero));
  return 0;
}
VS_U16 SelectFontById(VS_U32 number, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(Numbers(r, SO_SELECTFONTBYID, number));
  return 0;
}
VS_U16 SelectFontByName(VS_U32 one, const char* face, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = Numbers(r, SO_SELECTFONTBYNAME, one);
  Text8(call.args[1], face);
  r->Send(call);
  return 0;
}
VS_U16 SetParaSpacing(VS_U32 mode, VS_U32 value, VS_U32 before, VS_U32 after, VS_U32 u1,
                      VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(Numbers(r, SO_SETPARASPACING, mode, value, before, after));
  return 0;
}
VS_U16 BeginFontTable(VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  // With no arguments to fill, the record goes out as the constructor prepared it.
  r->Send(r->Slot(SO_BEGINFONTTABLE));
  return 0;
}
VS_U16 PutFontTableEntry(VS_U32 number, VS_U32 family, const char* face, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = Numbers(r, SO_PUTFONTTABLEENTRY, number, family);
  Text8(call.args[2], face);
  r->Send(call);
  return 0;
}
VS_U16 EndFontTable(VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(r->Slot(SO_ENDFONTTABLE));
  return 0;
}
VS_U16 BeginTable(VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(r->Slot(SO_BEGINTABLE));
  return 0;
}
VS_U16 EndTable(VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(r->Slot(SO_ENDTABLE));
  return 0;
}
VS_U16 PutGraphicObject(const void* graphic, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = r->Slot(SO_PUTGRAPHICOBJECT);
  Record(call.args[0], graphic, sizeof(SOGraphicRec) / 4);
  r->Send(call);
  return 0;
}
VS_U16 PutRuleBorder(const void* rule, VS_U32 colour, VS_U32 shade, VS_U32 width, VS_U32 height,
                     VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = r->Slot(SO_PUTRULEBORDER);
  Record(call.args[0], rule, sizeof(SORuleRec) / 4);
  Num(call.args[1], colour);
  Num(call.args[2], shade);
  Num(call.args[3], width);
  Num(call.args[4], height);
  r->Send(call);
  return 0;
}
VS_U16 BeginTaggedRange(VS_U32 classCode, VS_U32 number, const void* record, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = Numbers(r, SO_BEGINTAGGEDRANGE, classCode, number);
  Record(call.args[2], record, sizeof(SOTaggedRangeRec) / 4);
  r->Send(call);
  return 0;
}
VS_U16 EndTaggedRange(VS_U32 classCode, VS_U32 number, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(Numbers(r, SO_ENDTAGGEDRANGE, classCode, number));
  return 0;
}
VS_U16 StoreString(const VS_U16* text, VS_U32 format, VS_U32 length, VS_U32* reference, VS_U32 u1,
                   VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = r->Slot(SO_STORESTRING);
  Text16(call.args[0], text, length);
  Num(call.args[1], format);
  Num(call.args[2], length);
  call.hasResult = true;
  // References count up from 1 for each recorder. A number is used up and recorded even when the
  // filter passes no place to store it.
  call.result = r->NextStringRef();
  if (reference != nullptr) *reference = call.result;
  r->Send(call);
  return 0;
}
VS_U16 BeginNote(VS_U32 kind, VS_U32 number, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(Numbers(r, SO_BEGINNOTE, kind, number));
  return 0;
}
VS_U16 PutRowFormat(const void* row, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = r->Slot(SO_PUTROWFORMAT);
  Record(call.args[0], row, sizeof(SORowFormatRec) / 4);
  r->Send(call);
  return 0;
}
VS_U16 SetTextColor(VS_U32 mode, VS_U32 colour, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(Numbers(r, SO_SETTEXTCOLOR, mode, colour));
  return 0;
}
VS_U16 SetCharSet(VS_U32 hostCode, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(Numbers(r, SO_SETCHARSET, hostCode));
  return 0;
}
VS_U16 BeginTagDef(VS_U32* word, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = r->Slot(SO_BEGINTAGDEF);
  call.hasResult = true;
  // Counted apart from the string references, so both sequences start at 1.
  call.result = r->NextTagDef();
  if (word != nullptr) *word = call.result;
  r->Send(call);
  return 0;
}
VS_U16 PutCellFormat(const void* cell, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  HostCall& call = r->Slot(SO_PUTCELLFORMAT);
  Record(call.args[0], cell, sizeof(SOCellFormatRec) / 4);
  r->Send(call);
  return 0;
}
VS_U16 SetAttribute(VS_U32 key, VS_U32 v1, VS_U32 v2, VS_U32 v3, VS_U32 u1, VS_U32 u2) {
  Recorder* r = R(u1, u2);
  r->Send(Numbers(r, SO_SETATTRIBUTE, key, v1, v2, v3));
  return 0;
}

struct RoutineInfo {
  std::uint16_t id;
  // Held under one common type; it must be cast back to the routine's own function type before it
  // is called.
  SORoutine routine;
  const char* name;
  std::size_t args;  // the routine's own arguments as the trace shows them
};

// A routine of the registry: the recorder's function must have the routine's type.
template <typename Fn>
RoutineInfo Entry(std::uint16_t id, Fn fn, const char* name, std::size_t args) {
  return {id, reinterpret_cast<SORoutine>(fn), name, args};
}

// slots_ and unwanted_ are indexed by id without a check, so an id too large has to fail here. The
// limit must stay equal to Recorder::kSlots.
#define ROUTINE_ID_FITS(ID, Name, member, id, shown, params) \
  static_assert(id < 100, "the recorder keeps a call record for every routine id below 100");
SO_ROUTINES(ROUTINE_ID_FITS)
#undef ROUTINE_ID_FITS

// Every routine of SO_ROUTINES, each by the recorder's function of its name above.
const std::vector<RoutineInfo>& Infos() {
// For the name PutChar this yields SOPutCharFn, &PutChar and "SOPutChar". A routine added to
// SO_ROUTINES therefore does not compile until a function of that name and type exists above.
#define ROUTINE_INFO(ID, Name, member, id, shown, params) \
  Entry<SO##Name##Fn>(SO_##ID, &Name, "SO" #Name, shown),
  static const std::vector<RoutineInfo> infos = {SO_ROUTINES(ROUTINE_INFO)};
#undef ROUTINE_INFO
  return infos;
}

}  // namespace

// own_ is declared ahead of consumer_ and room_, so when a recorder is its own consumer the
// collector is already constructed by the time Room() is called on it.
Recorder::Recorder(bool stopAtBreaks, CallConsumer& consumer)
    : stopAtBreaks_(stopAtBreaks), consumer_(consumer), room_(consumer.Room()) {
  for (const RoutineInfo& info : Infos()) {
    HostCall& call = slots_[info.id];
    call.routine = info.id;
    call.name = info.name;
    call.args.resize(info.args);
    // Asked once and kept, so a consumer whose answer changes later is not asked again.
    unwanted_[info.id] = !consumer_.Wants(info.id);
  }
}

std::uint32_t Recorder::User1() const {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this));
}

std::uint32_t Recorder::User2() const {
  // Widened to 64 bits first, because shifting a 32-bit address by 32 would be undefined; there
  // the result is 0. The address 0x7F1234567890 splits into 0x34567890 for User1 and 0x7F12 here.
  return static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this)) >> 32);
}

const std::vector<Recorder::Routine>& Recorder::Routines() {
  static const std::vector<Routine> routines = [] {
    std::vector<Routine> out;
    for (const RoutineInfo& info : Infos()) out.push_back({info.id, info.routine});
    return out;
  }();
  return routines;
}

void Recorder::Marker(const char* entryPoint) {
  if (outOfMemory_) return;
  // A marker carries routine 0 and leaves OutputCount() and LastRoutine() alone, as it is not an
  // output of the filter.
  marker_.routine = 0;
  marker_.name = entryPoint;
  try {
    consumer_.Take(marker_);
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    room_ = nullptr;
  }
}

void Recorder::Send(const HostCall& call) {
  // Noted before the call can be dropped, so the count and the last routine describe what the
  // filter put out, not what the consumer took.
  lastRoutine_ = call.routine;
  ++outputs_;
  if (outOfMemory_ || unwanted_[static_cast<std::size_t>(call.routine)]) return;
  // No exception may pass through the filter's frames: a consumer that runs out of memory
  // takes no more calls, and the conversion ends at the filter's next break.
  try {
    consumer_.Take(call);
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    // Without this, StoreChar would go on filling the room after the failure; with it, characters
    // fall through to Send and are dropped there.
    room_ = nullptr;
  }
}

const char* Recorder::ConsumerFailure() const {
  // Tested first, so running out of memory is the reason given even if the consumer has also
  // stopped. Otherwise Stopped() is asked afresh on each call.
  if (outOfMemory_) return "out of memory";
  if (consumer_.Stopped()) return "the output could not be written";
  return nullptr;
}

}  // namespace vshost
