// SPDX-License-Identifier: MIT
// Output files written to a temporary file beside the target and renamed onto it at the end.
// Where the file system allows, the temporary file has no name until it is committed (O_TMPFILE),
// so that a process killed half-way (a batch worker past its time) leaves nothing behind.
#include "safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vshost {
namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside path that is not likely to be taken: ".NAME.PID-N.tmp".
std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const unsigned n = counter.fetch_add(1) ^ static_cast<unsigned>(std::time(nullptr) & 0xFFFF);
  char tail[48];
  std::snprintf(tail, sizeof tail, ".%ld-%u.tmp", static_cast<long>(::getpid()), n);
  std::string dir = DirectoryOf(path);
  if (dir != "/") dir += '/';
  return dir + "." + NameOf(path) + tail;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool CheckNotAnInput(const std::string& target, const std::vector<std::string>& inputs,
                     std::string* error) {
  struct stat out {};
  if (::stat(target.c_str(), &out) != 0) return true;  // not there yet: no input
  if (!S_ISREG(out.st_mode)) return true;  // a terminal or /dev/null is no document's file
  for (const std::string& input : inputs) {
    struct stat in {};
    const int got = input == "-" ? ::fstat(STDIN_FILENO, &in) : ::stat(input.c_str(), &in);
    if (got == 0 && SameFile(in, out)) {
      if (error != nullptr)
        *error = "cannot write " + target + ": it is the input " +
                 (input == "-" ? std::string("standard input") : input);
      return false;
    }
  }
  return true;
}

SafeOutput::~SafeOutput() { Discard(); }

bool SafeOutput::Open(const std::string& target, std::string* error) {
  Discard();
  target_ = target;
  final_ = target;
  inPlace_ = false;
  auto fail = [&](int why) {
    if (error != nullptr) *error = "cannot write " + target + ": " + std::strerror(why);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
  };
  if (target.empty()) return fail(ENOENT);

  struct stat link {};
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  const bool named = ::lstat(target.c_str(), &link) == 0;
  if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    // Nothing to keep: written where it is.
    fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return fail(errno);
    inPlace_ = true;
    return true;
  }
  if (named && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) != nullptr) final_ = resolved;
  }
  // Replacing a file must be allowed as writing it would be.
  if (exists && ::access(final_.c_str(), W_OK) != 0) return fail(errno);
  const mode_t mode = exists ? (st.st_mode & 07777) : 0666;

#ifdef O_TMPFILE
  fd_ = ::open(DirectoryOf(final_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd_ >= 0) {
    if (exists) (void)::fchmod(fd_, mode);
    linkOnly_ = !named;
    return true;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(final_);
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      temporary_ = std::move(name);
      if (exists) (void)::fchmod(fd_, mode);
      return true;
    }
    if (errno != EEXIST) return fail(errno);
  }
  return fail(EEXIST);
}

bool SafeOutput::Commit(std::string* error) {
  auto fail = [&](int why) {
    if (error != nullptr) *error = "cannot write " + target_ + ": " + std::strerror(why);
    Discard();
    return false;
  };
  if (fd_ < 0) return fail(EBADF);
  if (inPlace_) {
    const int closed = ::close(fd_);
    fd_ = -1;
    inPlace_ = false;
    return closed == 0 ? true : fail(errno);
  }
  if (temporary_.empty()) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    if (linkOnly_) {
      // An unnamed file where there was no file: given the target's name at once (one change
      // of the folder, not two), unless a file of that name came meanwhile.
      linkOnly_ = false;
      if (::linkat(AT_FDCWD, self, AT_FDCWD, final_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if (::close(fd_) == 0) {
          fd_ = -1;
          return true;
        }
        const int why = errno;
        fd_ = -1;
        ::unlink(final_.c_str());  // as it was: no file
        return fail(why);
      }
      if (errno != EEXIST) return fail(errno);
    }
    // An unnamed file: given a temporary name first, as a link cannot replace a file.
    for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
      std::string name = TemporaryName(final_);
      if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        temporary_ = std::move(name);
      else if (errno != EEXIST)
        return fail(errno);
    }
    if (temporary_.empty()) return fail(EEXIST);
  }
  if (::close(fd_) != 0) {
    fd_ = -1;
    return fail(errno);
  }
  fd_ = -1;
  if (::rename(temporary_.c_str(), final_.c_str()) != 0) return fail(errno);
  temporary_.clear();
  return true;
}

void SafeOutput::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  linkOnly_ = false;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  inPlace_ = false;
}

}  // namespace vshost
