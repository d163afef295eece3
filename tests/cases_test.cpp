// SPDX-License-Identifier: MIT
// Documents beside their expected output. Every `tests/cases/<group>/<name>.html` (or `.htm`) is
// converted by the built `vshtml` and compared with the expected files next to it:
//
//   <name>.txt         `vshtml text`, converted whole and again with --stop-at-breaks
//   <name>.trace       `vshtml trace`, converted whole
//   <name>.stop.trace  `vshtml trace --stop-at-breaks`
//
// The traces are kept in their readable form (support/trace_form.h: runs of text on one line,
// the protocol numbers named) and compared call by call in the form `vshtml trace` prints; an
// expected trace in that per-call form is compared as it is.
//   <name>.args        optional options: a line "text: ...", "trace: ..." or "all: ..." (a line
//                      without a prefix is "all"); blanks separate the options
//
// Only the expected files that exist are compared, and a case needs at least one. The examples
// are cases too: the expected files of `examples/<name>.html` are `tests/cases/examples/<name>.*`.
//
// With VSHTML_UPDATE=1 in the environment the expected files that exist are rewritten from the
// current output (a new case without any gets all three), the traces in the readable form; read
// the diff before committing it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "trace_form.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  fs::path document;  // the HTML file
  fs::path stem;      // the expected files without their extensions
};

bool IsDocument(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".html" || ext == ".htm";
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const fs::path source(VSHTML_SOURCE_DIR);
  const fs::path root = source / "tests" / "cases";
  if (fs::is_directory(root))
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file() && IsDocument(entry.path()))
        cases.push_back({entry.path(), entry.path().parent_path() / entry.path().stem()});
  const fs::path examples = source / "examples";
  if (fs::is_directory(examples))
    for (const auto& entry : fs::directory_iterator(examples))
      if (entry.is_regular_file() && IsDocument(entry.path()))
        cases.push_back({entry.path(), root / "examples" / entry.path().stem()});
  std::sort(cases.begin(), cases.end(),
            [](const Case& a, const Case& b) { return a.document < b.document; });
  return cases;
}

bool ReadFile(const fs::path& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *bytes = s.str();
  return true;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The options of the case for one command ("text" or "trace").
std::vector<std::string> Options(const Case& c, const std::string& command) {
  std::string text;
  std::vector<std::string> options;
  if (!ReadFile(fs::path(c.stem).concat(".args"), &text)) return options;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::string scope = "all";
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && line.find_first_of(" \t-") > colon) {
      scope = line.substr(0, colon);
      line = line.substr(colon + 1);
    }
    if (scope != "all" && scope != command) continue;
    std::istringstream words(line);
    std::string word;
    while (words >> word) options.push_back(word);
  }
  return options;
}

struct RunResult {
  std::string out;
  int status = -1;
};

RunResult Vshtml(const Case& c, const std::string& command, bool stops) {
  std::string line = Quote(std::string(VSHTML_BINARY_DIR) + "/vshtml") + " " + command;
  if (stops) line += " --stop-at-breaks";
  for (const std::string& option : Options(c, command)) {
    line += ' ';
    line += Quote(option);
  }
  line += ' ';
  line += Quote(c.document.string());
  line += " 2>/dev/null";
  RunResult run;
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Where two outputs first differ, by line, with a few lines of context.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  auto split = [](const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> e = split(expected), a = split(actual);
  std::size_t i = 0;
  while (i < e.size() && i < a.size() && e[i] == a[i]) ++i;
  std::ostringstream s;
  s << "first difference at line " << i + 1 << " (expected " << e.size() << " lines, got "
    << a.size() << ")\n";
  const std::size_t from = i >= 3 ? i - 3 : 0;
  for (auto [label, list] : {std::pair{"expected", &e}, std::pair{"actual", &a}}) {
    s << "  " << label << ":\n";
    for (std::size_t k = from; k < std::min(list->size(), i + 4); ++k)
      s << (k == i ? "  > " : "    ") << (*list)[k] << "\n";
  }
  return s.str();
}

bool Updating() {
  const char* v = std::getenv("VSHTML_UPDATE");
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

class CaseTest : public testing::TestWithParam<Case> {};

TEST_P(CaseTest, OutputIsAsExpected) {
  const Case& c = GetParam();
  struct Output {
    const char* extension;
    const char* command;
    bool stops;
    bool trace() const { return std::string(command) == "trace"; }
  };
  // The text is expected to be the same whole and with stops: both are compared with one file.
  const Output outputs[] = {{".txt", "text", false},
                            {".txt", "text", true},
                            {".trace", "trace", false},
                            {".stop.trace", "trace", true}};
  bool any = false;
  for (const Output& o : outputs) any = any || fs::exists(fs::path(c.stem).concat(o.extension));
  for (const Output& o : outputs) {
    const fs::path expectedPath = fs::path(c.stem).concat(o.extension);
    const bool exists = fs::exists(expectedPath);
    if (!exists && !(Updating() && !any)) continue;
    const RunResult run = Vshtml(c, o.command, o.stops);
    const std::string what = std::string("vshtml ") + o.command + (o.stops ? " --stop-at-breaks" : "");
    if (Updating()) {
      if (!o.stops || o.extension != std::string(".txt")) {
        fs::create_directories(expectedPath.parent_path());
        WriteFile(expectedPath, o.trace() ? vstest::FoldTrace(run.out) : run.out);
      }
      continue;
    }
    std::string expected;
    ASSERT_TRUE(ReadFile(expectedPath, &expected)) << expectedPath;
    EXPECT_EQ(run.status, 0) << what << " failed";
    if (o.trace()) expected = vstest::UnfoldTrace(expected);
    if (run.out != expected) {
      ADD_FAILURE() << what << " differs from " << expectedPath.string() << "\n"
                    << (o.trace() ? FirstDifference(vstest::FoldTrace(expected),
                                                    vstest::FoldTrace(run.out))
                                  : FirstDifference(expected, run.out));
    }
  }
  if (!Updating()) {
    EXPECT_TRUE(any) << "no expected file beside " << c.document
                     << " (run with VSHTML_UPDATE=1 to write them)";
  }
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  const fs::path& stem = info.param.stem;
  std::string name = stem.parent_path().filename().string() + "_" + stem.filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Documents, CaseTest, testing::ValuesIn(Cases()), CaseName);

}  // namespace
