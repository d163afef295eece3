// SPDX-License-Identifier: MIT
// The formatting a host holds, built from the output calls it has received: character
// attributes, font size and face, text colour, character set, alignment, indents, wrap mode and
// background. Tests compare it where content arrives, for instance between a conversion that
// never stops and one that stops and resumes at every break.
#ifndef VSHTML_TEST_HOST_FORMATTING_H
#define VSHTML_TEST_HOST_FORMATTING_H

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "host.h"
#include "so_routines.h"

namespace vstest {

class HostFormatting {
 public:
  // Takes in a formatting call; content and other calls leave the formatting as it is.
  void Apply(const vshost::HostCall& call) {
    auto v = [&](std::size_t i) { return i < call.args.size() ? call.args[i].value : 0u; };
    switch (call.routine) {
      case SO_SETATTRIBUTE:
        if (v(0) == SO_KEY_CHAR_ATTRIBUTE) {
          if (v(2) != 0)
            on_.insert(v(1));
          else
            on_.erase(v(1));
        } else if (v(0) == SO_KEY_ALIGN || v(0) == SO_KEY_INDENTS || v(0) == SO_KEY_WRAP ||
                   v(0) == SO_KEY_BACKGROUND) {
          keys_[v(0)] =
              std::to_string(v(1)) + "," + std::to_string(v(2)) + "," + std::to_string(v(3));
        }
        break;
      case SO_SETFONTSIZE:
        size_ = v(0);
        break;
      case SO_SELECTFONTBYID:
        face_ = "id " + std::to_string(v(0));
        break;
      case SO_SELECTFONTBYNAME:
        face_ = "name " + (call.args.size() > 1 ? call.args[1].text8 : std::string());
        break;
      case SO_SETTEXTCOLOR:
        colour_ = std::to_string(v(0)) + "/" + std::to_string(v(1));
        break;
      case SO_SETCHARSET:
        charset_ = v(0);
        break;
      default:
        break;
    }
  }

  // The formatting as one comparable line.
  std::string Describe() const {
    std::ostringstream s;
    s << "attributes {";
    for (std::uint32_t a : on_) s << ' ' << a;
    s << " } size " << size_ << " face " << face_ << " colour " << colour_ << " charset "
      << charset_;
    for (const auto& [key, values] : keys_) s << " key" << key << "=" << values;
    return s.str();
  }

 private:
  std::set<std::uint32_t> on_;
  std::map<std::uint32_t, std::string> keys_;
  std::uint32_t size_ = 0, charset_ = 0;
  std::string face_, colour_;
};

}  // namespace vstest

#endif
