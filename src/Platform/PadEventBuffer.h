// One open pad handle's acquisition and event buffer, shared by the pad
// backends: kPadEventBuffer entries, the oldest dropped on overflow; events
// are kept only while the handle is acquired.
#pragma once
#include <deque>

#include "Platform/GamePad.h"

namespace plat {

class PadEventBuffer {
 public:
  bool IsAcquired() const { return acquired_; }
  // A fresh acquire starts with an empty buffer; acquiring again keeps it.
  void Acquire() {
    if (!acquired_) events_.clear();
    acquired_ = true;
  }
  void Unacquire() {
    acquired_ = false;
    events_.clear();
  }
  // The handle lost its input (or its device): reads fail until the next acquire.
  void Lose() { acquired_ = false; }
  void Push(const PadEvent& e) {
    if (!acquired_) return;
    if (events_.size() >= kPadEventBuffer) events_.pop_front();
    events_.push_back(e);
  }
  // got = false (out untouched) when the buffer is empty.
  PadResult Read(PadEvent* out, bool* got) {
    *got = false;
    if (!acquired_) return PadResult::InputLost;
    if (events_.empty()) return PadResult::Ok;
    *out = events_.front();
    events_.pop_front();
    *got = true;
    return PadResult::Ok;
  }

 private:
  bool acquired_ = false;
  std::deque<PadEvent> events_;
};

}  // namespace plat
