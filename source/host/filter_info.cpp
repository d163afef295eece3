// SPDX-License-Identifier: MIT
// The filter's identification: its information queries and its table of formats.
#include "filter_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "charset_choice.h"
#include "data/html_tables.h"
#include "format_check.h"
#include "vw_entry.h"

namespace vshost {

// Gathers what the filter says about itself into plain data, then lays that data out as text. The
// first function puts each query in the range to the filter, adds the format table with a
// conversion check per row, and sorts the label and element names. The second works only from the
// resulting struct and never calls the filter, so a caller can use the data without the text.
FilterInfo QueryFilterInfo() {
  FilterInfo info;
  for (std::uint16_t query = VW_INFO_FIRST; query <= VW_INFO_LAST; ++query) {
    unsigned char buffer[64] = {};
    // A zero return means the filter has no answer, so the query number is left out and the list
    // can have gaps.
    if (VwGetInfo(buffer, query, nullptr) == 0) continue;
    InfoAnswer answer;
    answer.query = query;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    // The answer's width depends on the query, so both widths are copied out here and the switch
    // keeps the one that applies.
    std::memcpy(&u16, buffer, sizeof u16);
    std::memcpy(&u32, buffer, sizeof u32);
    switch (query) {
      case VW_INFO_FORMATIDS:
        answer.kind = InfoAnswer::FormatIds;
        // Ids are packed two bytes apart, so the 64-byte buffer has room for at most 32 of them.
        for (int i = 0; i < HTML_OVERLAY_COUNT; ++i) {
          std::uint16_t id = 0;
          std::memcpy(&id, buffer + 2 * i, sizeof id);
          answer.formatIds.push_back(id);
        }
        break;
      case VW_INFO_BUILDDATE:
      case VW_INFO_BUILDTIME:
        answer.kind = InfoAnswer::Text;
        // Forces a terminator, so building the string cannot run past the buffer.
        buffer[sizeof buffer - 1] = 0;
        answer.text = reinterpret_cast<const char*>(buffer);
        break;
      case VW_INFO_BYTEORDER:
      case VW_INFO_13:
        answer.kind = InfoAnswer::Word;
        answer.value = u32;
        break;
      default:
        answer.value = u16;
        break;
    }
    info.answers.push_back(std::move(answer));
  }
  // FormatConverts runs an empty document through the filter, so this costs one conversion per
  // row.
  for (const HtmlOverlayRec& row : HtmlOverlayId)
    info.formats.push_back({row.formatId, row.name, FormatConverts(row.formatId)});
  // The labels of the character-set registry and the names of the filter's table of elements
  // (not its rows for a comment and for no tag).
  info.labels = CharsetLabels();
  // The cast matters because isalpha is undefined for negative char values.
  for (const ElementRow& e : kElements)
    if (e.name != nullptr && std::isalpha(static_cast<unsigned char>(e.name[0])))
      info.elements.push_back(e.name);
  std::sort(info.labels.begin(), info.labels.end());
  std::sort(info.elements.begin(), info.elements.end());
  return info;
}

std::string FilterInfoText(const FilterInfo& info) {
  std::string out;
  for (const InfoAnswer& answer : info.answers) {
    out += "query " + std::to_string(answer.query) + ": ";
    switch (answer.kind) {
      case InfoAnswer::FormatIds:
        for (std::size_t i = 0; i < answer.formatIds.size(); ++i) {
          if (i > 0) out += ' ';
          out += std::to_string(answer.formatIds[i]);
        }
        break;
      case InfoAnswer::Text:
        out += answer.text;
        break;
      case InfoAnswer::Word: {
        char text[16];
        // Ten characters and the terminator fit in 16 bytes; 0x1A2B prints as 0x00001A2B.
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(answer.value));
        out += text;
        break;
      }
      case InfoAnswer::Number:
        out += std::to_string(answer.value);
        break;
    }
    out += "\n";
  }
  out += "formats:\n";
  // Filled during the row loop, each id with a leading space, so converting rows 1101 and 1181
  // give " 1101 1181".
  std::string converting;
  for (const FormatRow& row : info.formats) {
    out += "  " + std::to_string(row.formatId) + "  " + row.name +
           (row.converts ? "" : "  (converts nothing)") + "\n";
    if (row.converts) converting += " " + std::to_string(row.formatId);
  }
  out += "formats that convert:" + converting + "\n";
  out += "character-set labels:";
  for (const std::string& label : info.labels) out += " " + label;
  out += "\nelements:";
  for (const std::string& element : info.elements) out += " " + element;
  out += "\n";
  return out;
}

}  // namespace vshost
