// SPDX-License-Identifier: MIT
// A fixture for tests that run the built tools: a temporary folder of its own, files written
// into it, and a tool run with shell words as arguments.
#ifndef VSHTML_TEST_TOOL_FIXTURE_H
#define VSHTML_TEST_TOOL_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Defined in builds with the address sanitizer, which needs more address space than the
// tests that limit it leave.
#if defined(__SANITIZE_ADDRESS__)
#define VSHTML_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VSHTML_UNDER_ASAN 1
#endif
#endif

namespace vstest {

struct ToolOutcome {
  int exit = -1;  // -1: ended by a signal
  std::string out, err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ToolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/vshtml_toolXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    tmp = dir;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(tmp, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(tmp, ec);
  }

  // Writes a file below the folder (making the folders on its path); its path.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = tmp + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Runs a tool of the build with arguments given as shell words, standard input from a file.
  ToolOutcome RunTool(const std::string& tool, const std::string& args,
                      const std::string& input = "") {
    const std::string in = Write("stdin", input);
    const std::string cmd = std::string("'") + VSHTML_BINARY_DIR + "/" + tool + "' " + args +
                            " <'" + in + "' >'" + tmp + "/.stdout' 2>'" + tmp + "/.stderr'";
    const int status = std::system(cmd.c_str());
    ToolOutcome r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(tmp + "/.stdout");
    r.err = Slurp(tmp + "/.stderr");
    return r;
  }
  std::string tmp;
};

}  // namespace vstest

#endif
