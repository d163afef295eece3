// SPDX-License-Identifier: MIT
// The filter's speed over files, side by side with libxml2's HTML SAX parser.
//
//   file_bench [options] GROUP...
//
// A GROUP is a file, a folder (every *.html, *.htm and *.xhtml file below it) or @LIST (a file
// naming one document a line); each group is reported on its own line. Every document is read
// into memory first. In every round the group is converted, one engine after another, with
//
//   null    the filter with no output routine installed (its own no-op for every call),
//   count   the filter with a host that counts every call (and answers like the trace host),
//   libxml2 libxml2's HTML SAX parser with empty callbacks, on the same bytes in memory,
//
// and the figures are the medians over the rounds: MB/s (10^6 bytes a second) of each engine
// and the ratio null / libxml2 taken within each round. With --instructions, each engine also
// converts the group once under an instruction counter (perf_event_open when the machine allows
// it, else callgrind through valgrind) and instructions per byte are reported. The peak heap of
// one null-host conversion of the group's largest document is always reported.
//
// options: --rounds N (default 7), --time S (seconds per engine and round, default 0.25),
//          --instructions, --no-libxml2, --quiet (only the table)
#include <fcntl.h>
#include <linux/perf_event.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "blockfile.h"
#include "vw_entry.h"

#if defined(VSHTML_HAVE_LIBXML2)
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#endif

// ---- heap accounting: the program's own malloc family, counting while a measurement runs ----
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {
bool g_countHeap = false;
long long g_heapNow = 0;
long long g_heapPeak = 0;

inline void HeapAdd(void* p) {
  if (!g_countHeap || p == nullptr) return;
  g_heapNow += static_cast<long long>(malloc_usable_size(p));
  if (g_heapNow > g_heapPeak) g_heapPeak = g_heapNow;
}
inline void HeapRemove(void* p) {
  if (g_countHeap && p != nullptr) g_heapNow -= static_cast<long long>(malloc_usable_size(p));
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
  void* p = __libc_malloc(n);
  HeapAdd(p);
  return p;
}
void* calloc(std::size_t n, std::size_t size) {
  void* p = __libc_calloc(n, size);
  HeapAdd(p);
  return p;
}
void* realloc(void* old, std::size_t n) {
  HeapRemove(old);
  void* p = __libc_realloc(old, n);
  HeapAdd(p != nullptr ? p : (n == 0 ? nullptr : old));
  return p;
}
void free(void* p) {
  HeapRemove(p);
  __libc_free(p);
}
}

