// SPDX-License-Identifier: MIT
// vshtml: converts HTML documents with the filter and shows what it said, as a trace of the
// output calls or as plain text; `vshtml info` shows the filter's identification.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "charset_choice.h"
#include "filter_info.h"
#include "format_check.h"
#include "batch.h"
#include "document_record.h"
#include "host.h"
#include "safe_output.h"
#include "vs_html_version.h"
#include "vw_entry.h"

namespace {

// Turns the command line into one run: a trace or text conversion of the inputs, a batch over
// worker processes, or a listing of the filter's information. ParseArgs walks the arguments and
// lets the entries of kOptions write into a Settings object, which Run then checks and passes on
// as const to the conversion functions. A plain run converts input after input into one FdOutput;
// a batch hands RunBatch two callbacks built on the same functions. Document failures travel as
// messages and booleans, write failures stay in the output object until Run flushes it, and both
// end as one of the exit codes below. An -o file is committed last, after the flush.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a document could not be read or converted, or a write failed
constexpr int kExitUsage = 2;   // bad command line

// None lasts until ParseArgs meets the first argument that is neither an option nor an option's
// value; Run turns a None that is left over into a usage error.
enum class Command { None, Trace, Text, Info };

// What the command line asks for.
struct Settings {
  // Stays None when "--" comes before any command, because everything after it counts as an input.
  Command command = Command::None;
  vshost::ConvertOptions convert;
  // Kept apart from convert.formatId, which holds a value even without --format: ChooseFormat gets
  // both, so an id that was asked for can be told from the default one.
  bool formatGiven = false;
  vshost::CharsetChoice charset;  // for the documents that do not say
  vshost::TextOptions text;
  std::string outputPath;  // empty: standard output
  std::vector<std::string> inputs;
  bool help = false;
  bool version = false;
  // The options fill only part of this. Run sets trace, outputPath and recordTextIsOutput after
  // parsing, because options may stand in any order and before or after the command.
  vshtml::BatchSettings batch;  // -j, -O, --glob, --timeout, --max-memory, --jsonl
  // Makes IsBatch answer true without looking at the inputs, so "-j 2 a.html" is a batch even
  // though it names a single file.
  bool batchAsked = false;      // one of those was given
};

// A whole number from 1 to most; false for anything else.
bool ParseCount(const std::string& text, std::uint64_t most, std::uint64_t* value) {
  std::uint64_t n = 0;
  // Twelve digits give at most 999999999999, so the sum below cannot overflow 64 bits and the
  // range test sees the true number.
  if (text.empty() || text.size() > 12) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Zero is refused, so "-j 0" is an error and the 0 of BatchSettings, one worker per core, comes
  // only from leaving the option out. On each failure value keeps what it held.
  if (n < 1 || n > most) return false;
  *value = n;
  return true;
}

// ---- options ----

bool ParseFormat(const std::string& text, Settings& s, std::string* error) {
  // The text must be a plain number of up to five digits that equals an id in the filter's own
  // table; a range test would accept ids the filter does not list. "1181" builds up as 1, 11, 118,
  // 1181 and is then looked for row by row, while "11x" clears digits at the x and matches no row.
  unsigned value = 0;
  bool digits = !text.empty() && text.size() <= 5;
  for (char c : text) {
    if (c < '0' || c > '9') digits = false;
    if (digits) value = value * 10 + static_cast<unsigned>(c - '0');
  }
  for (const HtmlOverlayRec& row : HtmlOverlayId) {
    if (digits && row.formatId == value) {
      s.convert.formatId = static_cast<std::uint16_t>(value);
      s.formatGiven = true;
      return true;
    }
  }
  *error = "bad format id '" + text + "': not one of the ids of vshtml info";
  return false;
}

bool ParseWidth(const std::string& text, Settings& s, std::string* error) {
  int value = 0;
  // Four digits keep value at 9999 or less, so int cannot overflow before the range test. "120"
  // gives 1, 12, 120 and passes; "80x" clears ok at the x, and "10000" is refused for its length
  // alone.
  bool ok = !text.empty() && text.size() <= 4;
  for (char c : text) {
    if (c < '0' || c > '9') ok = false;
    if (ok) value = value * 10 + (c - '0');
  }
  if (!ok || value < 10 || value > 1000) {
    *error = "bad width '" + text + "': a number of columns from 10 to 1000";
    return false;
  }
  s.text.width = value;
  return true;
}

bool ParseBorders(const std::string& text, Settings& s, std::string* error) {
  if (vshost::ParseBorders(text, &s.text.borders)) return true;
  *error = "bad borders '" + text + "': auto, always or never";
  return false;
}

// One option of the command line. An option with a value (valueName set) takes it as the next
// argument, or after "=" in its long form, or (short form) joined to it.
struct Option {
  const char* longName;   // without the leading "--"
  char shortName;         // 0: none
  const char* valueName;  // null: a switch
  const char* help;       // for --help; "\n" continues on the next line
  // Checks the value and stores it in s; on false, error holds the message that Run prints.
  // Switches are called with an empty value. A plain function pointer is enough because the
  // lambdas in kOptions capture nothing.
  bool (*apply)(const std::string& value, Settings& s, std::string* error);
};

// Both the parser and the help text are driven by this table, so a new entry is accepted and
// documented at once. Many lambdas return the result of an assignment: "return s.help = true" sets
// the flag and reports success in one go. An option given twice is applied twice, so for one that
// stores a value the last one counts.
const Option kOptions[] = {
    {"format", 0, "ID",
     "the format id to open the documents with (see `vshtml info`);\n"
     "default 1181 after a UTF-16 byte-order mark, else 1101",
     [](const std::string& v, Settings& s, std::string* e) { return ParseFormat(v, s, e); }},
    {"charset", 0, "NAME",
     "the character set of the documents that do not say theirs (no\n"
     "byte-order mark, no declaration in the head): utf-8, windows-1252,\n"
     "iso-8859-15, koi8-r, shift_jis, euc-jp, big5, gbk or another label\n"
     "that vshtml info lists; auto (the default):\n"
     "UTF-8 when the bytes are UTF-8, else the format's set",
     [](const std::string& v, Settings& s, std::string* e) {
       if (vshost::ParseCharsetChoice(v, &s.charset)) return true;
       *e = "bad charset '" + v + "': one of " + vshost::CharsetChoiceNames();
       return false;
     }},
    {"stop-at-breaks", 0, nullptr,
     "ask the filter to stop after every paragraph and row break, and\n"
     "resume it from a checkpoint each time",
     [](const std::string&, Settings& s, std::string*) { return s.convert.stopAtBreaks = true; }},
    {"width", 0, "N", "text: lines of at most N columns (default 80)",
     [](const std::string& v, Settings& s, std::string* e) { return ParseWidth(v, s, e); }},
    {"borders", 0, "WHEN",
     "text: table lines: auto (where the table has borders; the\n"
     "default), always or never",
     [](const std::string& v, Settings& s, std::string* e) { return ParseBorders(v, s, e); }},
    {"properties", 0, nullptr, "text: print the document properties first, as \"Name: value\"",
     [](const std::string&, Settings& s, std::string*) { return s.text.properties = true; }},
    {"links", 0, nullptr, "text: number the links and list their targets at the end",
     [](const std::string&, Settings& s, std::string*) { return s.text.links = true; }},
    {"base", 0, "URL",
     "text: resolve relative link targets against URL (and a document's\n"
     "own <base href> against it)",
     [](const std::string& v, Settings& s, std::string*) {
       s.text.base = v;
       return true;
     }},
    {"output", 'o', "FILE", "write the output to FILE instead of standard output",
     [](const std::string& v, Settings& s, std::string* e) {
       // An empty name has to be refused here because an empty outputPath means standard output
       // further on; "--output=" would otherwise pass as if the option had not been given.
       if (v.empty()) *e = "empty output file name";
       s.outputPath = v;
       return !v.empty();
     }},
    {"jobs", 'j', "N",
     "convert on N worker processes, one document at a time each (default:\n"
     "one per core); -j, -O, --glob, --timeout, --max-memory,\n"
     "--jsonl or a folder among the inputs make a batch",
     [](const std::string& v, Settings& s, std::string* e) {
       std::uint64_t n = 0;
       if (!ParseCount(v, 4096, &n)) {
         *e = "bad number of jobs '" + v + "': from 1 to 4096";
         return false;
       }
       s.batch.jobs = static_cast<int>(n);
       // Sets the batch mark and returns true for success in one assignment.
       return s.batchAsked = true;
     }},
    {"output-dir", 'O', "DIR",
     "batch: write each document's output under DIR, named as the\n"
     "document (below the folder given) with .txt (.trace) for its suffix;\n"
     "outputs newer than their documents are kept; DIR/failures.tsv\n"
     "lists the documents that failed",
     [](const std::string& v, Settings& s, std::string* e) {
       if (v.empty()) *e = "empty output folder name";
       s.batch.outputDir = v;
       // One expression serves as mark and result: a real name gives true for both, and an empty
       // one gives false, which ends the parsing.
       return s.batchAsked = !v.empty();
     }},
    {"glob", 0, "PATTERN",
     "batch: take the files of the folders whose name matches PATTERN\n"
     "(their path below the folder when it has a /), not .html, .htm, .xhtml",
     [](const std::string& v, Settings& s, std::string* e) {
       // An empty glob in BatchSettings stands for the built-in suffixes, so an empty pattern
       // cannot be allowed to pass for one.
       if (v.empty()) *e = "empty pattern";
       s.batch.glob = v;
       return s.batchAsked = !v.empty();
     }},
    {"timeout", 0, "SECONDS", "batch: a document converting for longer fails",
     [](const std::string& v, Settings& s, std::string* e) {
       char* end = nullptr;
       const double seconds = std::strtod(v.c_str(), &end);
       // *end must be the closing zero, so trailing text as in "10s" is refused. The test is
       // written as !(seconds > 0) so that it also catches "nan", for which each comparison is
       // false; "inf" fails the upper bound of 1e6.
       if (v.empty() || end == nullptr || *end != 0 || !(seconds > 0) || seconds > 1e6) {
         *e = "bad timeout '" + v + "': a number of seconds above 0";
         return false;
       }
       s.batch.timeoutSeconds = seconds;
       return s.batchAsked = true;
     }},
    {"max-memory", 0, "MB", "batch: a document needing more memory than MB megabytes fails",
     [](const std::string& v, Settings& s, std::string* e) {
       // The limit is 2 to the 24th, 16777216 megabytes. ParseCount writes straight into the
       // setting, and only when the number is good.
       if (!ParseCount(v, 1u << 24, &s.batch.maxMemoryMb)) {
         *e = "bad memory limit '" + v + "': a number of megabytes";
         return false;
       }
       return s.batchAsked = true;
     }},
    {"jsonl", 0, "FILE",
     "text: write one JSON object per document to FILE (- for standard\n"
     "output): path, charset, title, text, links, error",
     [](const std::string& v, Settings& s, std::string* e) {
       if (v.empty()) *e = "empty file name for --jsonl";
       s.batch.jsonlPath = v;
       return s.batchAsked = !v.empty();
     }},
    {"help", 'h', nullptr, "show this help",
     [](const std::string&, Settings& s, std::string*) { return s.help = true; }},
    {"version", 'V', nullptr, "show the version of vshtml and the filter",
     [](const std::string&, Settings& s, std::string*) { return s.version = true; }},
};

// Builds the help from a fixed head, one block per entry of kOptions and a fixed tail. The option
// names take a column 21 characters wide with the help text to its right.
std::string Usage() {
  std::string out =
      "usage: vshtml trace|text [options] FILE|DIR|- ...\n"
      "       vshtml info\n"
      "       vshtml --help | --version\n"
      "\n"
      "Converts HTML documents with the vs_html filter and shows what the filter said.\n"
      "\n"
      "commands:\n"
      "  trace              one line per output call of the filter, in call order, with a\n"
      "                     \"== Name\" line before the output of each stream entry point\n"
      "  text               the documents as plain UTF-8 text, made from the output calls\n"
      "  info               the filter's answers to its information queries and its format table\n"
      "\n"
      "options (an option's value may also follow it after '='):\n";
  for (const Option& o : kOptions) {
    std::string head = "  ";
    if (o.shortName != 0) head += std::string("-") + o.shortName + ", ";
    head += std::string("--") + o.longName;
    if (o.valueName != nullptr) head += std::string(" ") + o.valueName;
    // An option with both a short form and a value shows the value after each form, as in "-o
    // FILE, --output FILE", so the head built above is replaced.
    if (o.shortName != 0 && o.valueName != nullptr)
      head = std::string("  -") + o.shortName + " " + o.valueName + ", --" + o.longName + " " +
             o.valueName;
    std::string help = o.help;
    std::size_t at = 0;
    bool first = true;
    // Each turn takes one line of the help, up to a newline or the end. The last line sets at to
    // one past the size, which ends the loop; with <= an empty help text still prints its option
    // name.
    while (at <= help.size()) {
      std::size_t nl = help.find('\n', at);
      if (nl == std::string::npos) nl = help.size();
      std::string column = first ? head : std::string();
      // A name of up to 20 characters is padded, which leaves at least one space before the help:
      // "  --width N" has 11 and shares its line. "  -o FILE, --output FILE" has 24, so it gets a
      // line of its own and the help starts below it on a blank column.
      if (column.size() < 21)
        column.resize(21, ' ');
      else if (first) {
        out += column + "\n";
        column = std::string(21, ' ');
      }
      out += column + help.substr(at, nl - at) + "\n";
      first = false;
      at = nl + 1;
    }
  }
  out +=
      "  --                 end of the options: every later argument is a file\n"
      "\n"
      "Each FILE is converted in turn into the one output; - reads standard input.\n"
      "A batch converts the documents of each DIR (and each FILE) on worker processes,\n"
      "their outputs in input order into the one output, or under -O DIR.\n"
      "Exit status: 0 when every document was converted, 1 when one could not be read or\n"
      "converted or the output could not be written, 2 for a bad command line.\n";
  return out;
}

// Only the full name matches, abbreviations do not. The pointer leads into the static table, so it
// stays valid and is not to be freed.
const Option* FindLong(const std::string& name) {
  for (const Option& o : kOptions)
    if (name == o.longName) return &o;
  return nullptr;
}

// Entries without a short form hold 0 here, which cannot match: the caller passes a character from
// inside an argument, never its terminating zero.
const Option* FindShort(char name) {
  for (const Option& o : kOptions)
    if (o.shortName == name) return &o;
  return nullptr;
}

// Reads the command line into settings; false with a message for a bad one.
bool ParseArgs(const std::vector<std::string>& args, Settings& s, std::string* error) {
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is standard input and so counts as an operand. The test for an empty argument
    // must come before a[0] is compared, and it sends "" on as an operand too.
    if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
      // The first operand is the command and later ones are inputs, so in "text info" the second
      // word is a file name.
      if (s.command == Command::None && !optionsEnd) {
        if (a == "trace")
          s.command = Command::Trace;
        else if (a == "text")
          s.command = Command::Text;
        else if (a == "info")
          s.command = Command::Info;
        else {
          *error = "unknown command '" + a + "'";
          return false;
        }
        continue;
      }
      s.inputs.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    const Option* option = nullptr;
    std::string value;
    bool hasValue = false;
    // Cut down below to the option without its value: "--links=yes" is reported as "option --links
    // takes no value".
    std::string shown = a;  // the option as it was written, for messages
    if (a.rfind("--", 0) == 0) {
      std::string name = a.substr(2);
      const std::size_t eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        hasValue = true;
        shown = "--" + name;
      }
      option = FindLong(name);
    } else {
      // a[1] exists, since "-" alone and the empty argument were taken as operands above.
      option = FindShort(a[1]);
      shown = a.substr(0, 2);
      if (option != nullptr && a.size() > 2) {
        // "-j8" gives j the value "8", whereas "-hV" is reported as an unknown option as a whole
        // because h is a switch.
        if (option->valueName == nullptr) option = nullptr;  // no bundled switches
        value = a.substr(2);
        hasValue = true;
      }
    }
    if (option == nullptr) {
      *error = "unknown option '" + a + "'";
      return false;
    }
    if (option->valueName == nullptr && hasValue) {
      *error = "option " + shown + " takes no value";
      return false;
    }
    if (option->valueName != nullptr && !hasValue) {
      if (i + 1 >= args.size()) {
        *error = "option " + shown + " needs an argument";
        return false;
      }
      // The next argument is taken whatever it looks like, even with a leading "-", and ++i keeps
      // the loop from reading it a second time.
      value = args[++i];
    }
    // Parsing stops at the first bad option, and this happens before Run looks at s.help, so
    // "--help --width 5" is still a usage error.
    if (!option->apply(value, s, error)) return false;
  }
  return true;
}

