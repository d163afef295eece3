// SPDX-License-Identifier: MIT
// Runs of text read exactly what the decoder reads a character at a time. The read loop takes
// text straight from the reader's buffer (characters of one byte, of more than one byte in every
// set, UTF-16 units) as far as the buffer goes, and leaves to the decoder whatever a run cannot
// finish there. A host whose reads give only a few bytes at a time makes the buffer end at every
// offset of every character, and one that gives a single byte leaves the decoder nearly all the
// text: every document (the case documents, which include a page in each set with broken
// sequences, cells, pre-formatted text and line breaks between characters written without
// spaces) gives the same content calls, with the same formatting held, as with whole buffers,
// converted whole and with a stop at every break.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "transcript_host.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CaseDocuments() {
  std::vector<fs::path> docs;
  for (const char* dir : {"tests/cases", "examples"}) {
    const fs::path root = fs::path(VSHTML_SOURCE_DIR) / dir;
    if (!fs::is_directory(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".html" || ext == ".htm")) docs.push_back(e.path());
    }
  }
  std::sort(docs.begin(), docs.end());
  return docs;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first difference from the conversion with whole buffers, with the events around it, or "".
std::string Divergence(const transcript::Transcript& whole, const transcript::Transcript& t) {
  if (t.documentEnds != 1) return "not one document end";
  const long d = transcript::FirstDifference(whole, t);
  if (d < 0) return "";
  std::string out = "event " + std::to_string(d) + ":\n";
  for (long i = d > 2 ? d - 2 : 0; i <= d; ++i) {
    if (i < static_cast<long>(whole.lines.size()))
      out += "  whole buffers " + whole.lines[i] + "\n";
    if (i < static_cast<long>(t.lines.size())) out += "  small blocks  " + t.lines[i] + "\n";
  }
  return out;
}

TEST(TextRuns, EveryCaseReadsTheSameInBlocksOfAnySize) {
  const std::vector<fs::path> docs = CaseDocuments();
  ASSERT_FALSE(docs.empty());
  for (const fs::path& p : docs) {
    const std::string doc = ReadFile(p);
    transcript::Options o;
    o.keepLines = true;
    const transcript::Transcript whole = transcript::Convert(doc, o);
    ASSERT_EQ(whole.documentEnds, 1u) << p;
    for (const std::uint32_t limit : {1u, 2u, 3u, 5u, 7u}) {
      for (const bool stops : {false, true}) {
        o.readLimit = limit;
        o.stopAtBreaks = stops;
        EXPECT_EQ(Divergence(whole, transcript::Convert(doc, o)), "")
            << p << ", reads of " << limit << " bytes" << (stops ? ", a stop at every break" : "");
      }
    }
  }
}

}  // namespace