namespace {

using Clock = std::chrono::steady_clock;

struct Document {
  std::string path;
  std::string bytes;
  std::uint16_t format = FI_HTML;
};

struct Group {
  std::string name;
  std::vector<Document> docs;
  std::uint64_t bytes = 0;
};

// ---- a block file over bytes in memory, without a copy ----
struct MemoryBlock {
  BlockFile ops;  // first, so that the handle is the record
  const char* data;
  std::uint32_t size;
  std::uint32_t pos;
};

int MemClose(BlockFile*) { return 0; }
int MemRead(BlockFile* f, void* dest, VS_U16 count, VS_U32* got) {
  auto* m = reinterpret_cast<MemoryBlock*>(f);
  std::uint32_t n = m->pos < m->size ? std::min<std::uint32_t>(count, m->size - m->pos) : 0;
  std::memcpy(dest, m->data + m->pos, n);
  m->pos += n;
  *got = n;
  return 0;
}
int MemSeek(BlockFile* f, VS_U16 origin, VS_I32 offset) {
  auto* m = reinterpret_cast<MemoryBlock*>(f);
  long long base = origin == BLOCK_SEEK_END ? m->size : 0;
  long long to = base + offset;
  if (to < 0) return -1;
  m->pos = static_cast<std::uint32_t>(to);
  return 0;
}
int MemTell(BlockFile* f, VS_U32* at) {
  *at = reinterpret_cast<MemoryBlock*>(f)->pos;
  return 0;
}

// ---- the counting host ----
struct CallCounts {
  std::uint64_t calls = 0;
  std::uint32_t strings = 0;
  std::uint32_t tagDefs = 0;
};
CallCounts g_counts;  // the user values carry no pointer, so the host keeps its counts here

// A routine of the registry that counts its call and answers 0, of the routine's own type.
template <typename Fn>
struct Counted;
template <typename... A>
struct Counted<VS_U16 (*)(A...)> {
  static VS_U16 Call(A...) {
    ++g_counts.calls;
    return 0;
  }
};
VS_U16 CountedStoreString(const VS_U16*, VS_U32, VS_U32, VS_U32* reference, VS_U32, VS_U32) {
  ++g_counts.calls;
  *reference = ++g_counts.strings;
  return 0;
}
VS_U16 CountedBeginTagDef(VS_U32* word, VS_U32, VS_U32) {
  ++g_counts.calls;
  *word = ++g_counts.tagDefs;
  return 0;
}

VS_U16 Ignored(VS_U32, VS_U32, VS_U32) { return 0; }

template <typename Fn>
void Install(VS_U16 id, Fn fn, HtmlProc* proc) {
  VwSetSoRtn(id, reinterpret_cast<SORoutine>(fn), proc);
}

// Every routine of the registry, the two that answer through a pointer with answers of their own.
void InstallCountingHost(HtmlProc* proc) {
#define INSTALL_COUNTED(ID, Name, member, id, shown, params) \
  Install(SO_##ID, &Counted<SO##Name##Fn>::Call, proc);
  SO_ROUTINES(INSTALL_COUNTED)
#undef INSTALL_COUNTED
  Install(SO_STORESTRING, &CountedStoreString, proc);
  Install(SO_BEGINTAGDEF, &CountedBeginTagDef, proc);
}

// One document through the filter's entry points in the host's order; one read converts it all,
// since nothing asks the filter to stop.
bool ConvertOnce(const Document& doc, bool counting) {
  MemoryBlock block{{&MemClose, &MemRead, nullptr, &MemSeek, &MemTell, nullptr, nullptr},
                    doc.bytes.data(),
                    static_cast<std::uint32_t>(doc.bytes.size()),
                    0};
  HtmlProc* proc = VwAllocProc();
  if (proc == nullptr) return false;
  CharStream* stream = nullptr;
  VwLocalUp(&block.ops, &stream, proc);
  bool ok = stream != nullptr;
  if (ok) {
    // The null host installs one routine that does nothing (an open without any fails).
    if (counting) {
      InstallCountingHost(proc);
    } else {
      Install(SO_ENDOFSTREAM, &Ignored, proc);
    }
    VwSetUser(0, 0, proc);
    VwFilterInfo info;
    std::memset(&info, 0, sizeof info);
    ok = VwStreamOpen(stream, doc.format, 0, &info, proc) == 0;
    if (ok) {
      VwStreamSection(stream, proc);
      VwStreamRead(stream, proc);
    }
    VwStreamClose(stream, proc);
    BlockFile* back = nullptr;
    VwLocalDown(stream, &back, proc);
  }
  VwFreeProc(proc);
  return ok;
}

#if defined(VSHTML_HAVE_LIBXML2)
void SaxStartElement(void*, const xmlChar*, const xmlChar**) {}
void SaxEndElement(void*, const xmlChar*) {}
void SaxCharacters(void*, const xmlChar*, int) {}
void SaxComment(void*, const xmlChar*) {}
void SaxProcessingInstruction(void*, const xmlChar*, const xmlChar*) {}
void SaxMessage(void*, const char*, ...) {}

void ParseWithLibxml2(const Document& doc) {
  htmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.startElement = &SaxStartElement;
  sax.endElement = &SaxEndElement;
  sax.characters = &SaxCharacters;
  sax.ignorableWhitespace = &SaxCharacters;
  sax.cdataBlock = &SaxCharacters;
  sax.comment = &SaxComment;
  sax.processingInstruction = &SaxProcessingInstruction;
  sax.warning = &SaxMessage;
  sax.error = &SaxMessage;
  htmlParserCtxtPtr ctxt =
      htmlCreateMemoryParserCtxt(doc.bytes.data(), static_cast<int>(doc.bytes.size()));
  if (ctxt == nullptr) return;
  std::memcpy(ctxt->sax, &sax, sizeof sax);
  ctxt->userData = nullptr;
  htmlCtxtUseOptions(ctxt, HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  htmlParseDocument(ctxt);
  if (ctxt->myDoc != nullptr) xmlFreeDoc(ctxt->myDoc);
  htmlFreeParserCtxt(ctxt);
}
#endif

enum Engine { kNull, kCount, kLibxml2, kEngines };
const char* const kEngineNames[kEngines] = {"null", "count", "libxml2"};

// One pass over the group; extern "C" and never inlined, so that callgrind can collect exactly
// these.
extern "C" __attribute__((noinline)) void vshtml_bench_pass_null(const Group* g) {
  for (const Document& d : g->docs) ConvertOnce(d, false);
}
extern "C" __attribute__((noinline)) void vshtml_bench_pass_count(const Group* g) {
  for (const Document& d : g->docs) ConvertOnce(d, true);
}
extern "C" __attribute__((noinline)) void vshtml_bench_pass_libxml2(const Group* g) {
#if defined(VSHTML_HAVE_LIBXML2)
  for (const Document& d : g->docs) ParseWithLibxml2(d);
#else
  (void)g;
#endif
}

void Pass(Engine e, const Group& g) {
  switch (e) {
    case kNull:
      vshtml_bench_pass_null(&g);
      break;
    case kCount:
      vshtml_bench_pass_count(&g);
      break;
    default:
      vshtml_bench_pass_libxml2(&g);
      break;
  }
}

// ---- reading the groups ----
bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

bool IsHtmlName(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  return ext == ".html" || ext == ".htm" || ext == ".xhtml";
}

bool LoadGroup(const std::string& source, Group* g) {
  std::vector<std::string> paths;
  g->name = source;
  if (!source.empty() && source[0] == '@') {
    std::ifstream list(source.substr(1));
    if (!list) return false;
    for (std::string line; std::getline(list, line);)
      if (!line.empty()) paths.push_back(line);
  } else if (std::filesystem::is_directory(source)) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(source))
      if (e.is_regular_file() && IsHtmlName(e.path())) paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
  } else {
    paths.push_back(source);
  }
  for (const std::string& p : paths) {
    Document d;
    d.path = p;
    if (!ReadFile(p, &d.bytes)) {
      std::fprintf(stderr, "file_bench: cannot read %s\n", p.c_str());
      return false;
    }
    if (d.bytes.empty() || d.bytes.size() >= 0xFFFFFFFFull) continue;
    auto b0 = static_cast<unsigned char>(d.bytes[0]);
    auto b1 = d.bytes.size() > 1 ? static_cast<unsigned char>(d.bytes[1]) : 0;
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) d.format = FI_HTML_UTF16;
    g->bytes += d.bytes.size();
    g->docs.push_back(std::move(d));
  }
  return !g->docs.empty();
}