// ---- conversion ----

void Complain(const std::string& message) { std::fprintf(stderr, "vshtml: %s\n", message.c_str()); }

// Opens a document; null with a message in error.
BlockFile* OpenInput(const std::string& input, std::string* error) {
  if (input != "-") return vshost::OpenFileBlock(input, error);
  // Standard input goes through a temporary file (a regular file is read where it is), so that
  // memory stays flat however long it is; at 4 GiB reading stops with a message.
  BlockFile* file = vshost::SpoolToBlock(STDIN_FILENO, error);
  // The prefix tells which input failed, as the message from spooling is about a read that has no
  // file name.
  if (file == nullptr) *error = "cannot read standard input: " + *error;
  return file;
}

// Converts one document into out; false with a message in error when it could not be read or
// converted (a failed write is the output's own).
bool ConvertDocument(const Settings& s, const std::string& input, vshost::Output& out,
                     std::string* error) {
  const std::string shown = input == "-" ? std::string("standard input") : input;
  BlockFile* file = OpenInput(input, error);
  if (file == nullptr) return false;
  // A copy for each document, because ChooseFormat may pick another id for each and s is shared by
  // the whole run.
  vshost::ConvertOptions options = s.convert;
  options.formatId = vshost::ChooseFormat(file, s.charset, s.formatGiven, options.formatId);
  vshost::ConvertStatus status;
  if (s.command == Command::Trace) {
    vshost::TraceWriter writer(out);
    status = vshost::Convert(file, options, writer);
  } else {
    vshost::TextWriter writer(out, s.text);
    status = vshost::Convert(file, options, writer);
    // Called whether or not the conversion succeeded, and before out.Failed() is read, so a write
    // that fails here is noticed as well.
    writer.Finish();
  }
  vshost::CloseBlock(file);
  // True here means only that the document is not to blame. The output keeps its failure, which
  // makes the loop in Run stop and the flush report it once instead of once per document.
  if (out.Failed()) return true;  // the caller reports the output's failure
  if (!status.ok) {
    *error = shown + ": " + status.error;
    return false;
  }
  return true;
}

