// SPDX-License-Identifier: MIT
// Converting in slices changes nothing: for every example and regression document, a host that
// stops the filter at every paragraph and row break, checkpoints and resumes gets the same text,
// the same formatting on every character, and the same content calls as one that never stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host.h"
#include "host_formatting.h"
#include "so_routines.h"

namespace {

namespace fs = std::filesystem;

// Directory iteration has no defined order, so the paths are sorted to keep the test order stable
// between runs. A directory that doesn't exist is skipped and adds no documents.
std::vector<std::string> Documents() {
  std::vector<std::string> paths;
  for (const char* dir : {"/examples", "/tests/cases/documents"}) {
    // The listed names start with a slash, and joining a rooted path with / would discard the
    // source directory. relative_path() strips that root, so "/examples" becomes "examples"
    // beneath VSHTML_SOURCE_DIR.
    const fs::path root = fs::path(VSHTML_SOURCE_DIR) / fs::path(dir).relative_path();
    if (!fs::is_directory(root)) continue;
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.is_regular_file() && entry.path().extension() == ".html")
        paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Binary mode keeps line endings as they are stored. A file that can't be opened gives an empty
// string, which SetUp rejects.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Character {
  std::string call;  // the SOPutChar line
  std::string formatting;
};

std::vector<Character> FormattedCharacters(const vshost::ConvertResult& result) {
  vstest::HostFormatting model;
  std::vector<Character> out;
  for (const vshost::HostCall& call : result.calls) {
    // Describe comes before Apply, so each character is paired with the state left by the calls
    // before it.
    if (call.routine == SO_PUTCHAR) out.push_back({vshost::FormatTraceLine(call), model.Describe()});
    model.Apply(call);
  }
  return out;
}

// The lines of the calls that carry content, with the break results left off.
std::vector<std::string> ContentLines(const vshost::ConvertResult& result) {
  static const std::set<int> kContent = {SO_PUTCHAR,      SO_PUTSPECIALCHAR,   SO_PUTBREAK,
                                         SO_PUTROWFORMAT, SO_PUTCELLFORMAT,    SO_BEGINTABLE,
                                         SO_ENDTABLE,     SO_BEGINTAGGEDRANGE, SO_ENDTAGGEDRANGE,
                                         SO_BEGINNOTE,    SO_PUTGRAPHICOBJECT, SO_PUTRULEBORDER};
  std::vector<std::string> out;
  for (const vshost::HostCall& call : result.calls) {
    // Routine 0 marks entries such as VwStreamRead, whose number depends on how often the host
    // stops, so they can't be compared.
    if (call.routine == 0 || kContent.count(call.routine) == 0) continue;
    std::string line = vshost::FormatTraceLine(call);
    // The result after " -> " is the host's answer to the break, which may differ between a host
    // that stops and one that doesn't.
    if (call.routine == SO_PUTBREAK) line = line.substr(0, line.find(" -> "));
    out.push_back(line);
  }
  return out;
}

// Where two sequences first differ, with a few lines of context from each.
template <typename T, typename Show>
std::string FirstDifference(const std::vector<T>& whole, const std::vector<T>& sliced, Show show) {
  // Items are compared by their shown form, so whatever show leaves out can't cause a difference.
  // If one list is a prefix of the other, i ends at the shorter length: 5 items against an equal
  // first 3 gives i = 3, and only the longer list gets a marked line.
  std::size_t i = 0;
  while (i < whole.size() && i < sliced.size() && show(whole[i]) == show(sliced[i])) ++i;
  if (i == whole.size() && i == sliced.size()) return std::string();
  std::ostringstream s;
  s << "first difference at item " << i << " (of " << whole.size() << " in one go, "
    << sliced.size() << " in slices)\n";
  // The index is unsigned, so i - 3 would wrap for i below 3. With i = 10 the lines run from 7 to
  // 13, with i = 1 from 0 to 4, cut at the end of each list.
  const std::size_t from = i >= 3 ? i - 3 : 0;
  for (auto [label, list] : {std::pair{"in one go", &whole}, std::pair{"in slices", &sliced}}) {
    s << "  " << label << ":\n";
    for (std::size_t k = from; k < std::min(list->size(), i + 4); ++k)
      s << (k == i ? "  > " : "    ") << show((*list)[k]) << "\n";
  }
  return s.str();
}

class ResumeTest : public testing::TestWithParam<std::string> {
 protected:
  // This runs before each test, so every test converts the document both ways itself. A failed
  // ASSERT here keeps the test body from running.
  void SetUp() override {
    const std::string bytes = ReadFile(GetParam());
    ASSERT_FALSE(bytes.empty()) << GetParam();
    vshost::ConvertOptions options;
    options.formatId = vshost::GuessFormat(bytes.substr(0, 4));
    whole_ = vshost::ConvertBytes(bytes, options);
    // The same options are used again with only the stopping changed, so a difference between the
    // results comes from the slicing.
    options.stopAtBreaks = true;
    sliced_ = vshost::ConvertBytes(bytes, options);
    ASSERT_TRUE(whole_.ok) << whole_.error;
    ASSERT_TRUE(sliced_.ok) << sliced_.error;
  }

  vshost::ConvertResult whole_, sliced_;
};

TEST_P(ResumeTest, ReallyStopsAndResumes) {
  // Without a second read both conversions would run alike and the comparisons below would prove
  // nothing.
  std::size_t reads = 0;
  for (const vshost::HostCall& call : sliced_.calls)
    if (call.routine == 0 && call.name == "VwStreamRead") ++reads;
  EXPECT_GT(reads, 1u) << "the host never stopped the filter, so nothing was resumed";
}

TEST_P(ResumeTest, TextFormIsTheSame) {
  for (bool extras : {false, true}) {
    vshost::TextOptions options;
    options.properties = extras;
    options.links = extras;
    EXPECT_EQ(vshost::RenderText(whole_.calls, options), vshost::RenderText(sliced_.calls, options))
        << "with properties and links: " << extras;
  }
}

TEST_P(ResumeTest, EveryCharacterKeepsItsFormatting) {
  const auto show = [](const Character& c) { return c.call + "  under  " + c.formatting; };
  const std::string difference =
      FirstDifference(FormattedCharacters(whole_), FormattedCharacters(sliced_), show);
  EXPECT_TRUE(difference.empty()) << difference;
}

TEST_P(ResumeTest, ContentCallsAreTheSame) {
  const std::string difference = FirstDifference(ContentLines(whole_), ContentLines(sliced_),
                                                 [](const std::string& s) { return s; });
  EXPECT_TRUE(difference.empty()) << difference;
}

// Test names may hold only letters, digits and underscores, and must be unique. The directory name
// keeps equal file names in the two directories apart: examples/a-b.html becomes examples_a_b.
// Files in one directory must therefore not differ only in punctuation.
std::string TestName(const testing::TestParamInfo<std::string>& info) {
  const fs::path path(info.param);
  std::string name = path.parent_path().filename().string() + "_" + path.stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Documents, ResumeTest, testing::ValuesIn(Documents()), TestName);

}  // namespace
