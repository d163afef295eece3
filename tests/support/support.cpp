// SPDX-License-Identifier: MIT
#include "support.h"

namespace vstest {

std::vector<std::string> Calls(const std::string& bytes, std::uint16_t formatId,
                               bool stopAtBreaks) {
  std::vector<std::string> out;
  // Searching backwards from position 0 makes this a prefix test, so a line with "== " further in
  // is kept.
  for (auto& line : vshost::TraceDocument(bytes, formatId, stopAtBreaks))
    if (line.rfind("== ", 0) != 0) out.push_back(line);
  return out;
}

std::vector<std::string> ReadCalls(const std::string& bytes, std::uint16_t formatId,
                                   bool stopAtBreaks) {
  std::vector<std::string> out;
  bool inRead = false;
  for (auto& line : vshost::TraceDocument(bytes, formatId, stopAtBreaks)) {
    // The flag is never cleared, so lines under later markers of other kinds are kept too.
    if (line == "== VwStreamRead") inRead = true;
    if (inRead && line.rfind("== ", 0) != 0) out.push_back(line);
  }
  return out;
}

std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& first,
                                 const std::string& last) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != first) continue;
    // Starting at i lets one line serve as both ends: a, b, c, b from a to b gives a, b.
    for (std::size_t j = i; j < lines.size(); ++j)
      if (lines[j] == last)
        return std::vector<std::string>(lines.begin() + static_cast<long>(i),
                                        lines.begin() + static_cast<long>(j) + 1);
    // A later match of first would search only a tail of the lines that just lacked last.
    break;
  }
  return {};
}

}  // namespace vstest
