// SPDX-License-Identifier: MIT
// Format ids that convert: told by the filter itself, from the calls its opening makes.
#include "format_check.h"

#include "host.h"

namespace vshost {

bool FormatConverts(std::uint16_t formatId) {
  ConvertOptions options;
  options.formatId = formatId;
  const ConvertResult result = ConvertBytes(std::string(), options);
  // The host goes on to the section only when the opening did more than end the document.
  for (const HostCall& call : result.calls)
    if (call.routine == 0 && call.name == "VwStreamSection") return true;
  return false;
}

}  // namespace vshost
