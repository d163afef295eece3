// SPDX-License-Identifier: MIT
// Link targets made absolute: a reference resolved against a base address, as a browser does.
#ifndef VSHOST_URL_H
#define VSHOST_URL_H

#include <string>

namespace vshost {

// The reference resolved against base (both as written, without escaping or unescaping): a
// reference with a scheme of its own, or an empty or relative base, comes back as it is
// (its dot segments removed when it has a scheme).
std::string ResolveUrl(const std::string& base, const std::string& reference);

}  // namespace vshost

#endif
