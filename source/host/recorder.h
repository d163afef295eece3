// The recording host: one output routine of its own for every routine the filter uses, each
// keeping its call as a HostCall and giving the answers of a plain host.
#ifndef VSHOST_RECORDER_H
#define VSHOST_RECORDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host.h"
#include "so_routines.h"

namespace vshost {

class Recorder {
 public:
  explicit Recorder(bool stopAtBreaks) : stopAtBreaks_(stopAtBreaks) {}
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The two user values that lead back to this recorder (the low and the high half of its
  // address), so that no global state is needed to find it.
  std::uint32_t User1() const;
  std::uint32_t User2() const;
  static Recorder* FromUser(std::uint32_t user1, std::uint32_t user2);

  struct Routine {
    std::uint16_t id;
    SORoutine routine;
  };
  // Every output routine this host provides.
  static const std::vector<Routine>& Routines();

  void Marker(const char* entryPoint);
  HostCall& Add(int id, const char* name);

  std::vector<HostCall>& Calls() { return calls_; }
  std::size_t OutputCount() const { return outputs_; }
  bool Ended() const { return ended_; }
  const HostCall* LastOutput() const {
    return lastOutput_ < calls_.size() ? &calls_[lastOutput_] : nullptr;
  }

  bool stopAtBreaks() const { return stopAtBreaks_; }
  void MarkEnded() { ended_ = true; }
  std::uint32_t NextStringRef() { return ++strings_; }
  std::uint32_t NextTagDef() { return ++tagDefs_; }

 private:
  bool stopAtBreaks_;
  bool ended_ = false;
  std::size_t outputs_ = 0;
  std::size_t lastOutput_ = static_cast<std::size_t>(-1);
  std::uint32_t strings_ = 0;
  std::uint32_t tagDefs_ = 0;
  std::vector<HostCall> calls_;
};

}  // namespace vshost

#endif
