// SPDX-License-Identifier: MIT
// Standard input and other pipes reach the filter through an unlinked temporary file: the bytes
// come back whole and in order, seekable, and vshtml converts a pipe as it converts the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host.h"

namespace {

// Reads from the current position to the end. An error stops the loop just as the end does, so a
// failed read shows up in the caller as a string that is too short.
std::string ReadAll(BlockFile* f) {
  std::string out;
  char buf[4096];
  for (;;) {
    VS_U32 got = 0;
    if (f->read(f, buf, sizeof buf, &got) != 0 || got == 0) break;
    out.append(buf, got);
  }
  return out;
}

TEST(StdinSpool, APipeComesBackWholeAndSeekable) {
  std::string data;
  // About 1.4 MB, far more than a pipe normally buffers. Writing it on this thread would block
  // before the reader starts, hence the writer thread.
  for (int i = 0; i < 100000; ++i) data += "<p>line " + std::to_string(i) + "\n";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
      // A write to a pipe may take only part of the data, so the pointer and the remaining count
      // advance by what was accepted.
      ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  std::string error;
  BlockFile* f = vshost::SpoolToBlock(fds[0], &error);
  // Joined before the assertion below: a failed ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the program.
  writer.join();
  ::close(fds[0]);
  ASSERT_NE(f, nullptr) << error;
  EXPECT_EQ(vshost::BlockSize(f), data.size());
  EXPECT_EQ(ReadAll(f), data);
  // Going back after reading to the end shows that the block can seek, which the pipe itself
  // can't.
  ASSERT_EQ(f->seek(f, BLOCK_SEEK_SET, 7), 0);
  char c = 0;
  VS_U32 got = 0;
  ASSERT_EQ(f->read(f, &c, 1, &got), 0);
  EXPECT_EQ(c, data[7]);
  vshost::CloseBlock(f);
}

TEST(StdinSpool, VshtmlConvertsAPipeAsTheFile) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/vshtml_spoolXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  std::FILE* doc = std::fopen((d + "/doc.html").c_str(), "wb");
  ASSERT_NE(doc, nullptr);
  std::fputs("<h1>Title</h1><p align=center>centred<table><tr><td>a<td>b</table>", doc);
  // Closing flushes the text to disk before the other process reads it.
  std::fclose(doc);
  const std::string vshtml = std::string("'") + VSHTML_BINARY_DIR + "/vshtml'";
  ASSERT_EQ(std::system((vshtml + " trace '" + d + "/doc.html' > '" + d + "/a'").c_str()), 0);
  ASSERT_EQ(
      std::system(("cat '" + d + "/doc.html' | " + vshtml + " trace - > '" + d + "/b'").c_str()),
      0);
  EXPECT_EQ(std::system(("cmp -s '" + d + "/a' '" + d + "/b'").c_str()), 0);
  std::system(("rm -rf '" + d + "'").c_str());
}

}  // namespace
