// SPDX-License-Identifier: MIT
// The filter's answers to its information queries and its table of formats, as data, and as the
// text `vshtml info` prints.
#ifndef VSHOST_FILTER_INFO_H
#define VSHOST_FILTER_INFO_H

#include <cstdint>
#include <string>
#include <vector>

namespace vshost {

struct InfoAnswer {
  enum Kind { Number, Word, Text, FormatIds } kind = Number;
  std::uint16_t query = 0;
  std::uint32_t value = 0;              // Number (a u16), Word (a u32, shown in hexadecimal)
  std::string text;                     // Text: the build date or time
  std::vector<std::uint16_t> formatIds; // FormatIds
};

struct FormatRow {
  std::uint16_t formatId = 0;
  std::string name;
  bool converts = true;  // false: the filter ends the documents of this id at once
};

struct FilterInfo {
  std::vector<InfoAnswer> answers;  // the queries the filter answers, in query order
  std::vector<FormatRow> formats;   // its table of formats, in table order
  std::vector<std::string> labels;    // the character-set labels it knows, sorted
  std::vector<std::string> elements;  // the elements it knows, sorted
};

FilterInfo QueryFilterInfo();
// "query N: answer" lines, then "formats:" and a line per format (marked "(converts nothing)"
// where it does not convert), then "formats that convert:" and their ids, then
// "character-set labels:" and "elements:", each with its names on one line.
std::string FilterInfoText(const FilterInfo& info);

}  // namespace vshost

#endif
