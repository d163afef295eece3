// SPDX-License-Identifier: MIT
// The buffered reader: positions across the buffer edge and past the end of data, seeks inside
// and outside the buffer, and opening a second file by name or beside the current one.
#include "input/char_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the buffered character stream and the block-file helpers against an in-memory file that
// counts reads and seeks, logs opens and fails on request. The FakeFile constructor fills the ops
// table with callbacks; the code under test is handed only that table, and the callbacks find the
// fake again from its address, or through gOpening for open. The Stream fixture wraps a fake in a
// CharStream through Open, which a test calls first, and unwraps it in TearDown.
struct FakeFile;
FakeFile* gOpening = nullptr;  // open takes no handle: the fake that answers it

// A block file over a byte string that counts the host operations and can be made to fail.
struct FakeFile {
  // Has to stay the first member: From casts a BlockFile pointer straight to FakeFile, which works
  // only while both share one address.
  BlockFile ops{};
  std::string data;
  std::uint64_t pos = 0;
  int reads = 0, seeks = 0;
  // A failing call is still counted, but returns -1 before it moves pos or, for a read, stores a
  // count.
  bool failReads = false, failSeeks = false;
  std::vector<std::pair<int, std::string>> opens;  // kind and name of every open
  bool besideSucceeds = false;
  BlockFile* parentSeen = nullptr;

  explicit FakeFile(std::string bytes) : data(std::move(bytes)) {
    gOpening = this;
    ops.close = [](BlockFile*) { return 0; };
    ops.read = [](BlockFile* f, void* dest, VS_U16 count, VS_U32* got) {
      FakeFile* self = From(f);
      ++self->reads;
      if (self->failReads) return -1;
      // At or past the end n is 0 rather than a wrapped unsigned difference, and the read still
      // succeeds with a count of 0, so end of data and a host failure stay distinct here.
      std::uint64_t n = self->pos >= self->data.size() ? 0 : self->data.size() - self->pos;
      if (n > count) n = count;
      std::memcpy(dest, self->data.data() + self->pos, n);
      self->pos += n;
      *got = static_cast<VS_U32>(n);
      return 0;
    };
    ops.seek = [](BlockFile* f, VS_U16 origin, VS_I32 offset) {
      FakeFile* self = From(f);
      ++self->seeks;
      if (self->failSeeks) return -1;
      // An origin other than BLOCK_SEEK_END counts as absolute. A negative offset from the end
      // wraps to the right place: size 5000 with offset -10 gives 4990.
      self->pos =
          origin == BLOCK_SEEK_END ? self->data.size() + offset : static_cast<VS_U32>(offset);
      return 0;
    };
    ops.tell = [](BlockFile* f, VS_U32* at) {
      *at = static_cast<VS_U32>(From(f)->pos);
      return 0;
    };
    ops.open = [](BlockFile** result, VS_U16 kind, const void* name, VS_U16) {
      FakeFile* self = gOpening;
      if (kind == BLOCK_OPEN_BESIDE) {
        auto* beside = static_cast<const BlockOpenBeside*>(name);
        self->parentSeen = beside->parent;
        self->opens.emplace_back(kind, beside->name);
        if (!self->besideSucceeds) return -1;
        *result = &self->ops;
        return 0;
      }
      // Opening by name is logged and always fails, which forces VwBlockOpen on to its retry
      // beside the parent.
      self->opens.emplace_back(kind, static_cast<const char*>(name));
      return -1;
    };
  }
  static FakeFile* From(BlockFile* f) { return reinterpret_cast<FakeFile*>(f); }
};

// The factor 31 is odd, so 256 consecutive bytes are all different and a read that is off by a few
// positions shows up. The first values are 7, 38 and 69.
std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 31 + 7);
  return s;
}

class Stream : public ::testing::Test {
 protected:
  void Open(std::string bytes) {
    file = std::make_unique<FakeFile>(std::move(bytes));
    stream = VwBlockToChar(&file->ops);
    ASSERT_NE(stream, nullptr);
  }
  // Unwrapping must give back the very block file the stream was built on. It happens here, while
  // file still owns the fake; stream is null when Open was not reached.
  void TearDown() override {
    if (stream != nullptr) {
      EXPECT_EQ(VwCharToBlock(stream), &file->ops);
    }
  }
  // Goes through unsigned char to match what CharStreamGetByte returns: a byte 0xFF is 255 and
  // cannot be taken for the -1 of end of data.
  int Byte(std::size_t i) const { return static_cast<unsigned char>(file->data[i]); }
  std::unique_ptr<FakeFile> file;
  CharStream* stream = nullptr;
};

