// SPDX-License-Identifier: MIT
// The stand-alone host: block files over ordinary files and memory, the driver that runs a
// document through the filter's entry points in the documented order and hands every output
// call to a consumer as the filter makes it, and the two output forms (the trace and the text)
// as consumers that write as they go.
#ifndef VSHOST_HOST_H
#define VSHOST_HOST_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blockfile.h"
#include "vw_entry.h"

namespace vshost {

// ---- block files ----
// Over an ordinary file; null with a message in error when it cannot be opened.
BlockFile* OpenFileBlock(const std::string& path, std::string* error);
// Over a copy of a memory buffer.
BlockFile* OpenMemoryBlock(const void* data, std::size_t size);
// Over everything read from a descriptor (a pipe, standard input), copied into an unlinked
// temporary file so that memory stays flat whatever its length; reading stops, and null comes
// back with a message in error, as soon as the data reaches 4 GiB, which the filter cannot
// address. A regular file is read where it is, from its start.
BlockFile* SpoolToBlock(int fd, std::string* error);
// An unlinked file in the temporary folder ($TMPDIR, else /tmp), open for reading and writing;
// -1 with errno set when none can be made.
int UnlinkedTemporaryFile();
// Closes and frees a block file from either of the two above.
void CloseBlock(BlockFile* file);
// Size of the data behind a block file of this host.
std::uint64_t BlockSize(BlockFile* file);
// The errno of the first read of a block file of this host that failed, else 0.
int BlockReadError(BlockFile* file);
// Makes a block file of this host read as if its data began with a UTF-8 byte-order mark (so
// that the filter reads the document as UTF-8), and puts it at its start, the mark.
void PresentUtf8Mark(BlockFile* file);
// The same with the given bytes (an XML declaration that names a character set, say).
void PresentBytes(BlockFile* file, const std::string& bytes);

// ---- calls ----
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

// Room for printable ASCII characters (SOPutChar of 0x20 to 0x7E) that a consumer takes as
// bytes, without a call each: while at is short of end, the recorder stores such a character
// at at and moves at on, and the consumer sees no call for it. Every other call, and a
// character that finds no room, goes to Take as before, so the consumer, which empties the
// room before it acts on any call, keeps the characters in call order.
struct CharRoom {
  char* at = nullptr;
  char* end = nullptr;
};

// Receives the markers and output calls of a conversion one at a time, in call order, as the
// filter makes them. The call passed is valid only during Take: a consumer that keeps calls
// copies them.
class CallConsumer {
 public:
  virtual ~CallConsumer() = default;
  virtual void Take(const HostCall& call) = 0;
  // The consumer's room for characters, asked for once before the first call; null: every
  // character comes through Take.
  virtual CharRoom* Room() { return nullptr; }
  // False for an output routine whose calls the consumer has no use for: they are answered
  // and counted, but not passed to Take. Asked once for each routine before the first call.
  virtual bool Wants(int routine) const {
    (void)routine;
    return true;
  }
  // True once the consumer can take nothing more (its output failed). The host then asks the
  // filter to stop at its next break and ends the conversion.
  virtual bool Stopped() const { return false; }
};

// Keeps every call, in order: for tests and tools that want the calls as a list.
class CallCollector final : public CallConsumer {
 public:
  void Take(const HostCall& call) override { calls.push_back(call); }
  std::vector<HostCall> calls;
};

struct ConvertOptions {
  std::uint16_t formatId = 1101;
  bool stopAtBreaks =
      false;  // SOPutBreak answers 1 to paragraph and row breaks; checkpoint and resume
  // Called with the filter's instance once it is bound to the file, before any routine is
  // installed (tests use it to make the instance's allocations fail).
  void (*prepareInstance)(HtmlProc* proc, void* context) = nullptr;
  void* prepareContext = nullptr;
};

struct ConvertStatus {
  bool ok = true;
  // What went wrong, when ok is false: the filter ran out of memory, the document could not be
  // read to its end, or anything else (a document too large, a consumer that failed).
  enum class Failure { None, OutOfMemory, Read, Other } failure = Failure::None;
  std::string error;  // set when ok is false
};

// Runs a document through the filter, every marker and output call going to the consumer as it
// is made; the file stays open.
ConvertStatus Convert(BlockFile* file, const ConvertOptions& options, CallConsumer& consumer);

// The same with the calls collected into a list (tests).
struct ConvertResult {
  bool ok = true;
  std::string error;            // set when ok is false
  std::vector<HostCall> calls;  // markers and output calls, in call order
};
ConvertResult ConvertBlock(BlockFile* file, const ConvertOptions& options);
ConvertResult ConvertBytes(const std::string& bytes, const ConvertOptions& options);

// The format the command line picks when none is given: 1181 after a UTF-16 byte-order mark,
// else 1101.
std::uint16_t GuessFormat(const std::string& firstBytes);

// ---- where the output forms write ----
class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(const char* data, std::size_t size) = 0;
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  // True once a write failed; what is written after that is dropped.
  virtual bool Failed() const { return false; }
};

