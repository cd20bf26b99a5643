// One open pad handle's event buffer: kPadEventBuffer entries, the oldest
// dropped on overflow. Shared by the pad backends.
#pragma once
#include <deque>

#include "Platform/GamePad.h"

namespace plat {

class PadEventBuffer {
 public:
  void Clear() { events_.clear(); }
  void Push(const PadEvent& e) {
    if (events_.size() >= kPadEventBuffer) events_.pop_front();
    events_.push_back(e);
  }
  // false (out untouched) when empty.
  bool Pop(PadEvent* out) {
    if (events_.empty()) return false;
    *out = events_.front();
    events_.pop_front();
    return true;
  }

 private:
  std::deque<PadEvent> events_;
};

}  // namespace plat
