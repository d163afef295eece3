// SPDX-License-Identifier: MIT
// Block files of the stand-alone host: over an ordinary file (read with pread at a position of
// our own) and over a copy of a memory buffer. Both answer the five operations the filter calls
// and open further files by name or beside the current one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "host.h"

namespace vshost {
namespace {

constexpr std::uint32_t kMagic = 0x76736866;  // marks a block file of this host
constexpr std::uint64_t kAddressable = 0x100000000ull;
constexpr std::size_t kSpoolChunk = 64 * 1024;
// A file is read ahead in pieces of this many bytes (the filter asks for a few kilobytes at a
// time, and goes back over a table to read it again).
constexpr std::size_t kReadAhead = 64 * 1024;

struct BlockState {
  int fd = -1;       // -1: the data is in memory
  std::string data;  // memory blocks
  std::uint64_t size = 0;
  std::uint64_t pos = 0;
  std::string directory;   // where files opened "beside" this one are looked for; empty: nowhere
  int readError = 0;       // errno of the first read that failed
  std::uint64_t mark = 0;  // bytes presented before the data (a byte-order mark, a declaration)
  std::string presented;   // those bytes
  // The data read ahead: cacheSize bytes from cacheAt, in a buffer of kReadAhead bytes made at
  // the first read.
  std::unique_ptr<char[]> cache;
  std::uint64_t cacheAt = 0;
  std::size_t cacheSize = 0;
};

// A BlockFile* handed out by this host points at a HostBlock.
struct HostBlock {
  BlockFile ops;
  std::uint32_t magic;
  BlockState* state;
};
static_assert(std::is_standard_layout_v<HostBlock>, "a BlockFile* must convert to HostBlock*");

BlockState* StateOf(BlockFile* file) {
  auto* block = reinterpret_cast<HostBlock*>(file);
  return block->magic == kMagic ? block->state : nullptr;
}

int OpClose(BlockFile* file) {
  BlockState* s = StateOf(file);
  if (s == nullptr) return -1;
  if (s->fd >= 0) ::close(s->fd);
  delete s;
  auto* block = reinterpret_cast<HostBlock*>(file);
  block->magic = 0;
  delete block;
  return 0;
}

int OpRead(BlockFile* file, void* dest, VS_U16 count, VS_U32* bytesRead) {
  BlockState* s = StateOf(file);
  if (bytesRead != nullptr) *bytesRead = 0;
  if (s == nullptr || bytesRead == nullptr) return -1;
  // The presented bytes, then the data from `at`.
  char* out = static_cast<char*>(dest);
  VS_U32 marked = 0;
  while (s->pos < s->mark && marked < count) out[marked++] = s->presented[s->pos++];
  *bytesRead = marked;
  const std::uint64_t at = s->pos - s->mark;
  count = static_cast<VS_U16>(count - marked);
  dest = out + marked;
  if (at >= s->size || count == 0) return 0;
  std::uint64_t want = s->size - at < count ? s->size - at : count;
  if (s->fd < 0) {
    std::memcpy(dest, s->data.data() + at, want);
    s->pos += want;
    *bytesRead = static_cast<VS_U32>(marked + want);
    return 0;
  }
  if (!s->cache) s->cache.reset(new (std::nothrow) char[kReadAhead]);
  std::uint64_t got = 0;
  while (got < want) {
    const std::uint64_t from = at + got;
    if (s->cache && from >= s->cacheAt && from - s->cacheAt < s->cacheSize) {
      const std::uint64_t left = s->cacheAt + s->cacheSize - from;
      const std::uint64_t n = want - got < left ? want - got : left;
      std::memcpy(static_cast<char*>(dest) + got, s->cache.get() + (from - s->cacheAt), n);
      got += n;
      continue;
    }
    // Without the room to read ahead (no memory for it), straight into dest.
    char* const into = s->cache ? s->cache.get() : static_cast<char*>(dest) + got;
    const std::size_t size = s->cache ? kReadAhead : static_cast<std::size_t>(want - got);
    ssize_t n = ::pread(s->fd, into, size, static_cast<off_t>(from));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (s->readError == 0) s->readError = errno;
      return -1;
    }
    if (n == 0) break;  // the file became shorter
    if (!s->cache) {
      got += static_cast<std::uint64_t>(n);
      continue;
    }
    s->cacheAt = from;
    s->cacheSize = static_cast<std::size_t>(n);
  }
  s->pos += got;
  *bytesRead = static_cast<VS_U32>(marked + got);
  return 0;
}

int OpSeek(BlockFile* file, VS_U16 origin, VS_I32 offset) {
  BlockState* s = StateOf(file);
  if (s == nullptr) return -1;
  std::int64_t target;
  switch (origin) {
    case BLOCK_SEEK_SET:  // positions are unsigned 32-bit
      target = static_cast<std::int64_t>(static_cast<std::uint32_t>(offset));
      break;
    case 1:
      target = static_cast<std::int64_t>(s->pos) + offset;
      break;
    case BLOCK_SEEK_END:
      target = static_cast<std::int64_t>(s->size + s->mark) + offset;
      break;
    default:
      return -1;
  }
  if (target < 0) return -1;
  s->pos = static_cast<std::uint64_t>(target);
  return 0;
}

int OpTell(BlockFile* file, VS_U32* position) {
  BlockState* s = StateOf(file);
  if (s == nullptr || position == nullptr || s->pos >= kAddressable) return -1;
  *position = static_cast<VS_U32>(s->pos);
  return 0;
}

BlockFile* NewBlock(BlockState* state);

int OpOpen(BlockFile** result, VS_U16 kind, const void* name, VS_U16 /*mode*/) {
  if (result == nullptr || name == nullptr) return -1;
  *result = nullptr;
  std::string path;
  if (kind == BLOCK_OPEN_BY_NAME) {
    path = static_cast<const char*>(name);
  } else if (kind == BLOCK_OPEN_BESIDE) {
    const auto* beside = static_cast<const BlockOpenBeside*>(name);
    BlockState* parent = beside->parent != nullptr ? StateOf(beside->parent) : nullptr;
    if (parent == nullptr || parent->directory.empty()) return -1;
    std::size_t length = strnlen(beside->name, sizeof(beside->name));
    if (length == 0 || length == sizeof(beside->name)) return -1;
    path = parent->directory + "/" + std::string(beside->name, length);
  } else {
    return -1;
  }
  if (path.empty()) return -1;
  std::string error;
  BlockFile* opened = OpenFileBlock(path, &error);
  if (opened == nullptr) return -1;
  *result = opened;
  return 0;
}

BlockFile* NewBlock(BlockState* state) {
  auto* block = new (std::nothrow) HostBlock{};
  if (block == nullptr) {
    if (state->fd >= 0) ::close(state->fd);
    delete state;
    return nullptr;
  }
  block->ops.close = &OpClose;
  block->ops.read = &OpRead;
  block->ops.seek = &OpSeek;
  block->ops.tell = &OpTell;
  block->ops.open = &OpOpen;
  block->magic = kMagic;
  block->state = state;
  return &block->ops;
}

}  // namespace

int UnlinkedTemporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || dir[0] == 0) dir = "/tmp";
#ifdef O_TMPFILE
  int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string path = std::string(dir) + "/vshtml-XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}

namespace {

// Writes all of n bytes; false with errno set.
bool WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

BlockFile* OpenFileBlock(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> BlockFile* {
    if (error != nullptr) *error = "cannot read " + path + ": " + why;
    return nullptr;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int saved = errno;
    ::close(fd);
    return fail(std::strerror(saved));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(std::strerror(EISDIR));
  }
  auto* state = new BlockState;
  state->directory = DirectoryOf(path);
  if (S_ISREG(st.st_mode)) {
    state->fd = fd;
    state->size = static_cast<std::uint64_t>(st.st_size);
    // A file that cannot be read at all (for example without read permission on some file
    // systems) is reported now rather than as an empty document.
    char probe;
    if (state->size > 0 && ::pread(fd, &probe, 1, 0) < 0) {
      int saved = errno;
      ::close(fd);
      delete state;
      return fail(std::strerror(saved));
    }
    return NewBlock(state);
  }
  // A pipe or a device: copied into an unlinked temporary file, so that memory stays flat
  // whatever its length.
  delete state;
  std::string spoolError;
  BlockFile* spooled = SpoolToBlock(fd, &spoolError);
  ::close(fd);
  if (spooled == nullptr && error != nullptr) *error = "cannot read " + path + ": " + spoolError;
  if (spooled != nullptr) StateOf(spooled)->directory = DirectoryOf(path);
  return spooled;
}

BlockFile* SpoolToBlock(int fd, std::string* error) {
  auto fail = [&](const std::string& why) -> BlockFile* {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A regular file is read where it is.
    int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return fail(std::strerror(errno));
    auto* state = new BlockState;
    state->fd = own;
    state->size = static_cast<std::uint64_t>(st.st_size);
    return NewBlock(state);
  }
  int spool = UnlinkedTemporaryFile();
  if (spool < 0) return fail(std::string("cannot make a temporary file: ") + std::strerror(errno));
  static_assert(kSpoolChunk <= 1u << 20, "the copy buffer lives on the stack");
  char chunk[kSpoolChunk];
  std::uint64_t size = 0;
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int saved = errno;
      ::close(spool);
      return fail(std::strerror(saved));
    }
    if (n == 0) break;
    // Positions are 32-bit: what reaches 4 GiB cannot be converted, and nothing more is read.
    if (size + static_cast<std::uint64_t>(n) >= kAddressable) {
      ::close(spool);
      return fail("the document is 4 GiB or larger (positions are 32-bit)");
    }
    if (!WriteAll(spool, chunk, static_cast<std::size_t>(n))) {
      int saved = errno;
      ::close(spool);
      return fail(std::string("cannot write a temporary file: ") + std::strerror(saved));
    }
    size += static_cast<std::uint64_t>(n);
  }
  auto* state = new BlockState;
  state->fd = spool;
  state->size = size;
  return NewBlock(state);
}

BlockFile* OpenMemoryBlock(const void* data, std::size_t size) {
  auto* state = new BlockState;
  if (size > 0) state->data.assign(static_cast<const char*>(data), size);
  state->size = size;
  return NewBlock(state);
}

void CloseBlock(BlockFile* file) {
  if (file != nullptr && file->close != nullptr) file->close(file);
}

int BlockReadError(BlockFile* file) {
  BlockState* s = file != nullptr ? StateOf(file) : nullptr;
  return s != nullptr ? s->readError : 0;
}

std::uint64_t BlockSize(BlockFile* file) {
  BlockState* s = file != nullptr ? StateOf(file) : nullptr;
  return s != nullptr ? s->size + s->mark : 0;
}

void PresentBytes(BlockFile* file, const std::string& bytes) {
  BlockState* s = file != nullptr ? StateOf(file) : nullptr;
  if (s != nullptr && s->mark == 0) {
    s->presented = bytes;
    s->mark = bytes.size();
    s->pos = 0;
  }
}

void PresentUtf8Mark(BlockFile* file) { PresentBytes(file, "\xEF\xBB\xBF"); }

}  // namespace vshost