// Collects the output in a string.
class StringOutput final : public Output {
 public:
  using Output::Write;
  void Write(const char* data, std::size_t size) override { text.append(data, size); }
  std::string text;
};

// Writes to a file descriptor through a buffer of its own. The first failure is kept (its errno
// in Error()) and ends the writing.
class FdOutput final : public Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;
  ~FdOutput() override { Flush(); }
  using Output::Write;
  void Write(const char* data, std::size_t size) override;
  bool Failed() const override { return error_ != 0; }
  // Writes what is buffered; false when that (or an earlier write) failed.
  bool Flush();
  int Error() const { return error_; }

 private:
  bool WriteOut(const char* data, std::size_t size);
  int fd_;
  int error_ = 0;
  std::string buffer_;
};

// ---- trace form ----
std::string FormatTraceLine(const HostCall& call);  // one line, without a newline
void AppendTraceLine(std::string& out, const HostCall& call);
std::vector<std::string> TraceLines(const ConvertResult& result);

// Writes each call's trace line as it arrives.
class TraceWriter final : public CallConsumer {
 public:
  explicit TraceWriter(Output& out) : out_(out) {}
  void Take(const HostCall& call) override;
  bool Stopped() const override { return out_.Failed(); }

 private:
  Output& out_;
  std::string line_;
};

// Test and tool convenience: the trace lines of a document given as bytes. When the run fails,
// a last line "!! " and the error follows the lines produced so far.
std::vector<std::string> TraceDocument(const std::string& bytes, std::uint16_t formatId = 1101,
                                       bool stopAtBreaks = false);

// ---- text form ----
struct TextOptions {
  bool properties = false;  // print document properties first as "Name: value"
  bool links = false;       // numbered link references and a list of targets at the end
  int width = 80;           // display columns of a line
  enum class Borders { Auto, Always, Never } borders = Borders::Auto;  // table grid lines
  std::string base;  // links: relative targets are resolved against it (after <base href>)
  // Running text held before the lines it settles are written: a paragraph is written line by
  // line as lines fill once it is this long (tests make it small).
  std::size_t holdBytes = 64 * 1024;
};

// The borders named "auto", "always" or "never"; false, and borders as they were, for any other.
bool ParseBorders(const std::string& name, TextOptions::Borders* borders);

// What a document's record keeps beside its text (document_record.h).
struct TextFacts {
  bool hasTitle = false;           // the document has a title property
  std::string title;               // its text, white space folded
  std::vector<std::string> links;  // every link target, in document order
};

namespace text {
class Renderer;
}

// The document as a person reads it, in UTF-8, written as it is laid out: running text a
// paragraph at a time and a long paragraph line by line as its lines fill, an outermost table
// (with what is nested in it) when it ends; the list of link targets waits in a temporary
// file.
class TextWriter final : public CallConsumer {
 public:
  TextWriter(Output& out, const TextOptions& options);
  ~TextWriter() override;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  void Take(const HostCall& call) override;
  CharRoom* Room() override;
  // Not the calls that only format characters (fonts, sizes, colours) or space paragraphs.
  bool Wants(int routine) const override;
  bool Stopped() const override;
  // Ends the document: writes what is still held (an open table, hidden content, the list of
  // link targets). Further calls are ignored.
  void Finish();
  // Collects the title (at Finish) and every link target into facts, which the text then
  // leaves out: no list of link targets at the end. Set before the first call.
  void CollectFacts(TextFacts* facts);

 private:
  std::unique_ptr<text::Renderer> renderer_;
};

// The text form of a list of calls.
std::string RenderText(const std::vector<HostCall>& calls, const TextOptions& options);

}  // namespace vshost

#endif
