// SPDX-License-Identifier: MIT
// The text form when memory runs out: an allocation that fails at any point of a document
// leaves the writer able to end the document (the host then reports "out of memory"), never
// with a broken table or paragraph that it lays out wrong or reads beyond.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "host.h"

namespace {

// Allocations of this program fail from the n-th one on while failAfter counts down to it;
// -1: none fails. With failOnce only the n-th fails, and the later ones are served again.
long failAfter = -1;
bool failOnce = false;

void* Allocate(std::size_t n) {
  if (failAfter >= 0 && failAfter-- == 0) {
    failAfter = failOnce ? -1 : 0;  // and every later one, until the test says otherwise
    throw std::bad_alloc();
  }
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class TextAllocationFailure : public ::testing::TestWithParam<bool> {};

// The n-th allocation and every later one fail (or it alone, with failOnce), for each n until
// the document goes through; each time the document is ended, and ended again with memory back.
void FailEveryAllocation(const std::string& doc, const vshost::TextOptions& options) {
  vshost::ConvertOptions convert;
  const vshost::ConvertResult converted = vshost::ConvertBytes(doc, convert);
  ASSERT_TRUE(converted.ok) << converted.error;
  const std::string whole = vshost::RenderText(converted.calls, options);

  bool failed = true;
  long n = 0;
  for (; failed; ++n) {
    ASSERT_LT(n, 100000) << "no end to the allocations";
    vshost::StringOutput out;
    vshost::TextWriter writer(out, options);
    failed = false;
    failAfter = n;
    // As the host does: the calls stop at the first allocation that fails, and the document is
    // ended, which may run out of memory as well.
    try {
      for (const vshost::HostCall& call : converted.calls) writer.Take(call);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    try {
      writer.Finish();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    failed = failed || failAfter == 0 || (failOnce && failAfter == -1);
    failAfter = -1;
    // With memory back, ending it (again) finds nothing broken.
    writer.Finish();
  }
  failAfter = -1;
  EXPECT_GT(n, 20) << "too few allocations to try";
  EXPECT_EQ(vshost::RenderText(converted.calls, options), whole);
}

// The n-th allocation fails, alone (what is held is then laid out with memory to spare) or with
// every later one.
TEST_P(TextAllocationFailure, EveryAllocationOfADocumentWithTables) {
  failOnce = GetParam();
  std::string doc = "<p>Before the table, some words.</p><table border=1>";
  for (int r = 0; r < 4; ++r) {
    doc += "<tr>";
    for (int c = 0; c < 3; ++c)
      doc += "<td>cell " + std::to_string(r) + "." + std::to_string(c) +
             "<p>second paragraph</p>" + (c == 1 ? "<table><tr><td>in</td></tr></table>" : "") +
             "</td>";
    doc += "</tr>";
  }
  doc += "</table><ul><li>one<li>two</ul><p>After, <a href='x.html'>a link</a>.</p>";
  vshost::TextOptions options;
  options.links = true;
  FailEveryAllocation(doc, options);
}

// Properties, hidden text and notes: each is a flow of its own, opened inside the one before.
TEST_P(TextAllocationFailure, EveryAllocationOfADocumentWithPropertiesAndNotes) {
  failOnce = GetParam();
  vshost::TextOptions options;
  options.properties = true;
  FailEveryAllocation(
      "<title>A title</title><meta name=author content='Someone'><p>Text with a footnote"
      "<footnote>The footnote's text.</footnote> and a <comment>hidden comment</comment>.</p>"
      "<note role=warning>A note.</note><p>The end.</p>",
      options);
}

// A file block that finds no memory to read ahead reads straight from the file.
TEST(BlockFileAllocationFailure, AFileIsReadWithoutItsReadAhead) {
  char path[] = "/tmp/vshost_readaheadXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string data;
  for (int i = 0; data.size() < 100000; ++i) data += std::to_string(i) + ' ';
  ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  close(fd);
  std::string error;
  BlockFile* file = vshost::OpenFileBlock(path, &error);
  ASSERT_NE(file, nullptr) << error;
  std::string read;
  std::vector<char> buffer(5000);
  failOnce = true;
  failAfter = 0;  // the room to read ahead, made at the first read
  for (VS_U32 got = 1; got > 0;) {
    ASSERT_EQ(file->read(file, buffer.data(), static_cast<VS_U16>(buffer.size()), &got), 0);
    read.append(buffer.data(), got);
  }
  failAfter = -1;
  EXPECT_EQ(read, data);
  vshost::CloseBlock(file);
  unlink(path);
}

INSTANTIATE_TEST_SUITE_P(Alone, TextAllocationFailure, ::testing::Values(true));
INSTANTIATE_TEST_SUITE_P(WithEveryLater, TextAllocationFailure, ::testing::Values(false));

}  // namespace
