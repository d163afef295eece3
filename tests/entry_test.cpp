// SPDX-License-Identifier: MIT
// The entry points besides the stream: routine table, information queries, instance lifecycle,
// output-routine slots and the checkpoint area.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "input/char_stream.h"
#include "host.h"
#include "html_proc.h"
#include "base/so_calls.h"
#include "vw_entry.h"
#include "vs_html/vs_html_version.h"

namespace {

// Marks a slot that VwGetRtns has not written. The value is compared and not called through the
// table, so it need only differ from null and from the entry points checked below.
VwEntry Sentinel() { return reinterpret_cast<VwEntry>(&SODummy); }

// A slot that the given version does not cover must keep what the caller put there. The test
// therefore tells three outcomes apart: an entry point, a null and an untouched slot.
TEST(GetRtns, SlotsFollowTheInterfaceVersion) {
  struct Case {
    VS_U16 version;
    bool slot18;  // VwDoSpecial written
    bool clears19to21;
    bool clears22to31;
  };
  // Versions 18 and 19 lie on either side of the step that adds VwDoSpecial, 28 and 29 on either
  // side of the one that clears slots 22 and up.
  for (Case c : {Case{18, false, false, false}, Case{19, true, false, false},
                 Case{28, true, true, false}, Case{29, true, true, true}}) {
    SCOPED_TRACE(c.version);
    VwEntry table[VW_SLOT_COUNT];
    for (auto& slot : table) slot = Sentinel();
    VwGetRtns(table, c.version);
    EXPECT_EQ(table[VW_SLOT_STREAMOPEN], reinterpret_cast<VwEntry>(&VwStreamOpen));
    EXPECT_EQ(table[VW_SLOT_STREAMREAD], reinterpret_cast<VwEntry>(&VwStreamRead));
    EXPECT_EQ(table[VW_SLOT_GETINFO], reinterpret_cast<VwEntry>(&VwGetInfo));
    EXPECT_EQ(table[VW_SLOT_SETSORTN], reinterpret_cast<VwEntry>(&VwSetSoRtn));
    EXPECT_EQ(table[VW_SLOT_STREAMCLOSE], reinterpret_cast<VwEntry>(&VwStreamClose));
    // Slots 15 and 16 are set to null for all four versions, unlike the higher slots, which older
    // versions leave alone.
    EXPECT_EQ(table[15], nullptr);
    EXPECT_EQ(table[16], nullptr);
    EXPECT_EQ(table[VW_SLOT_STREAMREADRECORD], reinterpret_cast<VwEntry>(&VwStreamReadRecord));
    EXPECT_EQ(table[VW_SLOT_DOSPECIAL],
              c.slot18 ? reinterpret_cast<VwEntry>(&VwDoSpecial) : Sentinel());
    for (int slot = 19; slot <= 21; ++slot)
      EXPECT_EQ(table[slot], c.clears19to21 ? nullptr : Sentinel()) << slot;
    for (int slot = 22; slot < VW_SLOT_COUNT; ++slot)
      EXPECT_EQ(table[slot], c.clears22to31 ? nullptr : Sentinel()) << slot;
  }
}

// The library says its version at run time, as the headers of the same build give it.
TEST(Version, TheLibraryGivesTheVersionOfItsHeaders) {
  // Starting from null shows that the call itself stored the string; the assertion also keeps the
  // string comparison from reading a null pointer.
  const char* text = nullptr;
  EXPECT_EQ(VsHtmlVersion(&text), static_cast<VS_U32>(VS_HTML_VERSION));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, VS_HTML_VERSION_STRING);
  // The text is optional: with a null pointer the call still returns the number.
  EXPECT_EQ(VsHtmlVersion(nullptr), static_cast<VS_U32>(VS_HTML_VERSION));
}

