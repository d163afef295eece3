// SPDX-License-Identifier: MIT
// Batch conversion. The parent finds the documents, names their outputs and forks up to N
// workers, each of which converts one document at a time; a worker that crashes or passes its
// deadline is ended, its document failed, and a new worker forked for the documents left.
// Under an output folder (without records) the workers take the documents themselves from a
// board in shared memory, the largest first, and tell the parent only of failures (see Board).
// Otherwise the parent sends each document: a job and its answer are messages on a socket pair
// per worker (a job carries the document's spool as a descriptor beside it), and what must come
// out in input order (the outputs without an output folder, the records) is written from the
// spools as the documents finish.
#include "batch.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <malloc.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "safe_output.h"

namespace vshtml {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define VSHTML_BATCH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VSHTML_BATCH_ASAN 1
#endif
#endif

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// One document of the batch.
struct Document {
  std::string path;      // to open, and to name in messages and records
  std::string relative;  // its name below the output folder, before the suffix is replaced
  std::uint64_t size = 0;
  struct timespec mtime {};
  std::string output;  // with an output folder: the path of its output
  std::string failure;  // set: failed before it was started
};

// What became of a document.
struct Outcome {
  enum State { Waiting, Running, Converted, UpToDate, Failed } state = Waiting;
  std::string error;
  int spool = -1;       // what the worker wrote to come out in order
  bool spoolOk = false;  // the worker ended normally: the spool is whole
};

// The last part of a path (empty after a trailing "/").
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDocumentName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string suffix = name.substr(dot);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".html" || suffix == ".htm" || suffix == ".xhtml";
}

// Whether a file found below a folder is taken: by the pattern (on its name, or on its path
// below the folder when the pattern has a "/"), else by its suffix.
bool Wanted(const std::string& relative, const std::string& glob) {
  if (glob.empty()) return IsDocumentName(NameOf(relative));
  const std::string subject =
      glob.find('/') != std::string::npos ? relative : NameOf(relative);
  return ::fnmatch(glob.c_str(), subject.c_str(), 0) == 0;
}

void AddFile(const std::string& path, const std::string& relative, const struct stat& st,
             std::vector<Document>& docs) {
  Document d;
  d.path = path;
  d.relative = relative;
  d.size = static_cast<std::uint64_t>(st.st_size);
  d.mtime = st.st_mtim;
  docs.push_back(std::move(d));
}

void Failed(const std::string& path, const std::string& why, std::vector<Document>& docs) {
  Document d;
  d.path = path;
  d.relative = NameOf(path);
  d.failure = why;
  docs.push_back(std::move(d));
}

// The documents below a folder, in the order of their names, folders followed (not through
// links to folders, which could make loops).
// What a walk looks for, and the folder it leaves out: the output folder, whose outputs
// would otherwise be found again (with --glob) by a folder that holds it.
struct Search {
  std::string glob;
  bool skip = false;
  struct stat outputDir {};
};

void Walk(const std::string& root, const std::string& below, const Search& search,
          std::vector<Document>& docs) {
  const std::string& glob = search.glob;
  const std::string dir = below.empty() ? root : root + "/" + below;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    Failed(dir, "cannot read " + dir + ": " + ec.message(), docs);
    return;
  }
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(NameOf(it->path().native()));
  }
  if (ec) Failed(dir, "cannot read " + dir + ": " + ec.message(), docs);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string relative = below.empty() ? name : below + "/" + name;
    const std::string path = root == "/" ? "/" + relative : root + "/" + relative;
    struct stat link {};
    struct stat st {};
    if (::lstat(path.c_str(), &link) != 0) continue;  // gone meanwhile
    if (S_ISDIR(link.st_mode)) {
      if (!(search.skip && link.st_dev == search.outputDir.st_dev &&
            link.st_ino == search.outputDir.st_ino))
        Walk(root, relative, search, docs);
      continue;
    }
    if (!Wanted(relative, glob)) continue;
    if (::stat(path.c_str(), &st) != 0) {
      Failed(path, "cannot read " + path + ": " + std::strerror(errno), docs);
      continue;
    }
    if (S_ISDIR(st.st_mode)) continue;
    AddFile(path, relative, st, docs);
  }
}

std::vector<Document> FindDocuments(const std::vector<std::string>& inputs,
                                    const std::string& glob, const std::string& outputDir) {
  std::vector<Document> docs;
  docs.reserve(inputs.size());
  Search search;
  search.glob = glob;
  search.skip = !outputDir.empty() && ::stat(outputDir.c_str(), &search.outputDir) == 0;
  for (const std::string& input : inputs) {
    struct stat st {};
    if (input == "-") {
      Document d;
      d.path = "-";
      d.relative = "stdin";
      docs.push_back(std::move(d));
    } else if (::stat(input.c_str(), &st) != 0) {
      Failed(input, "cannot read " + input + ": " + std::strerror(errno), docs);
    } else if (S_ISDIR(st.st_mode)) {
      std::string root = input;
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      Walk(root, "", search, docs);
    } else {
      AddFile(input, NameOf(input), st, docs);
    }
  }
  return docs;
}

std::string WithoutSuffix(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  const std::size_t dot = relative.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    return relative;
  return relative.substr(0, dot);
}

// Names the outputs below the folder: the suffix replaced, or kept before the new one where two
// documents would meet; a document whose output would still be another's fails.
void NameOutputs(std::vector<Document>& docs, const std::string& dir, const std::string& suffix) {
  std::vector<std::string> stems(docs.size());
  std::unordered_map<std::string_view, int> uses(2 * docs.size());
  for (std::size_t i = 0; i < docs.size(); ++i)
    if (docs[i].failure.empty()) ++uses[stems[i] = WithoutSuffix(docs[i].relative)];
  // The names taken, as views of the outputs named so far.
  std::unordered_map<std::string_view, const Document*> taken(2 * docs.size());
  for (std::size_t i = 0; i < docs.size(); ++i) {
    Document& d = docs[i];
    if (!d.failure.empty()) continue;
    d.output = dir + "/";
    d.output += uses[stems[i]] > 1 ? d.relative : stems[i];
    d.output += suffix;
    const std::string_view name = std::string_view(d.output).substr(dir.size() + 1);
    const auto [at, fresh] = taken.emplace(name, &d);
    if (!fresh) {
      d.failure = "its output " + d.output + " is that of " + at->second->path;
      d.output.clear();
    }
  }
}

bool Newer(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

int Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// 0 when the whole text was written, else why not.
int WriteAllFd(int fd, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    at += static_cast<std::size_t>(n);
  }
  return 0;
}

