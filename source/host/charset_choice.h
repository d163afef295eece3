// SPDX-License-Identifier: MIT
// The character set the command line gives the documents that do not say theirs (--charset).
#ifndef VSHOST_CHARSET_CHOICE_H
#define VSHOST_CHARSET_CHOICE_H

#include <cstdint>
#include <string>
#include <vector>

#include "blockfile.h"

namespace vshost {

struct CharsetChoice {
  enum class Kind {
    Auto,    // UTF-8 when the bytes are UTF-8 (see charset_probe.h), else the format's own set
    Utf8,    // UTF-8
    Format,  // the set of one of the filter's formats
    Declared,  // a set no format reads: the document is presented with a declaration of it
  };
  Kind kind = Kind::Auto;
  std::uint16_t formatId = 0;  // Format
  std::string label;           // Declared: the label the declaration names
};

// A --charset value: "auto" or a label of a set the filter reads (charset_registry.h), in any
// letter case: UTF-8, a set one of the formats reads, or another one. False for any other
// name, and for the UTF-16 labels (a document without a byte-order mark is bytes).
bool ParseCharsetChoice(const std::string& name, CharsetChoice* choice);
// Every label of the registry (charset_registry.h), in its order.
std::vector<std::string> CharsetLabels();
// The names ParseCharsetChoice knows, for messages: "utf-8, windows-1252, ...".
std::string CharsetChoiceNames();

// Applies the choice to a document that does not say its set (no byte-order mark, no
// declaration in its head): UTF-8 makes the block file present a UTF-8 byte-order mark to the
// filter; a national set picks its format. Auto does the same as UTF-8 when the document's
// bytes are UTF-8 with a multi-byte sequence, and only when no format was given on the command
// line; it reads at most the first 8 MiB of the document to tell, and nothing of a document of
// 4 GiB or more (which cannot be converted). The file is left at its start.
void ApplyCharsetChoice(BlockFile* file, const CharsetChoice& choice, bool formatGiven,
                        std::uint16_t* formatId);

// The format a document is opened with, as the command line picks it: the one given when
// formatGiven, else 1181 after a UTF-16 byte-order mark and 1101 otherwise (GuessFormat); then
// the choice applied as above. The file is left at its start.
std::uint16_t ChooseFormat(BlockFile* file, const CharsetChoice& choice, bool formatGiven,
                           std::uint16_t formatId);

}  // namespace vshost

#endif
