// SPDX-License-Identifier: MIT
// A host that asks to stop at every break must not change what the filter reads: the attributes
// of the tag being handled when the stop came are read in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support.h"

namespace {

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

size_t Count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.rfind(prefix, 0) == 0;
  }));
}

TEST(StopRequests, ParagraphAlignmentAfterTextIsReadInFull) {
  // The p ends the paragraph of "a" (a break the host answers with stop) before it reads its
  // align attribute.
  const std::string doc = "a<p align=center>b</p>";
  for (bool stop : {false, true}) {
    auto calls = vstest::ReadCalls(doc, 1101, stop);
    EXPECT_TRUE(Has(calls, "SOSetAttribute(12, 3, 0, 0)")) << (stop ? "stopping" : "plain");
  }
}

TEST(StopRequests, RowColourAfterARowBreakIsReadInFull) {
  // The second tr ends the first row (a row break the host answers with stop) before it reads
  // its bgcolor: the cell of the second row still carries silver (0x00FAE8E6).
  const std::string doc = "<table><tr><td>x<tr bgcolor=silver><td>y</table>";
  for (bool stop : {false, true}) {
    auto calls = vstest::ReadCalls(doc, 1101, stop);
    EXPECT_EQ(Count(calls, "SOPutCellFormat({128, 0, 0, 0, "), 2u);
    size_t silver = 0;
    for (auto& l : calls)
      if (l.rfind("SOPutCellFormat(", 0) == 0 && l.find("0x00FAE8E6") != std::string::npos)
        ++silver;
    EXPECT_EQ(silver, 1u) << (stop ? "stopping" : "plain");
  }
}

}  // namespace
