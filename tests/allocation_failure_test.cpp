// SPDX-License-Identifier: MIT
// Every allocation the filter makes goes through one point (base/allocation.h), where a test can
// make it fail. Whichever allocation fails, and every later one, the document ends cleanly: one
// SOEndOfStream(0), the open elements closed, exactly one SOPutBreak(2, 0), no read call that does
// nothing; or, when the reader itself could not be made, VwLocalUp gives no stream. (No leak and
// no report under the sanitizers.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "transcript_host.h"

namespace {

std::vector<std::string> Documents() {
  std::vector<std::string> docs = {
      "<html><head><title>T</title><meta http-equiv=content-type content='text/html; "
      "charset=iso-8859-2'><meta name=author content=A></head><body bgcolor=white text=red>"
      "<h1 align=center>H</h1><p>a <b>b</b> <font color=green face=Arial size=+2>c</font>"
      "<ul><li>one<li>two<ol type=I><li>three</ol></ul><a href=x.htm name=n>link</a>"
      "<table border=1 width=50%><caption align=bottom>cap</caption><tr><td colspan=2>x"
      "<tr><td>y<td><table><tr><td>nested</table></table><hr><img src=i.gif alt=i>"
      "<pre>p\tq\nr</pre><dl><dt>t<dd>d</dl>&copy;&#x41;</body></html>",
      "<table><tr><td>" + std::string(3000, 'x') + "<td>y</table><p>after",
      // The caption below a table the input leaves open is sent while the elements are closed.
      "<p>x<table><caption align=bottom>below</caption><tr><td>cell",
  };
  for (int i = 0; i < 40; ++i)
    docs[1] += "<font color=#" + std::to_string(100000 + i) + ">s</font>";
  // A table whose token record grows past its first block while the measurement reads it.
  std::string rows = "<table>";
  for (int i = 0; i < 900; ++i) rows += "<tr><td align=left valign=top>x<td>&amp;";
  docs.push_back(rows + "</table>after");
  const std::filesystem::path examples = std::filesystem::path(VSHTML_SOURCE_DIR) / "examples";
  if (std::filesystem::is_directory(examples)) {
    for (const auto& e : std::filesystem::directory_iterator(examples)) {
      if (e.path().extension() != ".html") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      docs.push_back(ss.str());
    }
  }
  return docs;
}

TEST(AllocationFailure, EveryFailedAllocationEndsTheDocumentCleanly) {
  for (const std::string& doc : Documents()) {
    transcript::Options o;
    const transcript::Transcript normal = transcript::Convert(doc, o);
    ASSERT_EQ(normal.documentEnds, 1u);
    ASSERT_EQ(normal.endOfStreams, 0u);
    ASSERT_GT(normal.allocations, 0u);
    for (bool stops : {false, true}) {
      for (std::uint32_t k = 1; k <= normal.allocations + 1; ++k) {
        o.stopAtBreaks = stops;
        o.failAllocationFrom = k;
        const transcript::Transcript t = transcript::Convert(doc, o);
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " +
                     std::to_string(normal.allocations) + (stops ? " with stops" : " whole"));
        if (t.noStream) {
          EXPECT_EQ(k, 1u);  // the reader is the instance's first allocation
          continue;
        }
        EXPECT_FALSE(t.stalled);
        EXPECT_EQ(t.documentEnds, 1u);
        // A failure is told: SOEndOfStream comes before the end of the document.
        EXPECT_EQ(t.endOfStreams, k <= t.allocations ? 1u : 0u);
      }
    }
  }
}

}  // namespace
