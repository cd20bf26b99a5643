// One open pad handle's acquisition and event buffer, shared by the pad
// backends: kPadEventBuffer entries, the oldest dropped on overflow; events
// are kept only while the handle is acquired.
#pragma once
#include <deque>

#include "Platform/GamePad.h"

namespace plat {

class PadEventBuffer {
 public:
  bool IsAcquired() const { return m_acquired; }
  // A fresh acquire starts with an empty buffer; acquiring again keeps it.
  void Acquire() {
    if (!m_acquired) m_events.clear();
    m_acquired = true;
  }
  void Unacquire() {
    m_acquired = false;
    m_events.clear();
  }
  // The handle lost its input (or its device): reads fail until the next acquire.
  void Lose() { m_acquired = false; }
  void Push(const PadEvent& e) {
    if (!m_acquired) return;
    if (m_events.size() >= kPadEventBuffer) m_events.pop_front();
    m_events.push_back(e);
  }
  // got = false (out untouched) when the buffer is empty.
  PadResult Read(PadEvent* out, bool* got) {
    *got = false;
    if (!m_acquired) return PadResult::InputLost;
    if (m_events.empty()) return PadResult::Ok;
    *out = m_events.front();
    m_events.pop_front();
    *got = true;
    return PadResult::Ok;
  }

 private:
  bool m_acquired = false;
  std::deque<PadEvent> m_events;
};

}  // namespace plat
