// SPDX-License-Identifier: MIT
// The readable form of a trace, in which the expected traces of the case documents are kept.
//
// `vshtml trace` writes one line per output call. The readable form folds that text so that a
// reviewer sees what a file checks, and it can always be turned back into exactly the per-call
// lines it came from:
//
//   - a run of SOPutChar calls with printable ASCII codes (32 to 126) is one line
//     `SOPutChar "text"` (a backslash and a double quote escaped by a backslash); a long run is
//     cut into lines of at most kTextLineLength characters;
//   - the protocol numbers that have names carry them after the number: the SOSetAttribute keys
//     (`SOSetAttribute(13 indents, 540, 0, 0)`), the break types, the special characters, the
//     text-colour modes and the tagged-range classes;
//   - a few common argument lists are written as words alone: a character attribute
//     (`SOSetAttribute(8 bold, on)`), an alignment (`SOSetAttribute(12 align, centre)`) and the
//     wrap mode (`SOSetAttribute(88 wrap, preformatted)`).
//
// Every other line, the marker lines "== ..." included, stays as it is. A trace in the per-call
// form is its own unfolded form, so the expected files may be kept in either.
#ifndef VSHTML_TEST_TRACE_FORM_H
#define VSHTML_TEST_TRACE_FORM_H

#include <cstddef>
#include <string>

namespace vstest {

inline constexpr std::size_t kTextLineLength = 72;

// The readable form of trace text (lines ended by '\n').
std::string FoldTrace(const std::string& perCall);

// The per-call form of trace text in either form.
std::string UnfoldTrace(const std::string& text);

}  // namespace vstest

#endif
