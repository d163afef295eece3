// SPDX-License-Identifier: MIT
// A resume never changes what the host sees: every document converted whole and with a stop at
// every break (each followed by a checkpoint and a resume) gives the same content calls, each
// with the same formatting held by the host (tests/support/transcript_host.h). Over the case
// documents and over documents built from elements and attribute values that set formatting apart
// from the element in force (alignment, colour, underline).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "transcript_host.h"

namespace {

namespace fs = std::filesystem;

// The first difference of the two conversions, with the events around it, or "".
std::string Divergence(const std::string& doc, std::uint16_t formatId = 1101) {
  transcript::Options o;
  o.formatId = formatId;
  o.keepLines = true;
  const transcript::Transcript whole = transcript::Convert(doc, o);
  o.stopAtBreaks = true;
  const transcript::Transcript stopped = transcript::Convert(doc, o);
  if (whole.documentEnds != 1 || stopped.documentEnds != 1) return "not one document end";
  const long d = transcript::FirstDifference(whole, stopped);
  if (d < 0) return "";
  std::string out = "event " + std::to_string(d) + ":\n";
  for (long i = d > 2 ? d - 2 : 0; i <= d; ++i) {
    if (i < static_cast<long>(whole.lines.size())) out += "  whole   " + whole.lines[i] + "\n";
    if (i < static_cast<long>(stopped.lines.size())) out += "  stopped " + stopped.lines[i] + "\n";
  }
  return out;
}

TEST(ResumeTranscript, CaseDocumentsAreTheSameWithStops) {
  std::vector<fs::path> docs;
  for (const char* dir : {"tests/cases", "examples"}) {
    const fs::path root = fs::path(VSHTML_SOURCE_DIR) / dir;
    if (!fs::is_directory(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".html" || ext == ".htm")) docs.push_back(e.path());
    }
  }
  ASSERT_FALSE(docs.empty());
  for (const fs::path& p : docs) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(Divergence(ss.str()), "") << p;
  }
}

// Documents of random elements with attributes whose values are valid, bogus or empty; each
// element is a begin or an end tag, with text between. A fixed seed: the same documents each run.
TEST(ResumeTranscript, FormattingMarkupIsTheSameWithStops) {
  const std::vector<std::string> tags = {
      "p",    "div",   "center",  "h1",   "h3",       "font",    "b",          "i",       "u",
      "a",    "table", "tr",      "td",   "th",       "caption", "blockquote", "ul",      "ol",
      "li",   "pre",   "br",      "body", "basefont", "span",    "hr",         "dl",      "dt",
      "dd",   "xmp",   "title",   "head", "img",      "tt",      "big",        "address", "q",
      "note", "fig",   "listing", "form", "select",   "option",  "l",          "strike"};
  const std::vector<std::string> attrs = {
      "align", "color",  "size",   "face",    "href", "text",  "link",  "bgcolor", "border",
      "width", "valign", "nowrap", "colspan", "type", "start", "clear", "id"};
  const std::vector<std::string> aligns = {"center",     "right",     "left", "bogus",
                                           "",           "justify",   "just", "middle",
                                           "bleedright", "\"center\""};
  const std::vector<std::string> colours = {"red", "#00ff00", "bogus", "", "blue"};
  std::mt19937 rng(13);
  int failures = 0;
  for (int iter = 0; iter < 3000 && failures < 5; ++iter) {
    std::string doc;
    const int n = 3 + static_cast<int>(rng() % 25);
    for (int k = 0; k < n; ++k) {
      if (rng() % 10 < 3) {
        doc += "x y";
        continue;
      }
      const bool end = rng() % 4 == 0;
      doc += (end ? "</" : "<") + tags[rng() % tags.size()];
      for (int a = end ? 0 : static_cast<int>(rng() % 3); a > 0; --a) {
        const std::string& name = attrs[rng() % attrs.size()];
        doc += " " + name + "=";
        if (name == "align" || name == "valign")
          doc += aligns[rng() % aligns.size()];
        else if (name == "color" || name == "text" || name == "link" || name == "bgcolor")
          doc += colours[rng() % colours.size()];
        else
          doc += std::to_string(rng() % 5);
      }
      doc += ">";
    }
    const std::string d = Divergence(doc);
    if (!d.empty()) {
      ++failures;
      ADD_FAILURE() << doc << "\n" << d;
    }
  }
}

}  // namespace
