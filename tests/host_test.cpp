// SPDX-License-Identifier: MIT
// The stand-alone host: the trace form, block files, the driver's order and its stop mode.
#include "host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <new>
#include <string>
#include <vector>

#include "html_proc.h"
#include "recorder.h"
#include "support.h"

namespace {

using vshost::CallArg;
using vshost::HostCall;

// Leaves the kind at its default, which the trace prints as a number.
CallArg N(std::uint32_t v) {
  CallArg a;
  a.value = v;
  return a;
}
// Prints as a list in braces, each word by the same rule as a plain number.
CallArg Rec(std::vector<std::uint32_t> words) {
  CallArg a;
  a.kind = CallArg::Record;
  a.words = std::move(words);
  return a;
}
// A kind of its own, so that an absent record prints as null and not as an empty pair of braces.
CallArg Null() {
  CallArg a;
  a.kind = CallArg::NullRecord;
  return a;
}
CallArg S8(std::string s) {
  CallArg a;
  a.kind = CallArg::String8;
  a.text8 = std::move(s);
  return a;
}
CallArg S16(std::u16string s) {
  CallArg a;
  a.kind = CallArg::String16;
  a.text16 = std::move(s);
  return a;
}
// Whether there is a result is kept apart from its value: without one the line ends at the closing
// parenthesis, with one it goes on with an arrow and the number.
HostCall Call(int id, const char* name, std::vector<CallArg> args, bool hasResult = false,
              std::uint32_t result = 0) {
  HostCall c;
  c.routine = id;
  c.name = name;
  c.args = std::move(args);
  c.hasResult = hasResult;
  c.result = result;
  return c;
}

// Numbers up to 65535 are decimal and larger ones have eight hex digits, results included: 70000
// prints as 0x00011170. Negative values arrive as 32-bit patterns, so -4680 prints as 0xFFFFEDB8.
TEST(TraceLine, NumbersRecordsStringsAndResults) {
  struct Case {
    HostCall call;
    const char* line;
  };
  // Routine 0 in the last row is no output routine: it marks a call of an entry point and prints
  // as the name behind two equals signs, without parentheses.
  const Case cases[] = {
      {Call(99, "SOSetAttribute", {N(27), N(136), N(0), N(0)}), "SOSetAttribute(27, 136, 0, 0)"},
      {Call(88, "SOSetTextColor", {N(0), N(65535)}), "SOSetTextColor(0, 65535)"},
      {Call(88, "SOSetTextColor", {N(0), N(65536)}), "SOSetTextColor(0, 0x00010000)"},
      {Call(90, "SOSetCharSet", {N(0x14B00000)}), "SOSetCharSet(0x14B00000)"},
      {Call(47, "SOPutRuleBorder", {Rec({2, 1, static_cast<std::uint32_t>(-4680)}), N(0)}),
       "SOPutRuleBorder({2, 1, 0xFFFFEDB8}, 0)"},
      {Call(49, "SOBeginTaggedRange", {N(0x80020008), N(0), Null()}),
       "SOBeginTaggedRange(0x80020008, 0, null)"},
      {Call(35, "SOPutFontTableEntry", {N(1), N(2), S8("roman")}),
       "SOPutFontTableEntry(1, 2, \"roman\")"},
      {Call(32, "SOSelectFontByName", {N(1), S8("a\"b\\c\x01\xE9~")}),
       "SOSelectFontByName(1, \"a\\\"b\\\\c\\x01\\xE9~\")"},
      {Call(51, "SOStoreString", {S16(u"x.htm"), N(0x00030100), N(5)}, true, 1),
       "SOStoreString(\"x.htm\", 0x00030100, 5) -> 1"},
      {Call(51, "SOStoreString", {S16(u"\u00e9\u4e2d \"\x1f"), N(0x00030100), N(5)}, true, 70000),
       "SOStoreString(\"\\u00E9\\u4E2D \\\"\\u001F\", 0x00030100, 5) -> 0x00011170"},
      {Call(96, "SOBeginTagDef", {}, true, 2), "SOBeginTagDef() -> 2"},
      {Call(5, "SOPutBreak", {N(1), N(0)}, true, 1), "SOPutBreak(1, 0) -> 1"},
      {Call(5, "SOPutBreak", {N(2), N(0)}), "SOPutBreak(2, 0)"},
      {Call(34, "SOBeginFontTable", {}), "SOBeginFontTable()"},
      {Call(0, "VwStreamRead", {}), "== VwStreamRead"},
  };
  for (const Case& c : cases) EXPECT_EQ(vshost::FormatTraceLine(c.call), c.line);
}

// Both bytes of the mark are needed, so a lone FF stays with 1101, as an empty document does. The
// UTF-8 mark does not change the format.
TEST(GuessFormat, ByteOrderMarksChooseUtf16) {
  EXPECT_EQ(vshost::GuessFormat("\xFF\xFE<"), 1181);
  EXPECT_EQ(vshost::GuessFormat("\xFE\xFF"), 1181);
  EXPECT_EQ(vshost::GuessFormat("\xFF"), 1101);
  EXPECT_EQ(vshost::GuessFormat("\xEF\xBB\xBF<"), 1101);
  EXPECT_EQ(vshost::GuessFormat(""), 1101);
}

// The end is a successful read of no bytes. A failed read ends the loop too, so a caller sees it
// as text that is too short.
std::string ReadAll(BlockFile* f) {
  std::string out;
  // Small on purpose for the test data: 20 bytes arrive as 7, 7, 6 and then none, so the position
  // has to carry over between reads.
  char buffer[7];
  VS_U32 got = 0;
  while (f->read(f, buffer, sizeof buffer, &got) == 0 && got > 0) out.append(buffer, got);
  return out;
}

// The caller has to unlink the path.
std::string TempFile(const std::string& bytes) {
  // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X
  // characters.
  char path[] = "/tmp/vshost_testXXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return path;
}

// The two kinds of block go through the same steps, so the filter cannot tell a file from memory
// by what reads, seeks and tells answer.
TEST(BlockFiles, FileAndMemoryBlocksReadSeekAndTell) {
  const std::string data = "0123456789abcdefghij";
  std::string path = TempFile(data);
  std::string error;
  BlockFile* blocks[] = {vshost::OpenMemoryBlock(data.data(), data.size()),
                         vshost::OpenFileBlock(path, &error)};
  for (BlockFile* f : blocks) {
    ASSERT_NE(f, nullptr) << error;
    EXPECT_EQ(vshost::BlockSize(f), data.size());
    EXPECT_EQ(ReadAll(f), data);
    VS_U32 at = 0;
    EXPECT_EQ(f->tell(f, &at), 0);
    EXPECT_EQ(at, data.size());
    // Offsets from the end are negative to go back: -3 leaves the last three bytes.
    EXPECT_EQ(f->seek(f, BLOCK_SEEK_END, -3), 0);
    EXPECT_EQ(ReadAll(f), "hij");
    EXPECT_EQ(f->seek(f, BLOCK_SEEK_SET, 5), 0);
    char c = 0;
    EXPECT_EQ(f->read(f, &c, 1, &at), 0);
    EXPECT_EQ(c, '5');
    // A target before the start is an error, whereas one past the end, below, is accepted.
    EXPECT_NE(f->seek(f, BLOCK_SEEK_END, -100), 0);
    EXPECT_EQ(f->seek(f, BLOCK_SEEK_SET, 1000), 0);  // past the end: reads give nothing
    // The count still holds 1 from the read above, so the check for 0 shows that a read at the end
    // writes it.
    EXPECT_EQ(f->read(f, &c, 1, &at), 0);
    EXPECT_EQ(at, 0u);
    vshost::CloseBlock(f);
  }
  unlink(path.c_str());
}

// The memory block serves as the model: both blocks get the same seeks and reads and have to agree
// on count and bytes each time.
TEST(BlockFiles, AFileReadAheadReadsAsMemoryAnywhere) {
  // Reads of every size at positions before, inside, across and past the part read ahead.
  std::string data;
  // The products wrap at 32 bits and give digits with no short repeating pattern, so a read from a
  // wrong position would hardly match by chance.
  for (std::uint32_t i = 0; data.size() < 300000; ++i) data += std::to_string(i * 2654435761u);
  const std::string path = TempFile(data);
  std::string error;
  BlockFile* file = vshost::OpenFileBlock(path, &error);
  BlockFile* memory = vshost::OpenMemoryBlock(data.data(), data.size());
  ASSERT_NE(file, nullptr) << error;
  // A fixed start makes each run use the same positions and sizes, so a failing round can be
  // repeated.
  std::uint32_t seed = 3;
  std::vector<char> a(65535), b(65535);
  for (int round = 0; round < 400; ++round) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, hence the shift. The range goes up to 99
    // bytes past the end, so some reads start where there is nothing to give.
    const auto at = static_cast<VS_I32>((seed >> 8) % (data.size() + 100));
    seed = seed * 1103515245u + 12345u;
    // Every fourth round asks for 65535 bytes, the largest count a read can take; the others ask
    // for less than 5000.
    const auto count = static_cast<VS_U16>(round % 4 == 0 ? 65535 : (seed >> 8) % 5000);
    if (round % 3 != 0) {  // else: on from where the last read ended
      ASSERT_EQ(file->seek(file, BLOCK_SEEK_SET, at), 0);
      ASSERT_EQ(memory->seek(memory, BLOCK_SEEK_SET, at), 0);
    }
    VS_U32 gotA = 0, gotB = 0;
    ASSERT_EQ(file->read(file, a.data(), count, &gotA), 0);
    ASSERT_EQ(memory->read(memory, b.data(), count, &gotB), 0);
    ASSERT_EQ(gotA, gotB) << round;
    // Only the bytes delivered are compared; what lies behind them in the buffers is left from
    // earlier rounds.
    ASSERT_EQ(std::string(a.data(), gotA), std::string(b.data(), gotB)) << round;
  }
  vshost::CloseBlock(file);
  vshost::CloseBlock(memory);
  unlink(path.c_str());
}