// ---- instruction counts ----
// Instructions of one pass counted by the processor, or -1 when the machine does not allow it.
long long PerfInstructions(Engine e, const Group& g) {
  perf_event_attr attr;
  std::memset(&attr, 0, sizeof attr);
  attr.size = sizeof attr;
  attr.type = PERF_TYPE_HARDWARE;
  attr.config = PERF_COUNT_HW_INSTRUCTIONS;
  attr.disabled = 1;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  int fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  if (fd < 0) return -1;
  ioctl(fd, PERF_EVENT_IOC_RESET, 0);
  ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
  Pass(e, g);
  ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
  long long count = -1;
  if (read(fd, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) count = -1;
  close(fd);
  return count;
}

// The same through callgrind: the program runs itself once under valgrind, collecting only
// inside the pass function. -1 when valgrind is not there.
long long CallgrindInstructions(Engine e, const std::string& self, const std::string& source) {
  char out[] = "/tmp/file_bench_cgXXXXXX";
  int fd = mkstemp(out);
  if (fd < 0) return -1;
  close(fd);
  // The arguments go to valgrind as they are, never through a shell.
  const std::string toggle = std::string("--toggle-collect=vshtml_bench_pass_") + kEngineNames[e];
  const std::string output = std::string("--callgrind-out-file=") + out;
  const char* argv[] = {"valgrind", "--tool=callgrind", "--collect-atstart=no", toggle.c_str(),
                        output.c_str(), self.c_str(), "--once", kEngineNames[e], source.c_str(),
                        nullptr};
  long long count = -1;
  bool ran = false;
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  if (child > 0) {
    int status = 0;
    ran = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (ran) {
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
        count = std::atoll(line.c_str() + line.find(':') + 1);
        break;
      }
    }
  }
  std::remove(out);
  return count;
}

// ---- the run ----
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Options {
  int rounds = 7;
  double time = 0.25;
  bool instructions = false;
  bool libxml2 = true;
  bool quiet = false;
  std::string self;
  std::vector<std::string> groups;
};

int Usage() {
  std::fprintf(stderr,
               "usage: file_bench [--rounds N] [--time S] [--instructions] [--no-libxml2] "
               "[--quiet] GROUP...\n  GROUP: a file, a folder or @LIST\n");
  return 2;
}

