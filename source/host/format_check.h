// SPDX-License-Identifier: MIT
// Which of the filter's format ids convert documents: for some ids of its table the filter
// ends every document at once, with no text.
#ifndef VSHOST_FORMAT_CHECK_H
#define VSHOST_FORMAT_CHECK_H

#include <cstdint>

namespace vshost {

// True when the filter reads documents opened with this format id; false for an id whose
// opening ends the document at once (the filter's answer to an empty document, asked once).
bool FormatConverts(std::uint16_t formatId);

}  // namespace vshost

#endif