// The name is looked up next to the parent block, whatever the current directory is, while an open
// by name takes the path as given.
TEST(BlockFiles, OpenBesideLooksInTheDocumentsDirectory) {
  std::string first = TempFile("first");
  std::string second = TempFile("second");
  std::string error;
  BlockFile* f = vshost::OpenFileBlock(first, &error);
  ASSERT_NE(f, nullptr);
  BlockOpenBeside beside{};
  beside.parent = f;
  std::string base = second.substr(second.rfind('/') + 1);
  // The copy brings no terminator; the zeros from the initialisation of beside supply it.
  std::copy(base.begin(), base.end(), beside.name);
  BlockFile* opened = nullptr;
  ASSERT_EQ(f->open(&opened, BLOCK_OPEN_BESIDE, &beside, 1), 0);
  EXPECT_EQ(ReadAll(opened), "second");
  // The block opened this way is separate from its parent and is closed through its own operation.
  opened->close(opened);
  EXPECT_NE(f->open(&opened, BLOCK_OPEN_BY_NAME, "/nonexistent/x.htm", 1), 0);
  vshost::CloseBlock(f);
  unlink(first.c_str());
  unlink(second.c_str());
}

// The message names the path and the system's reason. A directory is refused when it is opened,
// not at the first read.
TEST(BlockFiles, OpenFailuresSayWhy) {
  std::string error;
  EXPECT_EQ(vshost::OpenFileBlock("/nonexistent/file.htm", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/file.htm"), std::string::npos);
  EXPECT_NE(error.find("No such file"), std::string::npos);
  EXPECT_EQ(vshost::OpenFileBlock("/tmp", &error), nullptr);
  EXPECT_NE(error.find("directory"), std::string::npos);
}

// Positions in a block are 32 bits wide, and 0x100000000 is the first size they cannot express.
TEST(Driver, RefusesADocumentOf4GiB) {
  std::string path = TempFile("");
  ASSERT_EQ(truncate(path.c_str(), 0x100000000ll), 0);  // sparse: costs no disk
  std::string error;
  BlockFile* f = vshost::OpenFileBlock(path, &error);
  // Opening such a file succeeds. The refusal comes from the conversion, before a single call is
  // made, so the list of calls is empty.
  ASSERT_NE(f, nullptr) << error;
  vshost::ConvertResult r = vshost::ConvertBlock(f, {});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("4 GiB"), std::string::npos);
  EXPECT_TRUE(r.calls.empty());
  vshost::CloseBlock(f);
  unlink(path.c_str());
}

// The open itself ends the stream for this format, so neither the section nor the read entry is
// called, but the close still is.
TEST(Driver, AFormatWithoutConversionGoesStraightToClose) {
  EXPECT_EQ(vstest::Trace("<p>x</p>", 1147),
            (std::vector<std::string>{"== VwStreamOpen", "SOEndOfStream(0)", "== VwStreamClose"}));
}

// The entry points show up as marker lines among the output calls, so filtering for them gives the
// order in which the driver made its calls.
TEST(Driver, FollowsTheDocumentedOrder) {
  std::vector<std::string> lines = vstest::Trace("<p>Hi</p>");
  std::vector<std::string> markers;
  for (const auto& l : lines)
    if (l.rfind("== ", 0) == 0) markers.push_back(l);
  EXPECT_EQ(markers, (std::vector<std::string>{"== VwStreamOpen", "== VwStreamSection",
                                               "== VwStreamRead", "== VwStreamClose"}));
  ASSERT_GE(lines.size(), 2u);
  // The last line is the marker of the close, so the one before it is the last output call: the
  // break that ends the document.
  EXPECT_EQ(lines[lines.size() - 2], "SOPutBreak(2, 0)");
}

// In stop mode the recorder answers a break with 1, and the driver then takes the instance through
// a full checkpoint before it reads on.
TEST(Driver, StopModeCheckpointsAndResumesAfterEachStop) {
  std::vector<std::string> lines = vstest::Trace("<p>a</p><p>b</p>", 1101, true);
  auto stop = std::find(lines.begin(), lines.end(), "SOPutBreak(1, 0) -> 1");
  ASSERT_NE(stop, lines.end());
  auto marker = std::find(stop, lines.end(), "== VwStreamTell");
  ASSERT_NE(marker, lines.end());
  // The order matters. VwStreamTell puts the position into the checkpoint area, so it comes before
  // VwGetData copies the area out; VwStreamSeek takes the position from there, so it comes after
  // VwSetData has put the area back.
  EXPECT_EQ(std::vector<std::string>(marker, marker + 5),
            (std::vector<std::string>{"== VwStreamTell", "== VwGetData", "== VwSetData",
                                      "== VwStreamSeek", "== VwStreamRead"}));
  EXPECT_EQ(lines.back(), "== VwStreamClose");
  // However many times the run stopped, the document may end just once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SOPutBreak(2, 0)"), 1);
  // Resuming converts the rest: the same characters as a run without stops.
  auto chars = [](const std::vector<std::string>& ls) {
    std::vector<std::string> out;
    for (const auto& l : ls)
      if (l.rfind("SOPutChar(", 0) == 0) out.push_back(l);
    return out;
  };
  // The stops may add markers and results to the trace but must not lose or repeat a character.
  EXPECT_EQ(chars(lines), chars(vstest::Trace("<p>a</p><p>b</p>")));
}

// A consumer that takes calls until a limit, then fails: by running out of output, or memory.
class FailingConsumer : public vshost::CallConsumer {
 public:
  FailingConsumer(std::size_t limit, bool memory) : limit_(limit), memory_(memory) {}
  void Take(const HostCall& call) override {
    // The memory case leaves by an exception in the middle of a call, so the driver has to catch
    // it and turn it into a status.
    if (taken >= limit_ && memory_) throw std::bad_alloc();
    ++taken;
    if (call.routine == 0) markers.push_back(call.name);
  }
  // The memory case does not report itself here, which keeps the two ways of failing apart: one is
  // asked for, the other is thrown.
  bool Stopped() const override { return !memory_ && taken >= limit_; }
  std::size_t taken = 0;
  std::vector<std::string> markers;

 private:
  std::size_t limit_;
  bool memory_;
};

TEST(Driver, EveryCallReachesTheConsumerAsItIsMadeAndAFailedConsumerEndsTheRun) {
  std::string doc;
  for (int i = 0; i < 2000; ++i) doc += "<p>paragraph " + std::to_string(i) + "</p>";
  // A full run first, to know how many calls the document makes and to show that it converts when
  // the consumer does not fail.
  vshost::CallCollector all;
  BlockFile* whole = vshost::OpenMemoryBlock(doc.data(), doc.size());
  ASSERT_TRUE(vshost::Convert(whole, {}, all).ok);
  vshost::CloseBlock(whole);
  for (bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "out of memory" : "output failed");
    FailingConsumer consumer(100, memory);
    BlockFile* file = vshost::OpenMemoryBlock(doc.data(), doc.size());
    const vshost::ConvertStatus status = vshost::Convert(file, {}, consumer);
    vshost::CloseBlock(file);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.error, memory ? "out of memory" : "the output could not be written");
    // The filter was asked to stop at its next break: the run ended long before the document.
    EXPECT_LE(consumer.taken, 200u);
    // Makes sure that the run was cut short, and that the document was not just a small one.
    EXPECT_LT(consumer.taken, all.calls.size() / 10);
  }
}