// The same, with the message on standard error.
bool ConvertOne(const Settings& s, const std::string& input, vshost::Output& out) {
  std::string error;
  if (ConvertDocument(s, input, out, &error)) return true;
  Complain(error);
  return false;
}

// One document's record.
vshost::DocumentRecord RecordOf(const Settings& s, const std::string& input) {
  // A failure to open becomes a record too, with the path and the message set and the other fields
  // at their defaults, so the caller gets a record for each input it asks about.
  std::string error;
  BlockFile* file = OpenInput(input, &error);
  if (file == nullptr) {
    vshost::DocumentRecord record;
    record.path = input;
    record.error = error;
    return record;
  }
  vshost::ConvertOptions options = s.convert;
  options.formatId = vshost::ChooseFormat(file, s.charset, s.formatGiven, options.formatId);
  vshost::DocumentRecord record = vshost::ConvertToRecord(file, input, options, s.text);
  vshost::CloseBlock(file);
  return record;
}

// True when the inputs make a batch: a batch option was given, or a folder is among them.
bool IsBatch(const Settings& s) {
  if (s.batchAsked) return true;
  for (const std::string& input : s.inputs) {
    // stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
    // examined does not make a batch; it is left to fail when its conversion opens it.
    struct stat st {};
    if (input != "-" && ::stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  }
  return false;
}

// A batch option that does not go with the rest of the command line; empty when all do.
std::string BatchMisuse(const Settings& s) {
  // Only the first conflict is returned. The order matters for the third test: -o together with -O
  // has already been caught, so it deals only with -o and --jsonl.
  if (s.command == Command::Trace && !s.batch.jsonlPath.empty())
    return "--jsonl writes records of the text: use it with text";
  if (!s.batch.outputDir.empty() && !s.outputPath.empty())
    return "-o and -O: the outputs go either into one file or under a folder";
  if (!s.batch.jsonlPath.empty() && s.batch.outputDir.empty() && !s.outputPath.empty())
    return "-o with --jsonl: without -O the records are the only output";
  if (!s.batch.outputDir.empty())
    for (const std::string& input : s.inputs)
      if (input == "-") return "standard input has no name to write under -O";
  return std::string();
}

// A write failed: a reader that went away (a closed pipe) ends the program quietly, as the
// default action of SIGPIPE would; any other failure is reported.
int WriteFailure(int error, const std::string& path) {
  if (error == EPIPE) {
    // The default action has to be in place before the raise, otherwise an ignored signal would do
    // nothing. The return is reached only if the raise did not end the process, for instance while
    // the signal is blocked.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    return kExitFailed;
  }
  Complain("cannot write " + (path.empty() ? std::string("standard output") : path) + ": " +
           std::strerror(error));
  return kExitFailed;
}

// Goes from cheap checks to real work: command line first, then help and version, which need no
// command, then the usage errors, and only then the output file and the conversions. Help wins
// when --version is given as well.
int Run(const std::vector<std::string>& args) {
  Settings s;
  std::string error;
  if (!ParseArgs(args, s, &error)) {
    Complain(error + " (see vshtml --help)");
    return kExitUsage;
  }
  if (s.help) {
    std::fputs(Usage().c_str(), stdout);
    // The flush result decides the exit code, since buffered text may meet a write error only now.
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
  }
  if (s.version) {
    std::fputs("vshtml (vs_html) " VS_HTML_VERSION_STRING "\n", stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
  }
  if (s.command == Command::None) {
    Complain("missing command: trace, text or info (see vshtml --help)");
    return kExitUsage;
  }
  if (s.command == Command::Info && !s.inputs.empty()) {
    Complain("info takes no arguments (see vshtml --help)");
    return kExitUsage;
  }
  if (s.command != Command::Info && s.inputs.empty()) {
    Complain("missing input file (a path, or - for standard input) (see vshtml --help)");
    return kExitUsage;
  }

  // Only an id that was asked for is tested. ChooseFormat settles the others document by document.
  if (s.formatGiven && !vshost::FormatConverts(s.convert.formatId)) {
    Complain("format " + std::to_string(s.convert.formatId) +
             " converts nothing: the filter ends its documents at once (see vshtml info)");
    return kExitFailed;
  }

  // The output is checked and made before any work: a path that cannot be written, or that is
  // one of the inputs, fails at once, with nothing read. It replaces the file of that name
  // only when everything converted.
  const bool batch = s.command != Command::Info && IsBatch(s);
  if (batch) {
    // Checked before the -o file is opened, so a bad combination of options leaves no trace on
    // disk.
    const std::string misuse = BatchMisuse(s);
    if (!misuse.empty()) {
      Complain(misuse + " (see vshtml --help)");
      return kExitUsage;
    }
    s.batch.trace = s.command == Command::Trace;
    s.batch.outputPath = s.outputPath;
    s.batch.recordTextIsOutput = !s.text.properties && !s.text.links;
  }

  // Declared outside the block below so that it outlives the FdOutput writing to its descriptor,
  // and is still there for the commit.
  vshost::SafeOutput file;
  int fd = STDOUT_FILENO;
  if (!s.outputPath.empty()) {
    // The || keeps Open from running when the output turns out to be one of the inputs.
    if (!vshost::CheckNotAnInput(s.outputPath, s.inputs, &error) ||
        !file.Open(s.outputPath, &error)) {
      Complain(error);
      return kExitFailed;
    }
    fd = file.Fd();
  }
  int status = kExitOk;
  {
    // The block ends this object's life before the commit. In a batch nothing is written to it
    // here: RunBatch gets the bare descriptor, and the callbacks write to the output they are
    // handed.
    vshost::FdOutput out(fd);
    if (batch) {
      // The callbacks hold s by reference, which works because s lives until Run returns and
      // RunBatch is done by then.
      status = vshtml::RunBatch(
          s.batch, s.inputs,
          [&s](const std::string& input, vshost::Output& to, std::string* message) {
            return ConvertDocument(s, input, to, message);
          },
          [&s](const std::string& input) { return RecordOf(s, input); }, fd);
    } else if (s.command == Command::Info) {
      out.Write(vshost::FilterInfoText(vshost::QueryFilterInfo()));
    } else {
      // Several documents in text, one after another: each after a line with its name, as
      // head(1) writes them.
      const bool named = s.command == Command::Text && s.inputs.size() > 1;
      for (std::size_t i = 0; i < s.inputs.size(); ++i) {
        const std::string& input = s.inputs[i];
        if (named)
          out.Write(std::string(i > 0 ? "\n" : "") + "==> " +
                    (input == "-" ? std::string("standard input") : input) + " <==\n");
        // A document that fails is reported and remembered in status while the rest are still
        // converted. A failed write ends the loop instead, as later documents could not be written
        // either.
        if (!ConvertOne(s, input, out)) status = kExitFailed;
        if (out.Failed()) break;
      }
    }
    // Must come before the commit: a write error may show up only when the last buffered bytes go
    // out, and returning here leaves the -o file uncommitted.
    if (!out.Flush()) return WriteFailure(out.Error(), s.outputPath);
  }
  // With -o and three inputs of which one failed, status is 1 and the run ends here without a
  // commit, although the output of the other two was written.
  if (fd == STDOUT_FILENO || status != kExitOk) return status;
  if (!file.Commit(&error)) {
    Complain(error);
    return kExitFailed;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe ends the program quietly, even when the parent ignored the signal.
  std::signal(SIGPIPE, SIG_DFL);
  try {
    // The program name is dropped, so args[0] is the first real argument.
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    Complain("out of memory");
    // By now Run has been unwound and its objects destroyed, so memory they held is free again
    // when the message is built.
    return kExitFailed;
  }
}
