// SPDX-License-Identifier: MIT
// A resume never changes what the host sees: every document converted whole and with a stop at
// every break (each followed by a checkpoint and a resume) gives the same content calls, each
// with the same formatting held by the host (tests/support/transcript_host.h). Over the case
// documents and over documents built from elements and attribute values that set formatting apart
// from the element in force (alignment, colour, underline). A host may also go back to any
// checkpoint it kept, not only the last: what follows is what followed that checkpoint the first
// time (over the case documents and the documents of tests/go_back).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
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

// What a host holds of its own at a checkpoint: the formatting and the numbers it gives next.
struct HostState {
  transcript::detail::Held held;
  std::uint32_t nextRef;
  std::uint32_t nextTagDef;
};
HostState StateOf(const transcript::detail::Host& h) { return {h.held, h.nextRef, h.nextTagDef}; }

// The first difference between the conversion with a stop at every break and conversions that go
// back from a later read call to an earlier checkpoint (from the middle and from the end, far and
// near), the host setting itself back to where it stood at that checkpoint; "" when every
// conversion gives after the jump the calls that followed the checkpoint the first time.
std::string GoBackDivergence(const std::string& doc) {
  using transcript::detail::Host;
  std::vector<std::array<std::uint8_t, VW_SAVE_SIZE>> checkpoints;
  std::vector<std::size_t> eventsAt;  // events before the read call after each checkpoint
  std::vector<HostState> hostAt;
  transcript::Options o;
  o.stopAtBreaks = true;
  o.keepLines = true;
  o.resume = [&](std::uint32_t, std::uint8_t* cp, Host& h) {
    checkpoints.emplace_back();
    std::memcpy(checkpoints.back().data(), cp, VW_SAVE_SIZE);
    eventsAt.push_back(h.out->events.size());
    hostAt.push_back(StateOf(h));
  };
  const transcript::Transcript first = transcript::Convert(doc, o);
  const std::uint32_t n = static_cast<std::uint32_t>(checkpoints.size());
  if (n < 3) return "";
  const auto atLeastOne = [](std::uint32_t k) { return k > 0 ? k : 1u; };
  const std::uint32_t jumps[][2] = {
      {n / 2, 1}, {n - 1, atLeastOne(n / 3)}, {n - 1, n - 2}, {n / 2 + 1, atLeastOne(n / 4)}};
  for (const auto& [from, to] : jumps) {
    if (to >= from) continue;
    std::size_t jumpedAt = 0;
    o.resume = [&](std::uint32_t call, std::uint8_t* cp, Host& h) {
      if (call != from) return;
      std::memcpy(cp, checkpoints[to - 1].data(), VW_SAVE_SIZE);
      jumpedAt = h.out->events.size();
      h.held = hostAt[to - 1].held;
      h.nextRef = hostAt[to - 1].nextRef;
      h.nextTagDef = hostAt[to - 1].nextTagDef;
    };
    const transcript::Transcript again = transcript::Convert(doc, o);
    const std::size_t a0 = eventsAt[to - 1];
    std::size_t k = 0;
    while (a0 + k < first.events.size() && jumpedAt + k < again.events.size() &&
           first.events[a0 + k] == again.events[jumpedAt + k])
      ++k;
    if (a0 + k == first.events.size() && jumpedAt + k == again.events.size()) continue;
    std::string out = "from read " + std::to_string(from) + " back to the checkpoint after read " +
                      std::to_string(to) + ", event " + std::to_string(k) + " after the jump:\n";
    for (std::size_t i = k > 2 ? k - 2 : 0; i <= k; ++i) {
      if (a0 + i < first.lines.size()) out += "  first " + first.lines[a0 + i] + "\n";
      if (jumpedAt + i < again.lines.size()) out += "  again " + again.lines[jumpedAt + i] + "\n";
    }
    return out;
  }
  return "";
}

std::vector<fs::path> Documents(std::initializer_list<const char*> dirs) {
  std::vector<fs::path> docs;
  for (const char* dir : dirs) {
    const fs::path root = fs::path(VSHTML_SOURCE_DIR) / dir;
    if (!fs::is_directory(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".html" || ext == ".htm")) docs.push_back(e.path());
    }
  }
  return docs;
}

std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ResumeTranscript, CaseDocumentsAreTheSameWithStops) {
  const std::vector<fs::path> docs = Documents({"tests/cases", "examples"});
  ASSERT_FALSE(docs.empty());
  for (const fs::path& p : docs) EXPECT_EQ(Divergence(Contents(p)), "") << p;
}

TEST(ResumeTranscript, GoingBackToAnEarlierCheckpointGivesWhatFollowedIt) {
  const std::vector<fs::path> docs = Documents({"tests/cases", "examples", "tests/go_back"});
  ASSERT_FALSE(docs.empty());
  for (const fs::path& p : docs) EXPECT_EQ(GoBackDivergence(Contents(p)), "") << p;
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