// A file whose reads fail after its first bytes: the conversion reports it instead of ending the
// document there as if it were complete.
TEST(Driver, AReadErrorPartWayIsReported) {
  struct Failing {
    // Must stay the first member: the operations get a pointer to it and cast that back to the
    // whole object.
    BlockFile ops;
    std::string data;
    std::size_t pos = 0;
  };
  auto* f = new Failing;
  for (int i = 0; i < 400; ++i) f->data += "<p>paragraph</p>";
  // Frees nothing, because the test still owns the object and deletes it at the end.
  f->ops.close = [](BlockFile*) { return 0; };
  f->ops.read = [](BlockFile* file, void* dest, VS_U16 count, VS_U32* got) {
    auto* self = reinterpret_cast<Failing*>(file);
    *got = 0;
    // What counts is where a read starts. One that begins below 2048 is served in full, even
    // beyond that point, and the next one fails.
    if (self->pos >= 2048) return -1;
    // The position is below 2048 here and the data is 6400 bytes long, so the subtraction cannot
    // wrap.
    const std::size_t n = std::min<std::size_t>(count, self->data.size() - self->pos);
    std::memcpy(dest, self->data.data() + self->pos, n);
    self->pos += n;
    *got = static_cast<VS_U32>(n);
    return 0;
  };
  f->ops.seek = [](BlockFile* file, VS_U16 origin, VS_I32 offset) {
    auto* self = reinterpret_cast<Failing*>(file);
    // An origin other than the end counts as the start. There the offset passes through the
    // unsigned 32-bit type, so that positions from 2 GiB up are not taken as negative.
    self->pos = origin == BLOCK_SEEK_END ? self->data.size() + offset
                                         : static_cast<std::size_t>(static_cast<VS_U32>(offset));
    return 0;
  };
  f->ops.tell = [](BlockFile* file, VS_U32* position) {
    *position = static_cast<VS_U32>(reinterpret_cast<Failing*>(file)->pos);
    return 0;
  };
  vshost::CallCollector calls;
  const vshost::ConvertStatus status = vshost::Convert(&f->ops, {}, calls);
  EXPECT_FALSE(status.ok);
  // Tests for a prefix: rfind with position 0 can match at the start and nowhere else.
  EXPECT_EQ(status.error.rfind("read error", 0), 0u) << status.error;
  delete f;
}

