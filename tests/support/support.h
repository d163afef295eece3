// SPDX-License-Identifier: MIT
// Helpers shared by the tests.
#ifndef VSHTML_TEST_SUPPORT_H
#define VSHTML_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "host.h"

namespace vstest {

// The trace lines of a document given as bytes (markers "== ..." included).
inline std::vector<std::string> Trace(const std::string& bytes, std::uint16_t formatId = 1101,
                                      bool stopAtBreaks = false) {
  return vshost::TraceDocument(bytes, formatId, stopAtBreaks);
}

// The trace lines without the marker lines.
std::vector<std::string> Calls(const std::string& bytes, std::uint16_t formatId = 1101,
                               bool stopAtBreaks = false);

// The lines of the read calls only: what follows the first "== VwStreamRead" marker, without
// marker lines.
std::vector<std::string> ReadCalls(const std::string& bytes, std::uint16_t formatId = 1101,
                                   bool stopAtBreaks = false);

// The lines from the first one equal to `first` up to and including the first one equal to `last`
// at or after it; empty when either is missing.
std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& first,
                                 const std::string& last);

}  // namespace vstest

#endif