TEST(GetInfo, AnswersEveryQuery) {
  struct Case {
    VS_U16 query;
    std::vector<unsigned char> bytes;  // native byte order on a little-endian machine
  };
  // Low byte first: 1101 is 0x044D and becomes 4D 04.
  auto u16 = [](unsigned v) {
    return std::vector<unsigned char>{static_cast<unsigned char>(v),
                                      static_cast<unsigned char>(v >> 8)};
  };
  // The terminating zero belongs to the answer, so "Mar 11 2004" counts as 12 bytes and the guard
  // byte is looked for after it.
  auto str = [](const char* s) { return std::vector<unsigned char>(s, s + std::strlen(s) + 1); };
  // The id list is 16 values of two bytes, 32 bytes in all, in this order and with no terminator:
  // the byte after them must be untouched.
  std::vector<unsigned char> ids;
  for (unsigned id : {1101, 1109, 1110, 1111, 1153, 1112, 1113, 1114, 1115, 1116, 1117, 1147, 1148,
                      1149, 1182, 1181})
    for (unsigned char b : u16(id)) ids.push_back(b);
  std::vector<Case> cases = {
      {1, u16(1512)},       {2, u16(6352)}, {3, u16(7472)}, {4, u16(400)},
      {5, u16(440)},        {6, u16(16)},   {7, ids},       {8, str("Mar 11 2004")},
      {9, str("06:59:40")}, {10, u16(0)},   {11, u16(0)},   {12, {0x78, 0x56, 0x34, 0x12}},
      {13, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // The fill value works as a guard. The longest expected answer is 32 bytes, so there is always
    // a filled byte behind it to look at.
    std::vector<unsigned char> buffer(64, 0xAA);
    EXPECT_EQ(VwGetInfo(buffer.data(), c.query, nullptr), 1);
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), buffer.begin()));
    EXPECT_EQ(buffer[c.bytes.size()], 0xAA) << "wrote past its answer";
  }
  // Numbers on both sides of the known range 1 to 13, and the largest one. A refused query returns
  // 0 and must leave the whole buffer as it was.
  for (VS_U16 query : {0, 14, 0xFFFF}) {
    std::vector<unsigned char> buffer(64, 0xAA);
    EXPECT_EQ(VwGetInfo(buffer.data(), query, nullptr), 0) << query;
    EXPECT_EQ(buffer, std::vector<unsigned char>(64, 0xAA)) << query;
  }
}

TEST(OverlayTable, RowsAreFortyFourBytesWithPaddedNames) {
  // The size is that of the whole table, 704 bytes, so a change in the row's fields or their
  // padding shows here.
  EXPECT_EQ(sizeof(HtmlOverlayId), 16u * 44u);
  EXPECT_EQ(HtmlOverlayId[0].formatId, 1101);
  EXPECT_STREQ(HtmlOverlayId[13].name, "PowerPoint 2000 Save As... HTML");
  EXPECT_EQ(HtmlOverlayId[15].formatId, 1181);
  EXPECT_STREQ(HtmlOverlayId[15].name, "Internet HTML");
  for (const HtmlOverlayRec& row : HtmlOverlayId) {
    EXPECT_EQ(row.marker, 0x78);
    // The check starts at the terminator and runs to the end of the field: the rest of a short
    // name has to be zeros, not leftovers.
    for (std::size_t i = std::strlen(row.name); i < sizeof row.name; ++i) EXPECT_EQ(row.name[i], 0);
  }
}

struct Calls {
  int putChar = 0;
  VS_U32 user1 = 0, user2 = 0;
};
Calls* gCalls = nullptr;  // set by each test that installs RecordPutChar
// Returns 7 because the dummy returns 0, so the result alone tells a test which routine ran. It
// writes through gCalls, which must be set before the routine can be called.
VS_U16 RecordPutChar(VS_U16, VS_U32 user1, VS_U32 user2) {
  ++gCalls->putChar;
  gCalls->user1 = user1;
  gCalls->user2 = user2;
  return 7;
}
// The table holds one general pointer type, so the cast is needed to install the routine; the call
// has to go through the SOPutChar type again.
SORoutine AsRoutine(SOPutCharFn fn) { return reinterpret_cast<SORoutine>(fn); }