#ifdef VSHTML_TEST_HOOKS
// Test builds only: a document whose first bytes hold "vshtml-test-hook: crash" makes its
// worker crash, "hang" makes it wait for ever, "allocate" makes it take memory until none is
// left, "descriptors" makes it say on standard error how many descriptors it has open.
void TestHook(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char head[4096];
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  if (n <= 0) return;
  const std::string text(head, static_cast<std::size_t>(n));
  if (text.find("vshtml-test-hook: crash") != std::string::npos) std::abort();
  if (text.find("vshtml-test-hook: hang") != std::string::npos)
    for (;;) ::pause();
  if (text.find("vshtml-test-hook: descriptors") != std::string::npos) {
    std::error_code ec;
    std::size_t open = 0;
    for (fs::directory_iterator it("/proc/self/fd", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
      ++open;
    std::fprintf(stderr, "vshtml-test-hook: %zu descriptors open\n", open - 1);  // not the walk's
  }
  if (text.find("vshtml-test-hook: allocate") != std::string::npos) {
    std::vector<std::unique_ptr<char[]>> blocks;  // given back when memory runs out
    for (;;) {
      blocks.push_back(std::make_unique<char[]>(1 << 20));
      std::memset(blocks.back().get(), 1, 1 << 20);
    }
  }
}
#endif

// A job, from the parent to a worker: the document's index, with the spool (when there is one)
// passed as a descriptor beside it. The answer: the index, whether it converted, and why not.
struct Answer {
  std::uint64_t index;
  std::uint32_t ok;
  char message[2000];
};

bool SendJob(int socket, std::uint64_t index, int spool) {
  struct iovec iov {&index, sizeof index};
  struct msghdr msg {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (spool >= 0) {
    std::memset(control, 0, sizeof control);
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &spool, sizeof spool);
  }
  ssize_t n;
  while ((n = ::sendmsg(socket, &msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(sizeof index);
}

// False when the parent has gone or sends nothing more.
bool ReceiveJob(int socket, std::uint64_t* index, int* spool) {
  struct iovec iov {index, sizeof *index};
  struct msghdr msg {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  while ((n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (n != static_cast<ssize_t>(sizeof *index)) return false;
  *spool = -1;
  for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
      std::memcpy(spool, CMSG_DATA(c), sizeof *spool);
  return true;
}

// Converts one document in a worker; false with a message when it failed. Outputs without a
// folder, and records, go to the spool.
// made: the folders the worker has made already, which are not looked at again.
bool ConvertJob(const BatchSettings& settings, const Document& doc, int spool,
                const ConvertDocument& convert, const RecordDocument& record,
                std::set<std::string>& made, std::string* error) {
  bool ok = false;
  try {
#ifdef VSHTML_TEST_HOOKS
    TestHook(doc.path);
#endif
    vshost::SafeOutput file;
    auto openOutput = [&]() {
      if (settings.outputDir.empty()) return true;
      const std::string folder = fs::path(doc.output).parent_path().string();
      if (made.count(folder) == 0) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (!ec) made.insert(folder);
      }
      return vshost::CheckNotAnInput(doc.output, {doc.path}, error) &&
             file.Open(doc.output, error);
    };
    if (!settings.jsonlPath.empty()) {
      vshost::DocumentRecord rec = record(doc.path);
      if (rec.error.empty() && !settings.outputDir.empty()) {
        if (openOutput()) {
          int why = 0;
          if (settings.recordTextIsOutput) {
            why = WriteAllFd(file.Fd(), rec.text);
          } else {
            vshost::FdOutput out(file.Fd());
            if (!convert(doc.path, out, error))
              rec.error = error->empty() ? "not converted" : *error;
            if (!out.Flush()) why = out.Error();
          }
          if (why != 0)
            rec.error = "cannot write " + doc.output + ": " + std::strerror(why);
          else if (rec.error.empty() && !file.Commit(error))
            rec.error = *error;
        } else {
          rec.error = *error;
        }
        if (!rec.error.empty()) rec.text.clear();
      }
      *error = rec.error;
      if (const int why = WriteAllFd(spool, vshost::JsonLine(rec))) {
        // A half record is none: the parent writes the failure's record in its place.
        *error = std::string("cannot write a spool file: ") + std::strerror(why);
        (void)::ftruncate(spool, 0);
      }
      ok = error->empty();
    } else if (openOutput()) {
      vshost::FdOutput out(settings.outputDir.empty() ? spool : file.Fd());
      ok = convert(doc.path, out, error);
      if (!out.Flush()) {
        ok = false;
        *error = std::string("cannot write ") +
                 (settings.outputDir.empty() ? std::string("a spool file") : doc.output) + ": " +
                 std::strerror(out.Error());
      }
      if (ok && !settings.outputDir.empty()) ok = file.Commit(error);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
    *error = "out of memory";
  }
  if (!ok && error->empty()) *error = "not converted";
  if (!ok && settings.maxMemoryMb > 0 && error->find("out of memory") != std::string::npos)
    *error += " (over --max-memory " + std::to_string(settings.maxMemoryMb) + " MB)";
  return ok;
}

// What every worker does first: it ends with the parent, and takes the memory limit.
void WorkerSetUp(const BatchSettings& settings) {
  std::signal(SIGPIPE, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#ifndef VSHTML_BATCH_ASAN
  if (settings.maxMemoryMb > 0) {
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(settings.maxMemoryMb) << 20;
    ::setrlimit(RLIMIT_AS, &limit);
  }
#else
  (void)settings;
#endif
}

// Sends the answer for a document; false when the parent cannot be reached.
bool SendAnswer(int socket, std::uint64_t index, bool ok, const std::string& error) {
  Answer answer{};
  answer.index = index;
  answer.ok = ok;
  const std::size_t length = std::min(error.size(), sizeof answer.message);
  std::memcpy(answer.message, error.data(), length);
  return ::send(socket, &answer, offsetof(Answer, message) + length, MSG_NOSIGNAL) >= 0;
}

// A worker: converts the documents the parent sends, one at a time, until the parent closes
// its end (or ends).
[[noreturn]] void WorkerMain(const BatchSettings& settings, const std::vector<Document>& docs,
                             int socket, const ConvertDocument& convert,
                             const RecordDocument& record) {
  WorkerSetUp(settings);
  std::uint64_t index = 0;
  int spool = -1;
  std::set<std::string> made;
  while (ReceiveJob(socket, &index, &spool)) {
    std::string error;
    const bool ok = index < docs.size() &&
                    ConvertJob(settings, docs[index], spool, convert, record, made, &error);
    if (spool >= 0) ::close(spool);
    // Under a memory limit, what a document took goes back before the next one comes.
    if (settings.maxMemoryMb > 0) ::malloc_trim(0);
    if (!SendAnswer(socket, index, ok, error)) break;
  }
  ::_exit(0);
}

std::int64_t Nanoseconds(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Whether a document's output under the folder is newer than the document: it is kept, and the
// document not converted again.
bool OutputIsNewer(const Document& doc) {
  struct stat out {};
  return !doc.output.empty() && ::stat(doc.output.c_str(), &out) == 0 &&
         Newer(out.st_mtim, doc.mtime);
}

// What the parent and the workers of a batch without an order to keep share, in one mapping
// made before the first worker is forked: the documents in the order they are taken (the
// largest first), the next one to take, what became of each, and per worker the document it
// converts and since when. The workers take the documents themselves, so that none waits for
// the parent between two (a parent that answers one worker at a time falls behind workers that
// finish small documents by the thousand a second); the parent hears only of failures and of
// workers that end, and names the document of a worker that crashed, or ends one that passed
// its time, from its slot.
class Board {
 public:
  // What became of a document. The parent looks at the outputs ahead of the workers; a worker
  // that takes a document not yet looked at looks itself.
  enum State : std::uint8_t {
    kUnlooked, kLooking, kToConvert, kUpToDate, kConverting, kConverted, kFailed
  };
  struct Slot {
    std::atomic<std::uint64_t> current;  // kIdle, the document converting + 1, or kStopped
    std::atomic<std::int64_t> since;     // when it began (steady clock, ns)
  };
  static constexpr std::uint64_t kIdle = 0;
  static constexpr std::uint64_t kStopped = ~std::uint64_t{0};  // set by the parent to end it
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
                std::atomic<std::uint8_t>::is_always_lock_free);

  Board() = default;
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;
  ~Board() {
    if (map_ != nullptr) ::munmap(map_, size_);
  }

  // False when the mapping cannot be made.
  bool Make(const std::vector<std::size_t>& order, std::size_t documents, std::size_t slots) {
    count_ = order.size();
    slotCount_ = slots;
    size_ = sizeof(Counters) + slots * sizeof(Slot) + count_ * sizeof(std::uint64_t) + documents;
    void* map = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return false;
    map_ = map;
    // A fresh mapping is zeros: every count 0, every slot idle, every document unlooked.
    char* at = static_cast<char*>(map);
    counters_ = reinterpret_cast<Counters*>(at);
    slots_ = reinterpret_cast<Slot*>(at + sizeof(Counters));
    order_ = reinterpret_cast<std::uint64_t*>(at + sizeof(Counters) + slots * sizeof(Slot));
    states_ = reinterpret_cast<std::atomic<std::uint8_t>*>(order_ + count_);
    for (std::size_t k = 0; k < count_; ++k) order_[k] = order[k];
    return true;
  }
  bool Made() const { return map_ != nullptr; }

  std::size_t Count() const { return count_; }
  std::size_t Order(std::size_t at) const { return static_cast<std::size_t>(order_[at]); }
  // The next position to take; Count() or more: none left.
  std::size_t Take() { return static_cast<std::size_t>(counters_->next.fetch_add(1)); }
  bool AllTaken() const { return counters_->next.load() >= count_; }
  // The first position not taken yet (Count() when all are).
  std::size_t Next() const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(counters_->next.load(), count_));
  }
  State StateOf(std::size_t doc) const { return static_cast<State>(states_[doc].load()); }
  void Set(std::size_t doc, State state) { states_[doc].store(state); }
  Slot& SlotAt(std::size_t k) { return slots_[k]; }
  std::size_t Slots() const { return slotCount_; }

  // The parent looks at a document's output unless a worker has taken it: kToConvert or
  // kUpToDate, or kConverting when a worker has.
  State Look(const Document& doc, std::size_t i) {
    std::uint8_t unlooked = kUnlooked;
    if (!states_[i].compare_exchange_strong(unlooked, kLooking)) return kConverting;
    const State state = OutputIsNewer(doc) ? kUpToDate : kToConvert;
    states_[i].store(state);
    return state;
  }
  // A worker that took document i: kConverting when it is to convert it; kUpToDate when it found
  // the output kept itself, kUnlooked when the parent did (and counted it).
  State Claim(const Document& doc, std::size_t i) {
    std::uint8_t state = states_[i].load();
    for (;;) {
      if (state == kUnlooked) {
        if (!states_[i].compare_exchange_weak(state, kLooking)) continue;
        const State found = OutputIsNewer(doc) ? kUpToDate : kConverting;
        states_[i].store(found);
        return found;
      }
      if (state == kLooking) {  // the parent is looking: for a moment
        ::sched_yield();
        state = states_[i].load();
        continue;
      }
      if (state != kToConvert) return kUnlooked;
      states_[i].store(kConverting);
      return kConverting;
    }
  }

  // Counts for the progress line: the documents the workers finished, their bytes, and those
  // that failed.
  void Finished(std::uint64_t bytes, bool failed) {
    counters_->done.fetch_add(1);
    counters_->bytes.fetch_add(bytes);
    if (failed) counters_->failed.fetch_add(1);
  }
  // A document taken is settled, by the worker that took it or by the parent for one whose
  // worker ended; true for the last.
  bool Settle() { return counters_->settled.fetch_add(1) + 1 == count_; }
  bool AllSettled() const { return counters_->settled.load() >= count_; }
  std::uint64_t Done() const { return counters_->done.load(); }
  std::uint64_t Bytes() const { return counters_->bytes.load(); }
  std::uint64_t Failures() const { return counters_->failed.load(); }

 private:
  struct Counters {
    std::atomic<std::uint64_t> next;
    std::atomic<std::uint64_t> done;
    std::atomic<std::uint64_t> bytes;
    std::atomic<std::uint64_t> failed;
    std::atomic<std::uint64_t> settled;
  };
  void* map_ = nullptr;
  std::size_t size_ = 0;
  std::size_t count_ = 0;
  std::size_t slotCount_ = 0;
  Counters* counters_ = nullptr;
  Slot* slots_ = nullptr;
  std::uint64_t* order_ = nullptr;
  std::atomic<std::uint8_t>* states_ = nullptr;
};

// A worker of a board: takes the documents one after another until none is left. The parent is
// told only of a failure (before the document's state says so) and of the last document settled.
[[noreturn]] void BoardWorkerMain(const BatchSettings& settings, const std::vector<Document>& docs,
                                  Board& board, std::size_t slot, int socket,
                                  const ConvertDocument& convert, const RecordDocument& record) {
  WorkerSetUp(settings);
  Board::Slot& me = board.SlotAt(slot);
  std::set<std::string> made;
  for (std::size_t at = board.Take(); at < board.Count(); at = board.Take()) {
    const std::size_t i = board.Order(at);
    me.since.store(Nanoseconds(Clock::now()));
    me.current.store(i + 1);
    bool ok = true;
    const Board::State claim = board.Claim(docs[i], i);
    if (claim == Board::kConverting) {
      std::string error;
      ok = ConvertJob(settings, docs[i], -1, convert, record, made, &error);
      if (settings.maxMemoryMb > 0) ::malloc_trim(0);
      if (!ok && !SendAnswer(socket, i, false, error)) break;
      board.Set(i, ok ? Board::kConverted : Board::kFailed);
    }
    std::uint64_t mine = i + 1;
    if (!me.current.compare_exchange_strong(mine, Board::kIdle))
      for (;;) ::pause();  // past its time: the parent ends this worker
    if (claim != Board::kUnlooked) board.Finished(docs[i].size, !ok);
    // The worker that settles the last document wakes the parent, which need not wait for the
    // workers to end.
    if (board.Settle() && !SendAnswer(socket, docs.size(), false, std::string())) break;
  }
  ::_exit(0);
}

// A field of failures.tsv: tabs and line ends would break its rows.
std::string Field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

class Batch {
 public:
  Batch(const BatchSettings& settings, const ConvertDocument& convert,
        const RecordDocument& record, int outFd)
      : s_(settings), convert_(convert), record_(record), sink_(outFd) {}

  int Run(const std::vector<std::string>& inputs) {
    if (!s_.outputDir.empty()) {
      // The folder is made, or found to be one, before any work.
      std::error_code ec;
      fs::create_directories(s_.outputDir, ec);
      if (!fs::is_directory(s_.outputDir)) {
        std::fprintf(stderr, "vshtml: cannot write under %s: %s\n", s_.outputDir.c_str(),
                     (ec ? ec : std::make_error_code(std::errc::not_a_directory)).message().c_str());
        return 1;
      }
    }
    docs_ = FindDocuments(inputs, s_.glob, s_.outputDir);
    if (!s_.outputDir.empty())
      NameOutputs(docs_, s_.outputDir, s_.trace ? ".trace" : ".txt");
    outcomes_.assign(docs_.size(), Outcome());
    ordered_ = s_.outputDir.empty() || !s_.jsonlPath.empty();
    records_ = !s_.jsonlPath.empty();
    jobs_ = s_.jobs > 0 ? s_.jobs : Cores();
    progress_ = ::isatty(STDERR_FILENO) == 1;
    window_ = ComputeWindow();
    for (const Document& d : docs_) total_ += d.size;

    if (records_ && !OpenRecords()) return 1;
    std::string error;
    if (!s_.outputPath.empty() && !vshost::CheckNotAnInput(s_.outputPath, Paths(), &error)) {
      std::fprintf(stderr, "vshtml: %s\n", error.c_str());
      return 1;
    }
    for (std::size_t i = 0; i < docs_.size(); ++i)
      if (!docs_[i].failure.empty()) Finish(i, Outcome::Failed, docs_[i].failure);
    checked_.assign(docs_.size(), records_ || s_.outputDir.empty());
    start_ = Clock::now();
    WarmUp();
    Loop();
    if (progress_) std::fputs("\r\033[K", stderr);
    const int status = writeFailed_ ? WriteFailed() : Summary();
    for (const pid_t pid : ending_)
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    return status;
  }

 private:
  // A worker has up to kQueued documents sent to it: the first is converting, the next waits
  // in the socket, so that the worker goes on without waiting for the parent.
  static constexpr std::size_t kQueued = 2;
  struct Worker {
    pid_t pid = -1;
    int socket = -1;
    std::vector<std::size_t> docs;  // sent and not answered, the one converting first
    Clock::time_point deadline = Clock::time_point::max();  // of the first
    bool timedOut = false;
    bool closing = false;  // told that no more comes: ending
    std::size_t slot = 0;  // its slot of the board
    std::uint64_t stopped = 0;  // the board's document + 1 it was ended for, past its time
    bool Busy() const { return !docs.empty(); }
  };

  bool OpenRecords() {
    if (s_.jsonlPath == "-") {
      recordsFd_ = STDOUT_FILENO;
      return true;
    }
    std::string error;
    if (!vshost::CheckNotAnInput(s_.jsonlPath, Paths(), &error) ||
        !recordsFile_.Open(s_.jsonlPath, &error)) {
      std::fprintf(stderr, "vshtml: %s\n", error.c_str());
      return false;
    }
    recordsFd_ = recordsFile_.Fd();
    return true;
  }

  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const Document& d : docs_) paths.push_back(d.path);
    return paths;
  }

  void Loop() {
    // Without an order to keep, the largest documents go first, so that none of them is left to
    // run alone at the end.
    std::vector<std::size_t> order(docs_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (!ordered_)
      std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return docs_[a].size > docs_[b].size;
      });
    if (!ordered_ && BoardLoop(order)) return;
    std::size_t at = 0;  // the next document to start is order[at]
    auto skip = [&]() {
      while (at < order.size() &&
             (outcomes_[order[at]].state != Outcome::Waiting || KeptOutput(order[at])))
        ++at;
    };
    for (;;) {
      Emit();  // first: what it writes opens the window for more
      skip();
      // Documents given back by a worker that ended go first; they are inside the window.
      while (!writeFailed_ && (!retry_.empty() || (at < order.size() &&
                                                   (!ordered_ || order[at] < emitted_ + window_)))) {
        const bool given = !retry_.empty();
        const std::size_t next = given ? retry_.back() : order[at];
        if (given) retry_.pop_back();
        Worker* idle = IdleWorker();
        bool full = false;
        noSpool_ = false;
        if (idle == nullptr) {
          // No worker can be started, and none runs that could take the document later.
          if (!AnyBusy())
            Finish(next, Outcome::Failed,
                   std::string("cannot start a worker: ") + std::strerror(errno));
          else
            full = true;
        } else if (!Start(*idle, next)) {
          // The worker went away: it is replaced, and the document waits for the next one.
          const std::size_t k = static_cast<std::size_t>(idle - workers_.data());
          ::kill(workers_[k].pid, SIGKILL);
          Reap(workers_[k]);
          workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(k));
        }
        if (given && outcomes_[next].state == Outcome::Waiting) retry_.push_back(next);
        if (full || noSpool_) break;
        skip();
      }
      // Once every document is sent, a worker that is done ends at once, while the others
      // still convert, rather than all together at the end.
      if (at >= order.size() && retry_.empty())
        for (Worker& w : workers_)
          if (!w.Busy() && !w.closing) {
            ::shutdown(w.socket, SHUT_WR);
            w.closing = true;
          }
      if (!AnyBusy()) {
        if ((at >= order.size() && retry_.empty()) || writeFailed_) break;
        continue;  // the window opens at the next Emit
      }
      // The outputs of the documents still to come are looked at while the first ones convert
      // (before the workers write theirs into the same folders), not before any worker starts.
      if (!allChecked_) {
        for (std::size_t k = at; k < order.size(); ++k) KeptOutput(order[k]);
        allChecked_ = true;
      }
      Wait();
      ShowProgress();
    }
    // The idle workers end when their end of the socket closes: all told first, so that they
    // end together.
    for (Worker& w : workers_) ::close(w.socket);
    for (Worker& w : workers_)
      while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    workers_.clear();
    Emit();
  }

  // Whether a document waiting is up to date: its output under the folder is newer than it (it is
  // then finished as such). Looked at once, just before the document would be sent.
  bool KeptOutput(std::size_t i) {
    if (checked_[i]) return false;
    checked_[i] = true;
    struct stat out {};
    if (outcomes_[i].state != Outcome::Waiting ||
        ::stat(docs_[i].output.c_str(), &out) != 0 || !Newer(out.st_mtim, docs_[i].mtime))
      return false;
    Finish(i, Outcome::UpToDate, "");
    return true;
  }

  // A small document converted once before the workers are forked, so that what the first
  // conversion of a process sets up (tables made on first use, character-set converters) is
  // set up once for all of them.
  static void WarmUp() {
    static const char kDocument[] = "<title>t</title><p>caf&eacute; \xC3\xA9 <a href=x>x</a></p>";
    BlockFile* file = vshost::OpenMemoryBlock(kDocument, sizeof kDocument - 1);
    if (file == nullptr) return;
    try {
      vshost::StringOutput out;
      vshost::TextWriter writer(out, vshost::TextOptions{});
      vshost::Convert(file, vshost::ConvertOptions{}, writer);
      writer.Finish();
    } catch (const std::bad_alloc&) {
    }
    vshost::CloseBlock(file);
  }

  // How far past the first document not yet written the workers may go when the order is kept:
  // each document finished meanwhile holds a spool file open, so the window is kept well
  // within the descriptors the process may have, and wide enough that a long document does
  // not leave the workers idle for long.
  std::size_t ComputeWindow() const {
    struct rlimit files {};
    std::size_t most = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
      most = static_cast<std::size_t>(files.rlim_cur);
    const std::size_t jobs = static_cast<std::size_t>(jobs_);
    const std::size_t room = most > 2 * jobs + 64 ? (most - 2 * jobs - 64) / 2 : 0;
    return std::max<std::size_t>(4 * jobs + 16, std::min<std::size_t>(room, 4096));
  }

  bool AnyBusy() const {
    for (const Worker& w : workers_)
      if (w.Busy()) return true;
    return false;
  }

  // A worker to send a document to: an idle one, else a new one while there are fewer than the
  // jobs, else one with room in its queue; null when all are full (or none can be started).
  Worker* IdleWorker() {
    std::size_t open = 0;  // the workers that take documents
    for (Worker& w : workers_) {
      if (w.closing) continue;
      if (!w.Busy()) return &w;
      ++open;
    }
    if (open >= static_cast<std::size_t>(jobs_)) {
      for (Worker& w : workers_)
        if (!w.closing && w.docs.size() < kQueued && !w.timedOut) return &w;
      return nullptr;
    }
    if (!Spawn(0)) return nullptr;
    mostWorkers_ = std::max(mostWorkers_, open + 1);
    return &workers_.back();
  }

  // Forks a worker (on the board's slot, with a board); false with errno set when it cannot.
  bool Spawn(std::size_t slot) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Of the parent's descriptors the worker keeps only its standard streams: the spools of
      // other documents, held open here, would stay open (their space taken) while it runs.
      ::close(pair[0]);
      for (const Worker& other : workers_) ::close(other.socket);
      for (const Outcome& o : outcomes_)
        if (o.spool >= 0) ::close(o.spool);
      if (recordsFd_ > STDERR_FILENO) ::close(recordsFd_);
      if (board_.Made()) BoardWorkerMain(s_, docs_, board_, slot, pair[1], convert_, record_);
      WorkerMain(s_, docs_, pair[1], convert_, record_);
    }
    const int why = errno;
    ::close(pair[1]);
    if (pid < 0) {
      ::close(pair[0]);
      errno = why;
      return false;
    }
    Worker w;
    w.pid = pid;
    w.socket = pair[0];
    w.slot = slot;
    workers_.push_back(w);
    return true;
  }

  // ---- a batch on a board (see Board) ----

  // False when the board cannot be made: the documents are then sent one by one.
  bool BoardLoop(const std::vector<std::size_t>& sorted) {
    std::vector<std::size_t> order;
    for (const std::size_t i : sorted)
      if (outcomes_[i].state == Outcome::Waiting) order.push_back(i);
    if (order.empty()) return true;
    const std::size_t slots = std::min<std::size_t>(static_cast<std::size_t>(jobs_), order.size());
    if (!board_.Make(order, docs_.size(), slots)) return false;
    // The outputs are looked at in the order the documents are taken, a worker forked for each
    // of the first to convert; the rest are looked at, a run at a time, while those convert
    // (and mostly before the workers write theirs into the same folders).
    std::string forkError;
    std::size_t looked = 0;  // the positions looked at, or taken by the workers
    auto look = [&](std::size_t most) {
      looked = std::max(looked, board_.Next());
      for (const std::size_t end = std::min(order.size(), looked + most); looked < end;) {
        const std::size_t i = order[looked++];
        const Board::State state = board_.Look(docs_[i], i);
        if (state == Board::kUpToDate) Finish(i, Outcome::UpToDate, "");
        if (state == Board::kToConvert && workers_.size() < slots && forkError.empty())
          forkError = SpawnOnBoard();
      }
    };
    while (looked < order.size() && workers_.size() < slots && forkError.empty()) look(1);
    while (!workers_.empty() && !board_.AllSettled()) {
      look(256);
      WaitOnBoard(looked >= order.size());
      ShowProgress();
      // A worker that ended while documents are left is replaced.
      if (forkError.empty()) forkError = lostError_;
      while (forkError.empty() && workers_.size() < slots && !board_.AllTaken())
        forkError = SpawnOnBoard();
    }
    // Without workers (none could be started), the documents whose outputs are kept are still
    // told apart from those that fail.
    if (workers_.empty()) look(order.size());
    // The workers left end by themselves, nothing being left: what they told is read, and they
    // are waited for once the summary is out.
    for (Worker& w : workers_) {
      for (;;) {
        Answer answer{};
        const ssize_t n = ::recv(w.socket, &answer, sizeof answer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < static_cast<ssize_t>(offsetof(Answer, message))) break;
        TakeAnswer(answer, n);
      }
      ::close(w.socket);
      ending_.push_back(w.pid);
    }
    workers_.clear();
    // What the workers made of the documents; those none could take fail.
    for (std::size_t at = 0; at < board_.Count(); ++at) {
      const std::size_t i = board_.Order(at);
      if (outcomes_[i].state != Outcome::Waiting) continue;
      const Board::State state = board_.StateOf(i);
      if (state == Board::kConverted)
        Finish(i, Outcome::Converted, "");
      else if (state == Board::kUpToDate)
        Finish(i, Outcome::UpToDate, "");
      else if (state == Board::kFailed)
        Finish(i, Outcome::Failed,
               outcomes_[i].error.empty() ? std::string("not converted") : outcomes_[i].error);
      else
        Finish(i, Outcome::Failed, forkError.empty() ? std::string("not converted") : forkError);
    }
    return true;
  }

  // Forks a worker on a free slot of the board; empty, else why it could not be.
  std::string SpawnOnBoard() {
    std::size_t slot = 0;
    while (std::any_of(workers_.begin(), workers_.end(),
                       [slot](const Worker& w) { return w.slot == slot; }))
      ++slot;
    board_.SlotAt(slot).current.store(Board::kIdle);
    if (!Spawn(slot)) return std::string("cannot start a worker: ") + std::strerror(errno);
    mostWorkers_ = std::max(mostWorkers_, workers_.size());
    return std::string();
  }

  // Waits until a worker tells of a failure or ends, or one passes its deadline (or, on a
  // terminal, for the next progress line), and deals with what happened; only looks without
  // block.
  void WaitOnBoard(bool block) {
    Clock::time_point until = Clock::time_point::max();
    if (s_.timeoutSeconds > 0) {
      const Clock::time_point now = Clock::now();
      const auto limit = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(s_.timeoutSeconds));
      // A document that begins after this look passes its time no sooner than this.
      until = now + limit;
      for (Worker& w : workers_) {
        Board::Slot& slot = board_.SlotAt(w.slot);
        const std::uint64_t current = slot.current.load();
        if (current == Board::kIdle || current == Board::kStopped) continue;
        const Clock::time_point deadline =
            Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                std::chrono::nanoseconds(slot.since.load()))) + limit;
        if (deadline > now) {
          until = std::min(until, deadline);
          continue;
        }
        // Ended only if it still converts that document: one it has finished meanwhile is not
        // taken for the next.
        std::uint64_t expected = current;
        if (slot.current.compare_exchange_strong(expected, Board::kStopped)) {
          ::kill(w.pid, SIGKILL);
          w.timedOut = true;
          w.stopped = current;
        }
      }
    }
    const std::vector<pollfd> fds = PollWorkers(until, block);
    std::vector<std::size_t> ended;
    for (std::size_t k = 0; k < workers_.size(); ++k) {
      if (fds[k].revents == 0) continue;
      Answer answer{};
      const ssize_t n = ::recv(workers_[k].socket, &answer, sizeof answer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < static_cast<ssize_t>(offsetof(Answer, message))) {
        ended.push_back(k);
        continue;
      }
      TakeAnswer(answer, n);
    }
    for (std::size_t k = ended.size(); k-- > 0;) {
      ReapOnBoard(workers_[ended[k]]);
      workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(ended[k]));
    }
  }

  // A worker's word on a board: a failure (its state on the board follows), or that every
  // document is settled.
  void TakeAnswer(const Answer& answer, ssize_t n) {
    if (answer.index < docs_.size())
      outcomes_[answer.index].error.assign(
          answer.message, static_cast<std::size_t>(n) - offsetof(Answer, message));
  }

  // A worker of the board that ended: the document its slot names (the one it was ended for,
  // past its time) fails, unless it had finished it.
  void ReapOnBoard(Worker& w) {
    ::close(w.socket);
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    Board::Slot& slot = board_.SlotAt(w.slot);
    const std::uint64_t current = w.timedOut ? w.stopped : slot.current.load();
    slot.current.store(Board::kIdle);
    if (current == Board::kIdle || current == Board::kStopped) {
      // Workers that end otherwise than when none is left, between documents, are not replaced
      // for ever.
      if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && ++lostWorkers_ > 2 * board_.Slots())
        lostError_ = "workers end before converting anything (" + EndedMessage(w, status) + ")";
      return;
    }
    const std::size_t doc = static_cast<std::size_t>(current - 1);
    const Board::State state = board_.StateOf(doc);
    if (outcomes_[doc].state != Outcome::Waiting ||
        (!w.timedOut && (state == Board::kConverted || state == Board::kFailed ||
                         state == Board::kUpToDate)))
      return;
    Finish(doc, Outcome::Failed, EndedMessage(w, status));
    board_.Settle();
  }

  // Sends document i to an idle worker; false when the worker cannot be reached (the document
  // then still waits).
  bool Start(Worker& w, std::size_t i) {
    int spool = -1;
    if (ordered_) {
      spool = vshost::UnlinkedTemporaryFile();
      if (spool < 0 && (errno == EMFILE || errno == ENFILE) && AnyBusy()) {
        // No descriptor left while documents still hold theirs: this one waits until the
        // spools of those written in order are let go.
        noSpool_ = true;
        return true;
      }
      if (spool < 0) {
        Finish(i, Outcome::Failed,
               std::string("cannot make a temporary file: ") + std::strerror(errno));
        return true;
      }
    }
    if (!SendJob(w.socket, i, spool)) {
      if (spool >= 0) ::close(spool);
      return false;
    }
    outcomes_[i].spool = spool;
    outcomes_[i].state = Outcome::Running;
    w.docs.push_back(i);
    if (w.docs.size() == 1) Begun(w);
    return true;
  }

  // The first document of a worker's queue has begun: its deadline runs from now.
  void Begun(Worker& w) {
    w.timedOut = false;
    w.deadline = Clock::time_point::max();
    if (s_.timeoutSeconds > 0)
      w.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(s_.timeoutSeconds));
  }

  // Waits until a worker's socket has something, until `until` or the next progress line (not
  // at all without block); the sockets as polled, none ready when nothing came.
  std::vector<pollfd> PollWorkers(Clock::time_point until, bool block) {
    const Clock::time_point now = Clock::now();
    if (progress_) until = std::min(until, now + std::chrono::milliseconds(200));
    int timeout = -1;
    if (!block)
      timeout = 0;
    else if (until != Clock::time_point::max())
      timeout = static_cast<int>(
          std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                     until - now).count() + 1));
    std::vector<pollfd> fds;
    for (const Worker& w : workers_) fds.push_back({w.socket, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeout) <= 0)
      for (pollfd& p : fds) p.revents = 0;
    return fds;
  }

  // Waits until a worker answers, ends or passes its deadline (or, on a terminal, for the next
  // progress line), and deals with what happened.
  void Wait() {
    Clock::time_point until = Clock::time_point::max();
    for (const Worker& w : workers_)
      if (w.Busy() && !w.timedOut) until = std::min(until, w.deadline);
    const std::vector<pollfd> fds = PollWorkers(until, true);
    std::vector<std::size_t> ended;
    for (std::size_t k = 0; k < workers_.size(); ++k) {
      if (fds[k].revents == 0) continue;
      Worker& w = workers_[k];
      Answer answer{};
      const ssize_t n = ::recv(w.socket, &answer, sizeof answer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < static_cast<ssize_t>(offsetof(Answer, message)) || !w.Busy() ||
          answer.index != w.docs.front()) {
        ended.push_back(k);  // gone, or out of step: ended either way
        continue;
      }
      const std::size_t doc = w.docs.front();
      w.docs.erase(w.docs.begin());
      outcomes_[doc].spoolOk = true;
      if (answer.ok != 0)
        Finish(doc, Outcome::Converted, "");
      else
        Finish(doc, Outcome::Failed,
               std::string(answer.message,
                           static_cast<std::size_t>(n) - offsetof(Answer, message)));
      if (w.Busy()) Begun(w);
    }
    const Clock::time_point after = Clock::now();
    for (Worker& w : workers_) {
      if (w.Busy() && !w.timedOut && after >= w.deadline) {
        ::kill(w.pid, SIGKILL);
        w.timedOut = true;
      }
    }
    for (std::size_t k = ended.size(); k-- > 0;) {
      Reap(workers_[ended[k]]);
      workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(ended[k]));
    }
  }

  // A worker that ended: the document it was converting fails; those waiting behind it are
  // given back, to be sent again.
  void Reap(Worker& w) {
    ::close(w.socket);
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!w.Busy()) return;
    for (std::size_t k = w.docs.size(); k-- > 1;) {
      Outcome& o = outcomes_[w.docs[k]];
      if (o.spool >= 0) ::close(o.spool);
      o.spool = -1;
      o.state = Outcome::Waiting;
      retry_.push_back(w.docs[k]);
    }
    const std::size_t doc = w.docs.front();
    w.docs.clear();
    Finish(doc, Outcome::Failed, EndedMessage(w, status));
  }

  // Why the document of a worker that ended failed.
  std::string EndedMessage(const Worker& w, int status) const {
    if (w.timedOut) {
      char text[64];
      std::snprintf(text, sizeof text, "timed out after %g s (--timeout)", s_.timeoutSeconds);
      return text;
    }
    if (WIFSIGNALED(status)) {
      const int sig = WTERMSIG(status);
      const char* name = ::strsignal(sig);
      // Under a memory limit a stack that cannot grow ends the worker with SIGSEGV.
      const bool limited = s_.maxMemoryMb > 0 && (sig == SIGSEGV || sig == SIGBUS);
      return "the worker crashed (signal " + std::to_string(sig) + ": " +
             (name != nullptr ? name : "unknown") + ")" +
             (limited ? " under --max-memory " + std::to_string(s_.maxMemoryMb) + " MB"
                      : std::string());
    }
    return "the worker ended (status " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
  }

  void Finish(std::size_t i, Outcome::State state, const std::string& error) {
    outcomes_[i].state = state;
    outcomes_[i].error = error;
    if (state != Outcome::Running && state != Outcome::Waiting) {
      ++done_;
      doneBytes_ += docs_[i].size;
      if (state == Outcome::Failed) ++failed_;
    }
  }

  // Writes, in input order, what the finished documents have to come out.
  void Emit() {
    while (emitted_ < docs_.size()) {
      Outcome& o = outcomes_[emitted_];
      if (o.state == Outcome::Waiting || o.state == Outcome::Running) break;
      if (!writeFailed_) {
        if (records_) {
          if (o.state == Outcome::Converted ||
              (o.spoolOk && o.spool >= 0 && SpoolSize(o.spool) > 0))
            CopySpool(o.spool, Records());
          else if (o.state == Outcome::Failed)
            WriteRecords(FailedRecord(emitted_));
        } else if (s_.outputDir.empty()) {
          // Several texts, one after another: each after a line with its name, as without a
          // batch.
          if (!s_.trace && docs_.size() > 1) {
            const Document& d = docs_[emitted_];
            sink_.Write(std::string(emitted_ > 0 ? "\n" : "") + "==> " +
                        (d.path == "-" ? std::string("standard input") : d.path) + " <==\n");
          }
          if (o.state == Outcome::Converted) CopySpool(o.spool, sink_);
          if (sink_.Failed()) WriteFailedNow(sink_.Error());
        }
      }
      if (o.spool >= 0) ::close(o.spool);
      o.spool = -1;
      ++emitted_;
    }
  }

  std::string FailedRecord(std::size_t i) const {
    vshost::DocumentRecord rec;
    rec.path = docs_[i].path;
    rec.error = outcomes_[i].error;
    return vshost::JsonLine(rec);
  }

  static std::uint64_t SpoolSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  }

  void CopySpool(int spool, vshost::FdOutput& out) {
    if (spool < 0) return;
    char buffer[65536];
    off_t at = 0;
    for (;;) {
      const ssize_t n = ::pread(spool, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.Write(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    if (out.Failed()) WriteFailedNow(out.Error());
  }

  void WriteRecords(const std::string& line) {
    Records().Write(line);
    if (Records().Failed()) WriteFailedNow(Records().Error());
  }

  vshost::FdOutput& Records() {
    if (!recordsOut_) recordsOut_ = std::make_unique<vshost::FdOutput>(recordsFd_);
    return *recordsOut_;
  }

  void WriteFailedNow(int error) {
    if (writeFailed_) return;
    writeFailed_ = true;
    writeError_ = error;
    for (const Worker& w : workers_)
      if (w.Busy()) ::kill(w.pid, SIGKILL);
  }

  int WriteFailed() {
    if (writeError_ == EPIPE) {
      std::signal(SIGPIPE, SIG_DFL);
      std::raise(SIGPIPE);
    }
    std::fprintf(stderr, "vshtml: cannot write %s: %s\n",
                 records_ ? (s_.jsonlPath == "-" ? "standard output" : s_.jsonlPath.c_str())
                          : "the output",
                 std::strerror(writeError_));
    return 1;
  }

  // The progress line, at most five times a second.
  void ShowProgress() {
    if (!progress_) return;
    const Clock::time_point now = Clock::now();
    if (now - shown_ < std::chrono::milliseconds(200)) return;
    shown_ = now;
    // With a board, what the workers finished is counted there.
    const std::size_t done = done_ + (board_.Made() ? board_.Done() : 0);
    const std::uint64_t doneBytes = doneBytes_ + (board_.Made() ? board_.Bytes() : 0);
    const std::size_t failed = failed_ + (board_.Made() ? board_.Failures() : 0);
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(doneBytes) / 1e6 / seconds : 0;
    char left[32] = "?";
    if (rate > 0) {
      const double rest = static_cast<double>(total_ - std::min(total_, doneBytes)) / 1e6 / rate;
      std::snprintf(left, sizeof left, "%d:%02d", static_cast<int>(rest) / 60,
                    static_cast<int>(rest) % 60);
    }
    std::fprintf(stderr, "\r\033[K%zu/%zu documents, %s, %.1f MB/s, %s left, %zu failed", done,
                 docs_.size(), Megabytes(doneBytes).c_str(), rate, left, failed);
    std::fflush(stderr);
  }

  int Summary() {
    // Flush and keep the records whatever became of the documents: failures are records too.
    if (records_) {
      Records().Flush();
      if (Records().Failed()) {
        writeError_ = Records().Error();
        return WriteFailed();
      }
      std::string error;
      if (recordsFd_ != STDOUT_FILENO && !recordsFile_.Commit(&error)) {
        std::fprintf(stderr, "vshtml: %s\n", error.c_str());
        return 1;
      }
    }
    if (!sink_.Flush()) {
      writeError_ = sink_.Error();
      records_ = false;
      return WriteFailed();
    }
    std::size_t converted = 0, upToDate = 0;
    std::string table = "path\terror\n";
    for (std::size_t i = 0; i < docs_.size(); ++i) {
      const Outcome& o = outcomes_[i];
      if (o.state == Outcome::Converted) ++converted;
      if (o.state == Outcome::UpToDate) ++upToDate;
      if (o.state != Outcome::Failed) continue;
      // Messages that name the document already are not given its name again.
      if (o.error.find(docs_[i].path) != std::string::npos)
        std::fprintf(stderr, "vshtml: %s\n", o.error.c_str());
      else
        std::fprintf(stderr, "vshtml: %s: %s\n", docs_[i].path.c_str(), o.error.c_str());
      table += Field(docs_[i].path) + "\t" + Field(o.error) + "\n";
    }
    bool tableOk = true;
    std::string tablePath;
    if (!s_.outputDir.empty()) {
      tablePath = s_.outputDir + "/failures.tsv";
      std::error_code ec;
      fs::create_directories(s_.outputDir, ec);
      vshost::SafeOutput file;
      std::string error;
      tableOk = file.Open(tablePath, &error);
      if (tableOk) {
        if (const int why = WriteAllFd(file.Fd(), table)) {
          error = "cannot write " + tablePath + ": " + std::strerror(why);
          tableOk = false;
        } else {
          tableOk = file.Commit(&error);
        }
      }
      if (!tableOk) std::fprintf(stderr, "vshtml: %s\n", error.c_str());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    std::fprintf(stderr,
                 "vshtml: %zu documents (%s) in %.1f s on %d workers: %zu converted, %zu up to "
                 "date, %zu failed%s\n",
                 docs_.size(), Megabytes(total_).c_str(), seconds,
                 static_cast<int>(mostWorkers_), converted, upToDate,
                 failed_, failed_ > 0 && !tablePath.empty() ? (" (" + tablePath + ")").c_str() : "");
    return failed_ == 0 && tableOk ? 0 : 1;
  }

  const BatchSettings& s_;
  const ConvertDocument& convert_;
  const RecordDocument& record_;
  vshost::FdOutput sink_;
  std::vector<Document> docs_;
  std::vector<Outcome> outcomes_;
  std::vector<Worker> workers_;
  std::vector<std::size_t> retry_;  // documents given back by a worker that ended
  std::vector<bool> checked_;       // the document's output has been looked at (see KeptOutput)
  Board board_;                     // without an order to keep
  std::size_t lostWorkers_ = 0;     // board workers that ended between documents, not normally
  std::string lostError_;           // set: they are not replaced any more
  std::vector<pid_t> ending_;       // workers of the board with nothing left, ending
  bool allChecked_ = false;
  bool ordered_ = false;
  bool noSpool_ = false;  // a document waits for a descriptor for its spool
  bool records_ = false;
  bool progress_ = false;
  int jobs_ = 1;
  std::size_t mostWorkers_ = 0;  // the most workers that ran at once
  std::size_t window_ = 0;       // see ComputeWindow
  std::size_t emitted_ = 0;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  std::uint64_t total_ = 0;
  std::uint64_t doneBytes_ = 0;
  Clock::time_point start_;
  Clock::time_point shown_;  // when the progress line was last written
  vshost::SafeOutput recordsFile_;
  int recordsFd_ = -1;
  std::unique_ptr<vshost::FdOutput> recordsOut_;
  bool writeFailed_ = false;
  int writeError_ = 0;
};

}  // namespace

int RunBatch(const BatchSettings& settings, const std::vector<std::string>& inputs,
             const ConvertDocument& convert, const RecordDocument& record, int outFd) {
  Batch batch(settings, convert, record, outFd);
  return batch.Run(inputs);
}

}  // namespace vshtml