// Whichever allocation of the filter fails, the conversion ends with the failure told, never as
// a complete document: the driver reports "out of memory", which vshtml prints.
TEST(Driver, AnAllocationFailureIsReportedAsOutOfMemory) {
  // Text, fonts, nested lists and nested tables, so that allocations for different parts of the
  // filter come up as the failing one.
  std::string document = "<html><head><title>t</title></head><body>";
  for (int i = 0; i < 20; ++i)
    document += "<p><font color=red face=Arial>x</font><ul><li>a<li>b</ul>"
                "<table border=1><tr><td>c<td><table><tr><td>d</table></table>";
  document += "</body></html>";
  // Runs on the instance before the conversion and sets the allocation from which on failures
  // begin. It captures nothing and gets the number through the context pointer.
  const auto failFrom = [](HtmlProc* proc, void* n) {
    proc->failAllocationFrom = *static_cast<std::uint32_t*>(n);
  };
  std::size_t outOfMemory = 0;
  for (std::uint32_t n = 1; n <= 400; ++n) {
    // Stopping at breaks adds the checkpoint and resume steps, so a failure has to be reported
    // from those runs as well.
    for (bool stops : {false, true}) {
      vshost::ConvertOptions options;
      options.stopAtBreaks = stops;
      options.prepareInstance = failFrom;
      // Points at the loop variable, which outlives the conversion started below.
      options.prepareContext = &n;
      const vshost::ConvertResult result = vshost::ConvertBytes(document, options);
      if (result.ok) continue;  // no allocation that late
      EXPECT_NE(result.error.find("out of memory"), std::string::npos)
          << "allocation " << n << ": " << result.error;
      ++outOfMemory;
    }
  }
  // Without this the test would pass with nothing checked if the setting had no effect and all the
  // runs succeeded.
  EXPECT_GT(outOfMemory, 0u);
}