// Each test gets an instance with a stream over ten digits, so the value of a byte read is also
// its position. The block belongs to the fixture throughout, the stream to the time between
// VwLocalUp and VwLocalDown.
class Instance : public ::testing::Test {
 protected:
  void SetUp() override {
    proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    file = vshost::OpenMemoryBlock("0123456789", 10);
    VwLocalUp(file, &stream, proc);
    ASSERT_NE(stream, nullptr);
    gCalls = &calls;
  }
  void TearDown() override {
    BlockFile* back = nullptr;
    // Comes before VwFreeProc, since it still needs the instance, and hands the block back instead
    // of closing it; the fixture closes it below.
    VwLocalDown(stream, &back, proc);
    EXPECT_EQ(back, file);
    VwFreeProc(proc);
    vshost::CloseBlock(file);
    // The counter is a member of the fixture and goes away with it, so the global must not keep
    // its address.
    gCalls = nullptr;
  }
  BlockFile* file = nullptr;
  CharStream* stream = nullptr;
  HtmlProc* proc = nullptr;
  Calls calls;
};

TEST_F(Instance, LocalUpResetsEveryRoutineToTheDummy) {
  // Ids start at 1 and index the table directly, which is why the loop includes SO_ROUTINE_COUNT.
  for (int id = 1; id <= SO_ROUTINE_COUNT; ++id)
    EXPECT_TRUE(SOIsDummy(proc->SoRoutineTable[id])) << id;
  VwSetSoRtn(SO_PUTCHAR, AsRoutine(&RecordPutChar), proc);
  // The second VwLocalUp writes a new value to stream, so the earlier one is kept here to check
  // that it still leads to the same block.
  CharStream* first = stream;
  VwLocalUp(file, &stream, proc);  // routines set before VwLocalUp are lost
  EXPECT_EQ(SOPutChar('a', proc), 0);
  EXPECT_EQ(calls.putChar, 0);
  EXPECT_EQ(VwCharToBlock(first), file);
}

// The position travels in the instance and not in the return value, which is just a status of 0.
// Three bytes are read, Tell stores 3, one more byte moves the stream on, and after Seek the next
// byte is '3' again.
TEST_F(Instance, TellAndSeekKeepThePositionInTheCheckpointArea) {
  for (int i = 0; i < 3; ++i) CharStreamGetByte(stream);
  EXPECT_EQ(VwStreamTell(stream, proc), 0);
  EXPECT_EQ(proc->save.savedPos, 3u);
  CharStreamGetByte(stream);
  EXPECT_EQ(VwStreamSeek(stream, proc), 0);
  EXPECT_EQ(CharStreamGetByte(stream), '3');
}

TEST_F(Instance, SetSoRtnInstallsIgnoresBadIdsAndNullMeansDummy) {
  VwSetUser(0x11111111u, 0x22222222u, proc);
  VwSetSoRtn(SO_PUTCHAR, AsRoutine(&RecordPutChar), proc);
  EXPECT_EQ(SOPutChar('a', proc), 7);
  EXPECT_EQ(calls.putChar, 1);
  EXPECT_EQ(calls.user1, 0x11111111u);
  EXPECT_EQ(calls.user2, 0x22222222u);

  // One entry more than there are routines, because the id is the index. Comparing the full table
  // shows that a refused id changed no other slot either, slot 0 included.
  SORoutine before[SO_ROUTINE_COUNT + 1];
  std::memcpy(before, proc->SoRoutineTable, sizeof before);
  VwSetSoRtn(0, AsRoutine(&RecordPutChar), proc);
  VwSetSoRtn(SO_ROUTINE_COUNT + 1, AsRoutine(&RecordPutChar), proc);
  EXPECT_EQ(std::memcmp(before, proc->SoRoutineTable, sizeof before), 0);

  // Null is turned into the dummy when it is installed, so the call that follows goes to a
  // function and returns 0.
  VwSetSoRtn(SO_PUTCHAR, nullptr, proc);
  EXPECT_TRUE(SOIsDummy(proc->SoRoutineTable[SO_PUTCHAR]));
  EXPECT_EQ(SOPutChar('b', proc), 0);
  EXPECT_EQ(calls.putChar, 1);
}

