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
#include "so_routines.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Documents() {
  std::vector<std::string> paths;
  for (const char* dir : {"/examples", "/tests/cases/documents"}) {
    const fs::path root = fs::path(VSHTML_SOURCE_DIR) / fs::path(dir).relative_path();
    if (!fs::is_directory(root)) continue;
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.is_regular_file() && entry.path().extension() == ".html")
        paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The formatting the host holds when a character arrives, as one comparable string.
class FormattingModel {
 public:
  // Applies a call; for a character, returns true and sets `state`.
  bool Apply(const vshost::HostCall& call, std::string* state) {
    auto v = [&](std::size_t i) { return i < call.args.size() ? call.args[i].value : 0u; };
    switch (call.routine) {
      case SO_PUTCHAR:
        *state = Describe();
        return true;
      case SO_SETATTRIBUTE:
        if (v(0) == 8) {
          if (v(2) != 0)
            on_.insert(v(1));
          else
            on_.erase(v(1));
        } else if (v(0) == 12) {
          align_ = v(1);
        } else if (v(0) == 13) {
          indents_ = {v(1), v(2), v(3)};
        }
        break;
      case SO_SETFONTSIZE:
        size_ = v(0);
        break;
      case SO_SELECTFONTBYID:
        face_ = "id " + std::to_string(v(0));
        break;
      case SO_SELECTFONTBYNAME:
        face_ = "name " + (call.args.size() > 1 ? call.args[1].text8 : std::string());
        break;
      case SO_SETTEXTCOLOR:
        colourMode_ = v(0);
        colour_ = v(1);
        break;
      case SO_SETCHARSET:
        charset_ = v(0);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  std::string Describe() const {
    std::ostringstream s;
    s << "attributes {";
    for (std::uint32_t a : on_) s << ' ' << a;
    s << " } size " << size_ << " face " << face_ << " colour " << colourMode_ << '/' << colour_
      << " align " << align_ << " indents " << indents_[0] << ',' << indents_[1] << ','
      << indents_[2] << " charset " << charset_;
    return s.str();
  }

  std::set<std::uint32_t> on_;
  std::uint32_t size_ = 0, align_ = 0, colourMode_ = 0, colour_ = 0, charset_ = 0;
  std::string face_;
  std::vector<std::uint32_t> indents_{0, 0, 0};
};

struct Character {
  std::string call;  // the SOPutChar line
  std::string formatting;
};

std::vector<Character> FormattedCharacters(const vshost::ConvertResult& result) {
  FormattingModel model;
  std::vector<Character> out;
  for (const vshost::HostCall& call : result.calls) {
    std::string state;
    if (model.Apply(call, &state)) out.push_back({vshost::FormatTraceLine(call), state});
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
    if (call.routine == 0 || kContent.count(call.routine) == 0) continue;
    std::string line = vshost::FormatTraceLine(call);
    if (call.routine == SO_PUTBREAK) line = line.substr(0, line.find(" -> "));
    out.push_back(line);
  }
  return out;
}

// Where two sequences first differ, with a few lines of context from each.
template <typename T, typename Show>
std::string FirstDifference(const std::vector<T>& whole, const std::vector<T>& sliced, Show show) {
  std::size_t i = 0;
  while (i < whole.size() && i < sliced.size() && show(whole[i]) == show(sliced[i])) ++i;
  if (i == whole.size() && i == sliced.size()) return std::string();
  std::ostringstream s;
  s << "first difference at item " << i << " (of " << whole.size() << " in one go, "
    << sliced.size() << " in slices)\n";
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
  void SetUp() override {
    const std::string bytes = ReadFile(GetParam());
    ASSERT_FALSE(bytes.empty()) << GetParam();
    vshost::ConvertOptions options;
    options.formatId = vshost::GuessFormat(bytes.substr(0, 4));
    whole_ = vshost::ConvertBytes(bytes, options);
    options.stopAtBreaks = true;
    sliced_ = vshost::ConvertBytes(bytes, options);
    ASSERT_TRUE(whole_.ok) << whole_.error;
    ASSERT_TRUE(sliced_.ok) << sliced_.error;
  }

  vshost::ConvertResult whole_, sliced_;
};

TEST_P(ResumeTest, ReallyStopsAndResumes) {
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

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  const fs::path path(info.param);
  std::string name = path.parent_path().filename().string() + "_" + path.stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Documents, ResumeTest, testing::ValuesIn(Documents()), TestName);

}  // namespace