int RunOnce(const std::string& engine, const std::string& source) {
  Group g;
  if (!LoadGroup(source, &g)) return 1;
  for (int e = 0; e < kEngines; ++e)
    if (engine == kEngineNames[e]) Pass(static_cast<Engine>(e), g);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.self = argv[0];
#if !defined(VSHTML_HAVE_LIBXML2)
  o.libxml2 = false;
#endif
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--once" && i + 2 < argc) return RunOnce(argv[i + 1], argv[i + 2]);
    if (a == "--rounds" && i + 1 < argc) {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--time" && i + 1 < argc) {
      o.time = std::max(0.01, std::atof(argv[++i]));
    } else if (a == "--instructions") {
      o.instructions = true;
    } else if (a == "--no-libxml2") {
      o.libxml2 = false;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage();
    } else {
      o.groups.push_back(a);
    }
  }
  if (o.groups.empty()) return Usage();

  std::vector<Engine> engines = {kNull, kCount};
  if (o.libxml2) engines.push_back(kLibxml2);

  std::printf("%-44s %6s %9s %8s %8s %8s %7s", "group", "files", "MB", "null", "count", "libxml2",
              "ratio");
  if (o.instructions) std::printf(" %8s %8s", "i/B null", "i/B lx2");
  std::printf(" %10s\n", "heap peak");
  std::printf("%-44s %6s %9s %8s %8s %8s %7s", "", "", "", "MB/s", "MB/s", "MB/s", "null/lx");
  if (o.instructions) std::printf(" %8s %8s", "", "");
  std::printf(" %10s\n", "KiB");

  for (const std::string& source : o.groups) {
    Group g;
    if (!LoadGroup(source, &g)) {
      std::fprintf(stderr, "file_bench: no documents in %s\n", source.c_str());
      return 1;
    }
    // Passes per round for each engine, so that a round of each takes about o.time.
    int passes[kEngines] = {1, 1, 1};
    for (Engine e : engines) {
      auto t0 = Clock::now();
      Pass(e, g);
      double s = Seconds(Clock::now() - t0);
      passes[e] = std::max(1, static_cast<int>(o.time / std::max(s, 1e-6)));
    }
    std::vector<double> speed[kEngines];
    std::vector<double> ratio;
    for (int r = 0; r < o.rounds; ++r) {
      double mbs[kEngines] = {0, 0, 0};
      for (Engine e : engines) {
        auto t0 = Clock::now();
        for (int p = 0; p < passes[e]; ++p) Pass(e, g);
        double s = Seconds(Clock::now() - t0);
        mbs[e] = static_cast<double>(g.bytes) * passes[e] / s / 1e6;
        speed[e].push_back(mbs[e]);
      }
      if (o.libxml2) ratio.push_back(mbs[kNull] / mbs[kLibxml2]);
      if (!o.quiet)
        std::fprintf(stderr, "  round %d: null %.1f count %.1f libxml2 %.1f MB/s\n", r + 1,
                     mbs[kNull], mbs[kCount], mbs[kLibxml2]);
    }

    // The peak heap of one null-host conversion of the largest document.
    const Document* largest = &g.docs[0];
    for (const Document& d : g.docs)
      if (d.bytes.size() > largest->bytes.size()) largest = &d;
    g_heapNow = g_heapPeak = 0;
    g_countHeap = true;
    ConvertOnce(*largest, false);
    g_countHeap = false;

    std::string name = g.name.size() > 44 ? "..." + g.name.substr(g.name.size() - 41) : g.name;
    std::printf("%-44s %6zu %9.2f %8.1f %8.1f", name.c_str(), g.docs.size(), g.bytes / 1e6,
                Median(speed[kNull]), Median(speed[kCount]));
    if (o.libxml2) {
      std::printf(" %8.1f %7.2f", Median(speed[kLibxml2]), Median(ratio));
    } else {
      std::printf(" %8s %7s", "-", "-");
    }
    if (o.instructions) {
      for (Engine e : {kNull, kLibxml2}) {
        if (e == kLibxml2 && !o.libxml2) {
          std::printf(" %8s", "-");
          continue;
        }
        long long n = PerfInstructions(e, g);
        if (n < 0) n = CallgrindInstructions(e, o.self, source);
        if (n < 0) {
          std::printf(" %8s", "n/a");
        } else {
          std::printf(" %8.1f", static_cast<double>(n) / static_cast<double>(g.bytes));
        }
      }
    }
    std::printf(" %10lld\n", g_heapPeak / 1024);
    std::fflush(stdout);
  }
  return 0;
}
