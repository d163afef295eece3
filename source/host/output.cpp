// SPDX-License-Identifier: MIT
// Where the output forms write: a file descriptor behind a buffer of its own.
#include <unistd.h>

#include <cerrno>

#include "host.h"

namespace vshost {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

bool FdOutput::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    // A signal that arrives before any byte was written is no failure, so the same bytes are tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno; EIO keeps error_ non-zero, which is what Failed()
      // tests.
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    // A write may take only part of the data, so the loop goes on with the rest.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void FdOutput::Write(const char* data, std::size_t size) {
  if (error_ != 0) return;
  if (buffer_.size() + size <= kBufferSize) {
    if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
    buffer_.append(data, size);
    return;
  }
  // The older bytes must go out first, or the output would be out of order.
  if (!Flush()) return;
  if (size >= kBufferSize)
    WriteOut(data, size);
  else
    buffer_.append(data, size);
}

bool FdOutput::Flush() {
  if (error_ != 0) return false;
  if (!buffer_.empty()) {
    const bool ok = WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
  }
  return true;
}

}  // namespace vshost
