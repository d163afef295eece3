// SPDX-License-Identifier: MIT
// Output files written safely: the output goes to a temporary file beside the target, which
// replaces the target only once the work that writes it has succeeded, so that a failed or
// stopped conversion leaves an existing target as it was and creates none; and a target that
// is one of the inputs (the same file, by whatever path) is refused before anything is read.
#ifndef VSHOST_SAFE_OUTPUT_H
#define VSHOST_SAFE_OUTPUT_H

#include <string>
#include <vector>

namespace vshost {

// False with a message in error ("FILE is also an input: ...") when target names the same file
// (device and inode, through symbolic links) as one of the inputs; "-" is standard input. A
// target that does not exist yet is no input.
bool CheckNotAnInput(const std::string& target, const std::vector<std::string>& inputs,
                     std::string* error);

// One output file. Open makes the temporary file; the caller writes to Fd(); Commit renames
// the temporary file onto the target (or, where there was none, gives it the target's name); an output neither committed nor kept is removed
// (Discard, or the destructor). A target that exists and is not a regular file (a terminal, a
// pipe, /dev/null) is written in place, as there is nothing to keep. A target that is a
// symbolic link to a file has that file replaced, not the link.
class SafeOutput {
 public:
  SafeOutput() = default;
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // False with a message in error ("cannot write TARGET: why") when the output cannot be made.
  bool Open(const std::string& target, std::string* error);
  int Fd() const { return fd_; }
  // Closes the output and puts it in the target's place; false with a message when that fails
  // (the target is then as it was).
  bool Commit(std::string* error);
  // Closes and removes the temporary file; the target is as it was.
  void Discard();

 private:
  std::string target_;     // as given, for messages
  std::string final_;      // the path renamed onto: the target, or the file its link names
  std::string temporary_;  // empty: written in place, or no temporary file yet
  int fd_ = -1;
  bool inPlace_ = false;
  bool linkOnly_ = false;  // an unnamed file for a target that did not exist: linked to it
};

}  // namespace vshost

#endif