TEST_F(Stream, DeliversEveryByteWithExactPositionsAcrossBufferEdges) {
  Open(Pattern(5000));
  EXPECT_EQ(VwCharTell(stream), 0u);
  for (std::size_t i = 0; i < 5000; ++i) {
    ASSERT_EQ(CharStreamGetByte(stream), Byte(i)) << i;
    ASSERT_EQ(VwCharTell(stream), i + 1) << i;
  }
  EXPECT_EQ(file->reads, 3);  // 2048 + 2048 + 904
  EXPECT_EQ(file->seeks, 0);  // the file was already where each buffer starts
}

TEST_F(Stream, ReadsPastTheEndCountAndASeekBackReturns) {
  Open(Pattern(100));
  for (int i = 0; i < 100; ++i) CharStreamGetByte(stream);
  // Reads that fail at the end still advance the position: 101, 102, 103. Going back 3 lands on
  // 100, still the end; after one more read, going back 2 from 101 lands on 99, the last byte.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(CharStreamGetByte(stream), -1);
    EXPECT_EQ(VwCharTell(stream), 100u + k);
  }
  EXPECT_EQ(VwCharSeek(stream, -3, 1), 0);
  EXPECT_EQ(VwCharTell(stream), 100u);
  EXPECT_EQ(CharStreamGetByte(stream), -1);
  EXPECT_EQ(VwCharTell(stream), 101u);
  EXPECT_EQ(VwCharSeek(stream, -2, 1), 0);
  EXPECT_EQ(CharStreamGetByte(stream), Byte(99));
}

TEST_F(Stream, EmptyFileEndsAtOnce) {
  Open("");
  EXPECT_EQ(CharStreamGetByte(stream), -1);
  EXPECT_EQ(CharStreamGetByte(stream), -1);
  EXPECT_EQ(VwCharTell(stream), 2u);
}

TEST_F(Stream, SeekToTheLastBufferedByteStaysInTheBuffer) {
  Open(Pattern(5000));
  CharStreamGetByte(stream);  // buffer holds 0..2047
  // Taken after the first fill, so unchanged counters prove that the seeks below were served from
  // memory.
  int seeks = file->seeks, reads = file->reads;
  EXPECT_EQ(VwCharSeek(stream, 2047, 0), 0);
  EXPECT_EQ(file->seeks, seeks);
  EXPECT_EQ(VwCharTell(stream), 2047u);
  EXPECT_EQ(CharStreamGetByte(stream), Byte(2047));
  EXPECT_EQ(file->reads, reads);
  EXPECT_EQ(VwCharSeek(stream, 5, 0), 0);  // back inside, also without the file
  EXPECT_EQ(CharStreamGetByte(stream), Byte(5));
  EXPECT_EQ(file->seeks, seeks);
}

TEST_F(Stream, SeekOnePastTheBufferGoesToTheFile) {
  Open(Pattern(5000));
  CharStreamGetByte(stream);
  int seeks = file->seeks;
  EXPECT_EQ(VwCharSeek(stream, 2048, 0), 0);
  EXPECT_EQ(file->seeks, seeks + 1);
  EXPECT_EQ(VwCharTell(stream), 2048u);
  EXPECT_EQ(CharStreamGetByte(stream), Byte(2048));
  EXPECT_EQ(VwCharTell(stream), 2049u);
}

TEST_F(Stream, SeekFromTheEndAndBackwardsAcrossBuffers) {
  Open(Pattern(5000));
  EXPECT_EQ(VwCharSeek(stream, -10, 2), 0);
  EXPECT_EQ(VwCharTell(stream), 4990u);
  EXPECT_EQ(CharStreamGetByte(stream), Byte(4990));
  EXPECT_EQ(VwCharSeek(stream, -4000, 1), 0);  // before the buffer: refilled from the file
  EXPECT_EQ(VwCharTell(stream), 991u);
  EXPECT_EQ(CharStreamGetByte(stream), Byte(991));
}

// A read that fails before the file's end ends the data and marks the stream failed (the read
// loop tells the host); nothing is read after it, even when the file would read again.
TEST_F(Stream, AReadFailurePartWayIsAFailure) {
  Open(Pattern(10));
  file->failReads = true;
  EXPECT_EQ(CharStreamGetByte(stream), -1);
  EXPECT_EQ(VwCharTell(stream), 1u);
  EXPECT_EQ(stream->failed, 1u);
  file->failReads = false;
  EXPECT_EQ(VwCharSeek(stream, 0, 0), 0);
  EXPECT_EQ(CharStreamGetByte(stream), -1);
}