template <typename Fn>
Fn RoutineOf(std::uint16_t id) {
  // Finds the recorder's function by its id and casts it to the type the caller names. The
  // compiler cannot check that type, so it has to be the one that belongs to the id.
  for (const auto& r : vshost::Recorder::Routines())
    if (r.id == id) return reinterpret_cast<Fn>(r.routine);
  ADD_FAILURE() << "no routine " << id;
  return nullptr;
}

TEST(Recorder, InstallsEveryRoutineOfTheTraceForm) {
  std::vector<std::uint16_t> ids;
  for (const auto& r : vshost::Recorder::Routines()) ids.push_back(r.id);
  // The order of the table is free, hence the sort; a missing, added or doubled id still makes the
  // lists differ.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{1,  2,  3,  5,  18, 20, 31, 32, 33, 34, 35, 36, 40,
                                             41, 45, 47, 49, 50, 51, 74, 85, 88, 90, 96, 98, 99}));
}

TEST(Recorder, AnswersStringsTagDefsAndBreaks) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop);
    vshost::Recorder rec(stop);
    // The routines are plain functions, so these two values are what connects a call to this
    // recorder. They have to be passed with each call.
    const std::uint32_t u1 = rec.User1(), u2 = rec.User2();
    auto store = RoutineOf<SOStoreStringFn>(SO_STORESTRING);
    auto tagDef = RoutineOf<SOBeginTagDefFn>(SO_BEGINTAGDEF);
    auto brk = RoutineOf<SOPutBreakFn>(SO_PUTBREAK);
    // Has no terminator: the count given to the routine decides how much is recorded, so the same
    // array gives "ab" with 2 and "a" with 1.
    const VS_U16 text[] = {'a', 'b'};
    VS_U32 ref = 0;
    store(text, SO_STRING_FORMAT, 2, &ref, u1, u2);
    EXPECT_EQ(ref, 1u);
    tagDef(&ref, u1, u2);
    EXPECT_EQ(ref, 1u);  // counted apart from the strings
    store(text, SO_STRING_FORMAT, 1, &ref, u1, u2);
    EXPECT_EQ(ref, 2u);
    tagDef(&ref, u1, u2);
    EXPECT_EQ(ref, 2u);
    // Breaks of type 1 and 19 ask for a stop in stop mode, type 20 does not. Without stop mode the
    // answer is 0 for all three.
    for (VS_U16 type : {1, 19, 20}) {
      bool asks = stop && type != 20;
      EXPECT_EQ(brk(type, 0, u1, u2), asks ? 1 : 0) << type;
    }
    EXPECT_FALSE(rec.Ended());
    // The document break is what sets the ended state. It is recorded without a result in both
    // modes, as the last expected line shows.
    brk(SO_BREAK_DOCUMENT, 0, u1, u2);
    EXPECT_TRUE(rec.Ended());

    std::vector<std::string> lines;
    for (const auto& c : rec.Calls()) lines.push_back(vshost::FormatTraceLine(c));
    std::vector<std::string> expected = {"SOStoreString(\"ab\", 0x00030100, 2) -> 1",
                                         "SOBeginTagDef() -> 1",
                                         "SOStoreString(\"a\", 0x00030100, 1) -> 2",
                                         "SOBeginTagDef() -> 2",
                                         stop ? "SOPutBreak(1, 0) -> 1" : "SOPutBreak(1, 0)",
                                         stop ? "SOPutBreak(19, 0) -> 1" : "SOPutBreak(19, 0)",
                                         "SOPutBreak(20, 0)",
                                         "SOPutBreak(2, 0)"};
    EXPECT_EQ(lines, expected);
  }
}

// The other way to end a document: no break is sent, as for a format that the open finishes at
// once.
TEST(Recorder, EndOfStreamEndsTheDocument) {
  vshost::Recorder rec(false);
  RoutineOf<SOEndOfStreamFn>(SO_ENDOFSTREAM)(0, rec.User1(), rec.User2());
  EXPECT_TRUE(rec.Ended());
}

}  // namespace
