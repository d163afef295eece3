// SPDX-License-Identifier: MIT
// The recording host: one output routine of its own for every routine the filter uses, each
// giving the answers of a plain host and passing its call on to a consumer at once.
#ifndef VSHOST_RECORDER_H
#define VSHOST_RECORDER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host.h"
#include "so_routines.h"

namespace vshost {

class Recorder {
 public:
  Recorder(bool stopAtBreaks, CallConsumer& consumer);
  // A recorder that keeps every call itself, in Calls() (tests).
  explicit Recorder(bool stopAtBreaks) : Recorder(stopAtBreaks, own_) {}
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The two user values that lead back to this recorder (the low and the high half of its
  // address), so that no global state is needed to find it.
  std::uint32_t User1() const;
  std::uint32_t User2() const;
  static Recorder* FromUser(std::uint32_t user1, std::uint32_t user2) {
    const std::uint64_t address = (static_cast<std::uint64_t>(user2) << 32) | user1;
    return reinterpret_cast<Recorder*>(static_cast<std::uintptr_t>(address));
  }

  struct Routine {
    std::uint16_t id;
    SORoutine routine;
  };
  // Every output routine this host provides.
  static const std::vector<Routine>& Routines();

  void Marker(const char* entryPoint);
  // The call record of a routine, named and with its arguments in place, to be filled and then
  // sent. One record per routine is kept and reused, so that a call costs no allocation.
  HostCall& Slot(int id) { return slots_[static_cast<std::size_t>(id)]; }
  void Send(const HostCall& call);
  // A printable character stored in the consumer's room, counted as a call; false when it
  // must be sent (not printable ASCII, no room, or the consumer takes no more).
  bool StoreChar(std::uint16_t ch) {
    CharRoom* room = room_;
    if (room == nullptr || room->at == room->end || static_cast<unsigned>(ch) - 0x20u >= 0x5Fu)
      return false;
    *room->at++ = static_cast<char>(ch);
    lastRoutine_ = SO_PUTCHAR;
    ++outputs_;
    return true;
  }

  std::size_t OutputCount() const { return outputs_; }
  int LastRoutine() const { return lastRoutine_; }
  bool Ended() const { return ended_; }
  // True when the consumer can take nothing more.
  std::vector<HostCall>& Calls() { return own_.calls; }
  // Why the consumer can take no more calls (its output failed, or memory ran out while it
  // took one), or null.
  const char* ConsumerFailure() const;
  // True when that failure is the consumer running out of memory.
  bool ConsumerOutOfMemory() const { return outOfMemory_; }

  // SOPutBreak asks the filter to stop at paragraph and row breaks: in stop mode, and once the
  // consumer has failed (so that the conversion ends soon).
  bool AsksToStop() const { return stopAtBreaks_ || ConsumerFailure() != nullptr; }
  bool stopAtBreaks() const { return stopAtBreaks_; }
  void MarkEnded() { ended_ = true; }
  // SOEndOfStream was received: in a read call, the filter ran out of memory and ended the
  // document there.
  void MarkEndOfStream() { endOfStream_ = true; }
  bool EndOfStreamSeen() const { return endOfStream_; }
  std::uint32_t NextStringRef() { return ++strings_; }
  std::uint32_t NextTagDef() { return ++tagDefs_; }

 private:
  static constexpr std::size_t kSlots = 100;  // routine ids are below 100
  CallCollector own_;                         // the consumer of a recorder that keeps its calls
  bool stopAtBreaks_;
  CallConsumer& consumer_;
  CharRoom* room_ = nullptr;  // the consumer's, while it takes calls
  bool ended_ = false;
  bool endOfStream_ = false;
  bool outOfMemory_ = false;
  std::size_t outputs_ = 0;
  int lastRoutine_ = 0;
  std::uint32_t strings_ = 0;
  std::uint32_t tagDefs_ = 0;
  HostCall marker_;
  std::array<HostCall, kSlots> slots_;
  std::array<bool, kSlots> unwanted_{};  // by routine id: calls the consumer does not take
};

}  // namespace vshost

#endif