// A read routine that fails for a read at the end of the file: the end of data, as before.
TEST_F(Stream, AReadFailureAtTheEndIsTheEnd) {
  Open(Pattern(10));
  EXPECT_EQ(VwCharSeek(stream, 9, 0), 0);
  EXPECT_EQ(CharStreamGetByte(stream), Byte(9));
  file->failReads = true;
  EXPECT_EQ(CharStreamGetByte(stream), -1);
  EXPECT_EQ(stream->failed, 0u);
}

// A file that cannot be put where the buffer starts would deliver the wrong bytes: nothing is
// read, and the stream is failed.
TEST_F(Stream, ARefillThatCannotSeekIsAFailure) {
  Open(Pattern(10));
  file->failSeeks = true;
  EXPECT_EQ(VwCharSeek(stream, 4, 0), -1);
  EXPECT_EQ(VwCharTell(stream), 4u);  // the buffer is empty and base holds the target
  EXPECT_EQ(VwCharSeek(stream, -1, 2), -1);
  EXPECT_EQ(stream->failed, 0u);  // a failed seek of its own only answers -1
  EXPECT_EQ(CharStreamGetByte(stream), -1);
  EXPECT_EQ(stream->failed, 1u);
}

TEST(BlockOpen, RetriesTheBaseNameBesideTheCurrentFile) {
  struct Case {
    const char* name;
    const char* retried;  // null: no retry
  };
  // The limit for a retried base name lies between these two: 255 characters are retried, 256 are
  // not. Both strings outlive the loop, whose cases hold their c_str pointers.
  std::string longBase(256, 'n');
  std::string fitting(255, 'f');
  std::string longPath = "dir/" + longBase;
  std::string fittingPath = "dir/" + fitting;
  for (Case c : {Case{"a/b:c.htm", "c.htm"}, Case{"plain.htm", "plain.htm"},
                 Case{"C:\\docs\\x.htm", "x.htm"}, Case{fittingPath.c_str(), fitting.c_str()},
                 Case{longPath.c_str(), nullptr}}) {
    SCOPED_TRACE(c.name);
    FakeFile file("");
    BlockFile* result = VwBlockOpen(&file.ops, c.name, 0);
    EXPECT_EQ(result, nullptr);
    ASSERT_GE(file.opens.size(), 1u);
    EXPECT_EQ(file.opens[0], std::make_pair(int{BLOCK_OPEN_BY_NAME}, std::string(c.name)));
    if (c.retried == nullptr) {
      EXPECT_EQ(file.opens.size(), 1u);
    } else {
      ASSERT_EQ(file.opens.size(), 2u);
      EXPECT_EQ(file.opens[1], std::make_pair(int{BLOCK_OPEN_BESIDE}, std::string(c.retried)));
      EXPECT_EQ(file.parentSeen, &file.ops);
    }
  }
}

TEST(BlockOpen, EmptyNameFailsWithoutAskingAndASuccessfulRetryIsReturned) {
  FakeFile file("");
  EXPECT_EQ(VwBlockOpen(&file.ops, "", 0), nullptr);
  EXPECT_TRUE(file.opens.empty());
  file.besideSucceeds = true;
  EXPECT_EQ(VwBlockOpen(&file.ops, "x/y.htm", 0), &file.ops);
}

TEST(BlockAccess, ThinWrappersReportZeroOrMinusOne) {
  FakeFile file("abcdef");
  char buffer[8] = {};
  u16 got = 0;
  EXPECT_EQ(VwBlockRead(&file.ops, buffer, 4, &got), 0);
  EXPECT_EQ(got, 4);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(VwBlockTell(&file.ops), 4);
  EXPECT_EQ(VwBlockSeek(&file.ops, 1, 0), 0);
  EXPECT_EQ(VwBlockTell(&file.ops), 1);
  file.failReads = file.failSeeks = true;
  // got still holds 4 from the first read, so the 0 checked next shows that a failed read resets
  // it.
  EXPECT_EQ(VwBlockRead(&file.ops, buffer, 4, &got), -1);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(VwBlockSeek(&file.ops, 1, 0), -1);
  EXPECT_EQ(VwBlockClose(&file.ops), 0);
}

}  // namespace
