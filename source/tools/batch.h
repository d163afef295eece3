// SPDX-License-Identifier: MIT
// Batch conversion: trees of documents converted on several worker processes, one document at
// a time each, so that one that crashes, hangs or takes too much memory ends alone (its worker
// is replaced).
#ifndef VSHTML_BATCH_H
#define VSHTML_BATCH_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document_record.h"
#include "host.h"

namespace vshtml {

struct BatchSettings {
  bool trace = false;         // the outputs are traces (named .trace), else texts (.txt)
  int jobs = 0;               // worker processes; 0: one per core
  std::string outputDir;      // empty: the outputs follow one another in one output, in order
  std::string glob;           // the files taken from a folder; empty: .html, .htm, .xhtml
  double timeoutSeconds = 0;  // a document running longer fails; 0: no limit
  std::uint64_t maxMemoryMb = 0;  // a worker's address space; 0: no limit
  std::string jsonlPath;          // one record per document to this file ("-": standard
                                  // output); empty: none
  std::string outputPath;         // the -o file the outputs go to without a folder, if any: it
                                  // must not be one of the documents found
  bool recordTextIsOutput = false;  // a record's text is the whole output (no properties, no
                                    // list of link targets): with records, the output under
                                    // the folder is written from it, else converted again
};

// Converts one document into out; false with a message in error when it could not be read or
// converted (a failed write of out is out's own).
using ConvertDocument =
    std::function<bool(const std::string& input, vshost::Output& out, std::string* error)>;
// Converts one document into its record.
using RecordDocument = std::function<vshost::DocumentRecord(const std::string& input)>;

// Converts the inputs (files, and folders searched through for documents) and writes a summary
// on standard error, a progress line as well when that is a terminal. Without an output folder
// the outputs go to outFd in input order, unless there are records. 0 when every document
// converted (or was up to date), 1 otherwise.
int RunBatch(const BatchSettings& settings, const std::vector<std::string>& inputs,
             const ConvertDocument& convert, const RecordDocument& record, int outFd);

}  // namespace vshtml

#endif
