// The stand-alone host: block files over ordinary files and memory, a recorder that installs
// every output routine the filter uses and keeps each call, the driver that runs a document
// through the filter's entry points in the documented order, and the two output forms.
#ifndef VSHOST_HOST_H
#define VSHOST_HOST_H

#include <cstdint>
#include <string>
#include <vector>

#include "blockfile.h"

namespace vshost {

// ---- block files ----
// Over an ordinary file; null with a message in error when it cannot be opened.
BlockFile* OpenFileBlock(const std::string& path, std::string* error);
// Over a copy of a memory buffer.
BlockFile* OpenMemoryBlock(const void* data, std::size_t size);
// Closes and frees a block file from either of the two above.
void CloseBlock(BlockFile* file);
// Size of the data behind a block file of this host.
std::uint64_t BlockSize(BlockFile* file);

// ---- recorded calls ----
struct CallArg {
  enum Kind { Number, Record, NullRecord, String8, String16 } kind = Number;
  std::uint32_t value = 0;           // Number
  std::vector<std::uint32_t> words;  // Record: all of its 32-bit words
  std::string text8;                 // String8: a typeface name
  std::u16string text16;             // String16: the string of SOStoreString
};

struct HostCall {
  int routine = 0;            // output-routine id; 0 for a marker line
  std::string name;           // routine name ("SOPutChar") or entry-point name for a marker
  std::vector<CallArg> args;  // the routine's own arguments as shown in the trace
  bool hasResult = false;     // SOStoreString, SOBeginTagDef, and SOPutBreak with a non-zero result
  std::uint32_t result = 0;
};

struct ConvertOptions {
  std::uint16_t formatId = 1101;
  bool stopAtBreaks =
      false;  // SOPutBreak answers 1 to paragraph and row breaks; checkpoint and resume
};

struct ConvertResult {
  bool ok = true;
  std::string error;            // set when ok is false
  std::vector<HostCall> calls;  // markers and output calls, in call order
};

// Runs a document through the filter; the file stays open.
ConvertResult ConvertBlock(BlockFile* file, const ConvertOptions& options);
ConvertResult ConvertBytes(const std::string& bytes, const ConvertOptions& options);

// The format the command line picks when none is given: 1181 after a UTF-16 byte-order mark,
// else 1101.
std::uint16_t GuessFormat(const std::string& firstBytes);

// ---- output forms ----
std::string FormatTraceLine(const HostCall& call);  // one line, without a newline
std::vector<std::string> TraceLines(const ConvertResult& result);

struct TextOptions {
  bool properties = false;  // print document properties first as "Name: value"
  bool links = false;       // numbered link references and a list of targets at the end
};
// The document as a person reads it, in UTF-8.
std::string RenderText(const std::vector<HostCall>& calls, const TextOptions& options);

// Test and tool convenience: the trace lines of a document given as bytes. When the run fails,
// a last line "!! " and the error follows the lines produced so far.
std::vector<std::string> TraceDocument(const std::string& bytes, std::uint16_t formatId = 1101,
                                       bool stopAtBreaks = false);

}  // namespace vshost

#endif
