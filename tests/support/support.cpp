#include "support.h"

namespace vstest {

std::vector<std::string> Calls(const std::string& bytes, std::uint16_t formatId,
                               bool stopAtBreaks) {
  std::vector<std::string> out;
  for (auto& line : vshost::TraceDocument(bytes, formatId, stopAtBreaks))
    if (line.rfind("== ", 0) != 0) out.push_back(line);
  return out;
}

std::vector<std::string> ReadCalls(const std::string& bytes, std::uint16_t formatId,
                                   bool stopAtBreaks) {
  std::vector<std::string> out;
  bool inRead = false;
  for (auto& line : vshost::TraceDocument(bytes, formatId, stopAtBreaks)) {
    if (line == "== VwStreamRead") inRead = true;
    if (inRead && line.rfind("== ", 0) != 0) out.push_back(line);
  }
  return out;
}

}  // namespace vstest
