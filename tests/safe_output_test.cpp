// SPDX-License-Identifier: MIT
// Safe outputs: written beside the target, renamed onto it when committed, removed when not.
#include "safe_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tool_fixture.h"

namespace {

using vstest::Slurp;

// Checks output that is written beside its target and takes the target's name only on commit. The
// fixture gives each test a fresh folder; the first two tests write through the descriptor, read
// the target back and count the folder's entries, so a working file left behind shows up as a
// second entry. The others cover a device and the check that an output is not also an input.
class SafeOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/vshtml_safeXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    tmp = dir;
  }
  void TearDown() override { std::filesystem::remove_all(tmp); }
  std::size_t Entries() const {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) n += entry.exists();
    return n;
  }
  std::string tmp;
};

// ASSERT_EQ returns from this function only, so a short write is recorded as a failure but the
// calling test goes on.
void Put(int fd, const std::string& text) {
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST_F(SafeOutputTest, TheTargetChangesOnlyWhenCommitted) {
  const std::string target = tmp + "/out.txt";
  std::ofstream(target) << "before";
  std::string error;
  {
    // The inner scope ends this object's life before the checks that follow, so its destructor has
    // to remove the half-written file.
    vshost::SafeOutput out;
    ASSERT_TRUE(out.Open(target, &error)) << error;
    Put(out.Fd(), "half");
    EXPECT_EQ(Slurp(target), "before");
  }  // neither committed nor kept
  EXPECT_EQ(Slurp(target), "before");
  EXPECT_EQ(Entries(), 1u);

  vshost::SafeOutput out;
  ASSERT_TRUE(out.Open(target, &error)) << error;
  Put(out.Fd(), "after");
  ASSERT_TRUE(out.Commit(&error)) << error;
  EXPECT_EQ(Slurp(target), "after");
  EXPECT_EQ(Entries(), 1u);

  // A new file, then one in a folder that does not exist.
  ASSERT_TRUE(out.Open(tmp + "/new.txt", &error)) << error;
  out.Discard();
  EXPECT_FALSE(std::filesystem::exists(tmp + "/new.txt"));
  EXPECT_FALSE(out.Open(tmp + "/none/new.txt", &error));
  EXPECT_NE(error.find("cannot write " + tmp + "/none/new.txt"), std::string::npos) << error;
  EXPECT_FALSE(out.Open(tmp, &error)) << "a folder";
}

// A target that did not exist is given its name when committed, and replaced all the same when
// a file of that name came while it was written.
TEST_F(SafeOutputTest, ANewTargetAppearsWhole) {
  const std::string target = tmp + "/new.txt";
  std::string error;
  for (const bool meanwhile : {false, true}) {
    // The first pass leaves its committed file here; without this the second pass would begin with
    // an existing target.
    std::filesystem::remove(target);
    vshost::SafeOutput out;
    ASSERT_TRUE(out.Open(target, &error)) << error;
    Put(out.Fd(), "whole");
    EXPECT_FALSE(std::filesystem::exists(target));
    if (meanwhile) std::ofstream(target) << "other";
    ASSERT_TRUE(out.Commit(&error)) << error;
    EXPECT_EQ(Slurp(target), "whole") << meanwhile;
    EXPECT_EQ(Entries(), 1u) << meanwhile;
  }
}

TEST_F(SafeOutputTest, ADeviceIsWrittenInPlace) {
  vshost::SafeOutput out;
  std::string error;
  ASSERT_TRUE(out.Open("/dev/null", &error)) << error;
  Put(out.Fd(), "gone");
  EXPECT_TRUE(out.Commit(&error)) << error;
  // A device may be named as both input and output, while the next test has a regular file refused
  // for that.
  EXPECT_TRUE(vshost::CheckNotAnInput("/dev/null", {"/dev/null"}, &error));
}

TEST_F(SafeOutputTest, AnInputIsNoOutput) {
  const std::string doc = tmp + "/doc.htm";
  std::ofstream(doc) << "<p>x</p>";
  std::filesystem::create_symlink(doc, tmp + "/link.htm");
  std::string error;
  // The link and doc.htm are one file under two paths, so comparing the strings would miss it.
  EXPECT_FALSE(vshost::CheckNotAnInput(tmp + "/link.htm", {tmp + "/a.htm", doc}, &error));
  EXPECT_NE(error.find("is the input " + doc), std::string::npos) << error;
  EXPECT_FALSE(vshost::CheckNotAnInput(doc, {tmp + "/./link.htm"}, &error));
  EXPECT_TRUE(vshost::CheckNotAnInput(tmp + "/new.txt", {doc}, &error));
  // An input that does not exist cannot be the same file, so it does not block the output.
  EXPECT_TRUE(vshost::CheckNotAnInput(doc, {tmp + "/missing.htm"}, &error));
}

}  // namespace
