// SPDX-License-Identifier: MIT
// A document's record: its text with its title, link targets and character set beside it, and
// the record as one line of JSON, for programs that take many documents at once (vshtml
// --jsonl, the batch, the Python package).
#ifndef VSHOST_DOCUMENT_RECORD_H
#define VSHOST_DOCUMENT_RECORD_H

#include <string>
#include <vector>

#include "host.h"

namespace vshost {

struct DocumentRecord {
  std::string path;     // as given
  std::string charset;  // the set the document was read in, as --charset names it ("utf-8")
  bool hasTitle = false;
  std::string title;
  std::string text;                // the text form, without the properties or a link list
  std::vector<std::string> links;  // the link targets, in document order
  std::string error;               // empty: converted; else why not (and text is empty)
};

// Converts one document, at the start of file with its format and character set chosen (as
// vshtml chooses them), into its record. The text is the text form with the given options but
// without the properties block and without the list of link targets at the end (with --links
// the numbered references stay in the text, and number the entries of links).
DocumentRecord ConvertToRecord(BlockFile* file, const std::string& path,
                               const ConvertOptions& convert, const TextOptions& text);

// The record as one JSON object and "\n", keys in the order "path", "charset", "title" (a
// string, or null without a title), "text", "links", "error" (null, or the message). Every
// string is valid UTF-8: a byte that is not part of a valid UTF-8 sequence (in a path, say)
// is written as the escape \udc80 to \udcff of its value (0x80 to 0xFF), the surrogate-escape
// rule, so that Python's os.fsencode(json.loads(line)["path"]) gives the bytes back.
std::string JsonLine(const DocumentRecord& record);

}  // namespace vshost

#endif
