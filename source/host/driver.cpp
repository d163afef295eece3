// SPDX-License-Identifier: MIT
// The driver: runs one document through the filter's entry points in the documented order,
// through the routine table the filter fills, with a recorder as the host's output routines
// that passes every call on to a consumer as it is made.
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "host.h"
#include "recorder.h"
#include "vw_entry.h"

namespace vshost {
namespace {

constexpr std::uint64_t kAddressable = 0x100000000ull;
constexpr std::uint16_t kInterfaceVersion = 29;

// An entry point taken from the routine table, called through its own type.
template <typename Fn>
Fn EntryAt(const VwEntry* table, int slot, Fn /*typeOf*/) {
  return reinterpret_cast<Fn>(table[slot]);
}

bool IsOnlyEndOfStream(const Recorder& recorder, std::size_t outputsBefore) {
  return recorder.OutputCount() == outputsBefore + 1 && recorder.LastRoutine() == SO_ENDOFSTREAM;
}

// The document's file as the filter sees it: every operation goes to the host's file, and a
// read that fails is remembered, so that a document cut short by a read error is reported
// rather than converted as if it ended there.
struct WatchedFile {
  BlockFile ops;  // first, so that a BlockFile* of it is a WatchedFile*
  BlockFile* inner;
  bool readFailed;
};
static_assert(std::is_standard_layout_v<WatchedFile>, "a BlockFile* must convert to WatchedFile*");

WatchedFile* Watched(BlockFile* file) { return reinterpret_cast<WatchedFile*>(file); }

int WatchedClose(BlockFile* file) { return Watched(file)->inner->close(Watched(file)->inner); }
int WatchedRead(BlockFile* file, void* dest, VS_U16 count, VS_U32* bytesRead) {
  WatchedFile* w = Watched(file);
  const int result = w->inner->read(w->inner, dest, count, bytesRead);
  if (result != 0) w->readFailed = true;
  return result;
}
int WatchedSeek(BlockFile* file, VS_U16 origin, VS_I32 offset) {
  return Watched(file)->inner->seek(Watched(file)->inner, origin, offset);
}
int WatchedTell(BlockFile* file, VS_U32* position) {
  return Watched(file)->inner->tell(Watched(file)->inner, position);
}

// Opening further files: by name as the host's files do, beside the document beside the host's
// file.
int WatchedOpen(BlockFile** result, VS_U16 kind, const void* name, VS_U16 mode) {
  if (result == nullptr || name == nullptr) return -1;
  *result = nullptr;
  if (kind == BLOCK_OPEN_BY_NAME) {
    std::string error;
    *result = OpenFileBlock(static_cast<const char*>(name), &error);
    return *result != nullptr ? 0 : -1;
  }
  if (kind == BLOCK_OPEN_BESIDE) {
    BlockOpenBeside beside = *static_cast<const BlockOpenBeside*>(name);
    if (beside.parent != nullptr && beside.parent->open == &WatchedOpen) {
      BlockFile* inner = Watched(beside.parent)->inner;
      beside.parent = inner;
      return inner->open(result, kind, &beside, mode);
    }
  }
  return -1;
}

WatchedFile Watch(BlockFile* file) {
  WatchedFile w{};
  w.ops = *file;
  w.ops.close = &WatchedClose;
  w.ops.read = &WatchedRead;
  w.ops.seek = &WatchedSeek;
  w.ops.tell = &WatchedTell;
  if (file->open != nullptr) w.ops.open = &WatchedOpen;
  w.inner = file;
  w.readFailed = false;
  return w;
}

const char kOutOfMemory[] = "out of memory";

const char kTooLarge[] =
    "the document is 4 GiB or larger; the filter addresses positions in 32 bits";

}  // namespace

ConvertStatus Convert(BlockFile* file, const ConvertOptions& options, CallConsumer& consumer) {
  ConvertStatus result;
  using Failure = ConvertStatus::Failure;
  auto fail = [&](const std::string& why, Failure failure = Failure::Other) {
    result.ok = false;
    result.failure = failure;
    result.error = why;
  };
  auto failConsumer = [&](const Recorder& recorder) {
    fail(recorder.ConsumerFailure(),
         recorder.ConsumerOutOfMemory() ? Failure::OutOfMemory : Failure::Other);
  };
  if (file == nullptr) {
    fail("no document");
    return result;
  }
  std::uint64_t size = BlockSize(file);
  if (size >= kAddressable) {
    fail(kTooLarge);
    return result;
  }

  VwEntry table[VW_SLOT_COUNT] = {};
  VwGetRtns(table, kInterfaceVersion);
  auto getInfo = EntryAt(table, VW_SLOT_GETINFO, &VwGetInfo);
  auto allocProc = EntryAt(table, VW_SLOT_ALLOCPROC, &VwAllocProc);
  auto freeProc = EntryAt(table, VW_SLOT_FREEPROC, &VwFreeProc);
  auto localUp = EntryAt(table, VW_SLOT_LOCALUP, &VwLocalUp);
  auto localDown = EntryAt(table, VW_SLOT_LOCALDOWN, &VwLocalDown);
  auto setSoRtn = EntryAt(table, VW_SLOT_SETSORTN, &VwSetSoRtn);
  auto setUser = EntryAt(table, VW_SLOT_SETUSER, &VwSetUser);
  auto streamOpen = EntryAt(table, VW_SLOT_STREAMOPEN, &VwStreamOpen);
  auto streamSection = EntryAt(table, VW_SLOT_STREAMSECTION, &VwStreamSection);
  auto streamRead = EntryAt(table, VW_SLOT_STREAMREAD, &VwStreamRead);
  auto streamTell = EntryAt(table, VW_SLOT_STREAMTELL, &VwStreamTell);
  auto streamSeek = EntryAt(table, VW_SLOT_STREAMSEEK, &VwStreamSeek);
  auto getData = EntryAt(table, VW_SLOT_GETDATA, &VwGetData);
  auto setData = EntryAt(table, VW_SLOT_SETDATA, &VwSetData);
  auto streamClose = EntryAt(table, VW_SLOT_STREAMCLOSE, &VwStreamClose);

  std::uint16_t saveSize = 0;
  if (getInfo(&saveSize, VW_INFO_SAVESIZE, nullptr) == 0 || saveSize == 0) {
    fail("the filter does not give the size of its checkpoint area");
    return result;
  }
  std::vector<unsigned char> checkpoint(saveSize);

  HtmlProc* proc = allocProc();
  if (proc == nullptr) {
    fail("VwAllocProc: out of memory", Failure::OutOfMemory);
    return result;
  }
  CharStream* stream = nullptr;
  WatchedFile watched = Watch(file);
  localUp(&watched.ops, &stream, proc);
  if (stream == nullptr) {
    freeProc(proc);
    fail("VwLocalUp: out of memory", Failure::OutOfMemory);
    return result;
  }
  if (options.prepareInstance != nullptr) options.prepareInstance(proc, options.prepareContext);

  Recorder recorder(options.stopAtBreaks, consumer);
  for (const auto& routine : Recorder::Routines()) setSoRtn(routine.id, routine.routine, proc);
  setUser(recorder.User1(), recorder.User2(), proc);

  recorder.Marker("VwStreamOpen");
  std::size_t before = recorder.OutputCount();
  VwFilterInfo info;
  std::memset(&info, 0, sizeof info);
  streamOpen(stream, options.formatId, 0, &info, proc);
  if (!IsOnlyEndOfStream(recorder, before)) {
    recorder.Marker("VwStreamSection");
    streamSection(stream, proc);
    // Every read that does not end the document stops after at least one whole token, so the
    // number of reads is bounded by the document's size; the bound only guards against a
    // filter that makes no progress.
    std::uint64_t readLimit = 2 * size + 1024;
    std::uint64_t reads = 0;
    while (!recorder.Ended()) {
      recorder.Marker("VwStreamRead");
      before = recorder.OutputCount();
      streamRead(stream, proc);
      if (recorder.EndOfStreamSeen()) {
        // The document ended cleanly but short of its end: the filter had no memory to go on,
        // or a read of the file failed (told below).
        if (!watched.readFailed) fail(kOutOfMemory, Failure::OutOfMemory);
        break;
      }
      if (recorder.Ended()) break;
      if (recorder.ConsumerFailure() != nullptr) {
        failConsumer(recorder);
        break;
      }
      if (recorder.OutputCount() == before) {
        fail("VwStreamRead returned without output before the end of the document");
        break;
      }
      if (++reads > readLimit) {
        fail("VwStreamRead made no progress towards the end of the document");
        break;
      }
      if (options.stopAtBreaks) {
        recorder.Marker("VwStreamTell");
        streamTell(stream, proc);
        recorder.Marker("VwGetData");
        getData(checkpoint.data(), proc);
        recorder.Marker("VwSetData");
        setData(checkpoint.data(), proc);
        recorder.Marker("VwStreamSeek");
        if (streamSeek(stream, proc) != 0) {
          fail("VwStreamSeek could not return to the checkpoint");
          break;
        }
      }
    }
  }
  recorder.Marker("VwStreamClose");
  streamClose(stream, proc);
  BlockFile* underlying = nullptr;
  localDown(stream, &underlying, proc);
  freeProc(proc);
  if (result.ok && recorder.ConsumerFailure() != nullptr) failConsumer(recorder);
  if (result.ok && watched.readFailed)
    fail(BlockReadError(file) != 0 ? std::string("read error: ") + std::strerror(BlockReadError(file))
                                   : std::string("read error"),
         Failure::Read);
  return result;
}

ConvertResult ConvertBlock(BlockFile* file, const ConvertOptions& options) {
  CallCollector collector;
  ConvertStatus status = Convert(file, options, collector);
  ConvertResult result;
  result.ok = status.ok;
  result.error = std::move(status.error);
  result.calls = std::move(collector.calls);
  return result;
}

ConvertResult ConvertBytes(const std::string& bytes, const ConvertOptions& options) {
  if (static_cast<std::uint64_t>(bytes.size()) >= kAddressable) {
    ConvertResult result;
    result.ok = false;
    result.error = kTooLarge;
    return result;
  }
  BlockFile* file = OpenMemoryBlock(bytes.data(), bytes.size());
  ConvertResult result = ConvertBlock(file, options);
  CloseBlock(file);
  return result;
}

std::uint16_t GuessFormat(const std::string& firstBytes) {
  if (firstBytes.size() >= 2) {
    auto b0 = static_cast<unsigned char>(firstBytes[0]);
    auto b1 = static_cast<unsigned char>(firstBytes[1]);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) return FI_HTML_UTF16;
  }
  return FI_HTML;
}

std::vector<std::string> TraceDocument(const std::string& bytes, std::uint16_t formatId,
                                       bool stopAtBreaks) {
  ConvertOptions options;
  options.formatId = formatId;
  options.stopAtBreaks = stopAtBreaks;
  ConvertResult result = ConvertBytes(bytes, options);
  std::vector<std::string> lines = TraceLines(result);
  if (!result.ok) lines.push_back("!! " + result.error);
  return lines;
}

}  // namespace vshost