TEST_F(Instance, CheckpointAreaRoundTrips) {
  std::vector<unsigned char> in(VW_SAVE_SIZE);
  // Steps of 7 modulo 256 do not repeat within 256 bytes, so bytes copied to the wrong place show
  // up as a difference.
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 7 + 3);
  VwSetData(in.data(), proc);
  std::vector<unsigned char> out(VW_SAVE_SIZE + 8, 0xEE);
  VwGetData(out.data(), proc);
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
  EXPECT_EQ(out[VW_SAVE_SIZE], 0xEE) << "copied more than the checkpoint area";
}

// The open starts from the same state whatever the block held: nothing on a block as allocated, a
// checkpoint given ahead of the open, a document opened before.
TEST_F(Instance, OpenStartsFromTheSameStateWhateverTheBlockHeld) {
  VwSetSoRtn(SO_PUTCHAR, AsRoutine(&RecordPutChar), proc);
  // Opens the document and returns the checkpoint area as it stands right after, which is the
  // state the runs below are compared by.
  auto open = [](CharStream* s, HtmlProc* p) {
    VwFilterInfo info{};
    EXPECT_EQ(VwStreamOpen(s, 1101, 0, &info, p), 0);
    std::vector<unsigned char> area(VW_SAVE_SIZE);
    VwGetData(area.data(), p);
    return area;
  };
  const std::vector<unsigned char> fresh = open(stream, proc);
  const std::vector<unsigned char> pattern(VW_SAVE_SIZE, 0xA5);
  VwStreamClose(stream, proc);
  // Covers the whole area with a pattern after the close. The next open can match the first one
  // only if it sets each byte that differs from the pattern.
  VwSetData(pattern.data(), proc);
  EXPECT_EQ(open(stream, proc), fresh) << "a block opened before";
  VwStreamClose(stream, proc);

  // The fixture's instance has been opened by now, so a checkpoint ahead of the first open needs a
  // new one.
  HtmlProc* other = VwAllocProc();
  ASSERT_NE(other, nullptr);
  BlockFile* file2 = vshost::OpenMemoryBlock("0123456789", 10);
  CharStream* stream2 = nullptr;
  VwLocalUp(file2, &stream2, other);
  // Has to follow VwLocalUp, which resets the routines to the dummy.
  VwSetSoRtn(SO_PUTCHAR, AsRoutine(&RecordPutChar), other);
  VwSetData(pattern.data(), other);
  // This compares the areas of two instances byte for byte, so nothing stored there may depend on
  // where an instance or its stream lies in memory.
  EXPECT_EQ(open(stream2, other), fresh) << "a checkpoint given before the first open";
  VwStreamClose(stream2, other);
  BlockFile* back = nullptr;
  VwLocalDown(stream2, &back, other);
  VwFreeProc(other);
  vshost::CloseBlock(file2);
}

// The area must be zeros straight after allocation, before VwLocalUp or an open has run. Freeing a
// null instance is allowed and does nothing the test could see.
TEST(Alloc, AFreshInstanceHandsNoUninitialisedBytesToTheHost) {
  HtmlProc* proc = VwAllocProc();
  ASSERT_NE(proc, nullptr);
  std::vector<unsigned char> out(VW_SAVE_SIZE, 0xEE);
  VwGetData(out.data(), proc);
  EXPECT_EQ(out, std::vector<unsigned char>(VW_SAVE_SIZE, 0));
  VwFreeProc(proc);
  VwFreeProc(nullptr);
}

// Null arguments are accepted here, and the result is 0 each time.
TEST(DoNothingEntries, AcceptTheirArguments) {
  EXPECT_EQ(VwStreamReadRecord(nullptr, 5, nullptr), 0);
  EXPECT_EQ(VwDoSpecial(nullptr, 1, 2, 3, 4, nullptr), 0);
  EXPECT_EQ(VwGetSectionDataFunc(nullptr, nullptr), 0);
  EXPECT_EQ(VwSetSectionDataFunc(nullptr, nullptr), 0);
  EXPECT_EQ(SODummy(), 0);
}

}  // namespace
