// SPDX-License-Identifier: MIT
// A resume never changes what the host sees: every document converted whole and with a stop at
// every break (each followed by a checkpoint and a resume) gives the same content calls, each
// with the same formatting held by the host (tests/support/transcript_host.h). Over the case
// documents and over documents built from elements and attribute values that set formatting apart
// from the element in force (alignment, colour, underline).
//
// Nor does the size of the host's blocks. The read loop takes text straight from the reader's
// buffer in runs (characters of one byte, of more than one byte in every set, UTF-16 units) as far
// as the buffer goes, and leaves to the decoder whatever a run cannot finish there. Reads that
// give only a few bytes at a time make the buffer end at every offset of every character, and
// reads of one byte leave the decoder nearly all the text: every case document (among them a
// page in each set with broken sequences, cells, pre-formatted text and line breaks between
// characters written without spaces) gives the same transcript as with whole buffers, converted
// whole and with stops.
//
// A host may also go back to any checkpoint it kept, not only the last: what follows is what
// followed that checkpoint the first time (over the case documents and the documents of
// tests/go_back).
#include <gtest/gtest.h>

#include <algorithm>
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

// The first difference of two conversions (each named), with the events around it, or "".
std::string Difference(const transcript::Transcript& a, const char* aName,
                       const transcript::Transcript& b, const char* bName) {
  if (a.documentEnds != 1 || b.documentEnds != 1) return "not one document end";
  const long d = transcript::FirstDifference(a, b);
  if (d < 0) return "";
  std::string out = "event " + std::to_string(d) + ":\n";
  for (long i = d > 2 ? d - 2 : 0; i <= d; ++i) {
    if (i < static_cast<long>(a.lines.size())) out += std::string(aName) + a.lines[i] + "\n";
    if (i < static_cast<long>(b.lines.size())) out += std::string(bName) + b.lines[i] + "\n";
  }
  return out;
}

// The first difference of a document converted whole and with stops.
std::string Divergence(const std::string& doc, std::uint16_t formatId = 1101) {
  transcript::Options o;
  o.formatId = formatId;
  o.keepLines = true;
  const transcript::Transcript whole = transcript::Convert(doc, o);
  o.stopAtBreaks = true;
  return Difference(whole, "  whole   ", transcript::Convert(doc, o), "  stopped ");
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
  for (const auto& jump : jumps) {
    const std::uint32_t from = jump[0], to = jump[1];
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

// The documents of the folders (below the source root), each with its bytes.
std::vector<std::pair<fs::path, std::string>> Documents(std::initializer_list<const char*> dirs) {
  std::vector<fs::path> paths;
  for (const char* dir : dirs) {
    const fs::path root = fs::path(VSHTML_SOURCE_DIR) / dir;
    if (!fs::is_directory(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".html" || ext == ".htm")) paths.push_back(e.path());
    }
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::pair<fs::path, std::string>> docs;
  for (const fs::path& p : paths) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    docs.emplace_back(p, ss.str());
  }
  return docs;
}

// The case documents, each with its bytes.
std::vector<std::pair<fs::path, std::string>> CaseDocuments() {
  return Documents({"tests/cases", "examples"});
}

TEST(ResumeTranscript, CaseDocumentsAreTheSameWithStops) {
  const auto docs = CaseDocuments();
  ASSERT_FALSE(docs.empty());
  for (const auto& [path, doc] : docs) EXPECT_EQ(Divergence(doc), "") << path;
}

TEST(ResumeTranscript, GoingBackToAnEarlierCheckpointGivesWhatFollowedIt) {
  const auto docs = Documents({"tests/cases", "examples", "tests/go_back"});
  ASSERT_FALSE(docs.empty());
  for (const auto& [path, doc] : docs) EXPECT_EQ(GoBackDivergence(doc), "") << path;
}

TEST(ResumeTranscript, CaseDocumentsAreTheSameInBlocksOfAnySize) {
  const auto docs = CaseDocuments();
  ASSERT_FALSE(docs.empty());
  for (const auto& [path, doc] : docs) {
    transcript::Options o;
    o.keepLines = true;
    const transcript::Transcript whole = transcript::Convert(doc, o);
    ASSERT_EQ(whole.documentEnds, 1u) << path;
    for (const std::uint32_t limit : {1u, 2u, 3u, 5u, 7u}) {
      for (const bool stops : {false, true}) {
        o.readLimit = limit;
        o.stopAtBreaks = stops;
        EXPECT_EQ(Difference(whole, "  whole buffers ", transcript::Convert(doc, o),
                             "  small blocks  "), "")
            << path << ", reads of " << limit << " bytes"
            << (stops ? ", a stop at every break" : "");
      }
    }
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
