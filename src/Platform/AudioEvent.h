// Auto-reset events for the sound buffers' notifications: a set event wakes
// one wait and clears itself. The headless mixer can also wait until a signal
// has been taken and its taker is waiting again, so a stream refill is done
// before virtual time moves on.
#pragma once
#include <cstdint>
#include <memory>

namespace plat {

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

class AudioEvent {
 public:
  static std::shared_ptr<AudioEvent> Create() { return std::make_shared<AudioEvent>(); }
  void Set();
  void Reset();
  // true when signalled within timeoutMs (kWaitForever = no limit).
  bool Wait(uint32_t timeoutMs);
  // The index of the first signalled event (taking its signal), -1 on time-out
  // or when every event is closed.
  static int WaitAny(AudioEvent* const* events, int count, uint32_t timeoutMs);
  // Wakes every wait (which then fails) and marks the event closed.
  void Close();
  bool Closed() const;
  // Real-time wait until the last signal was taken and someone waits again,
  // or the event was closed; false on time-out.
  bool WaitHandled(uint32_t timeoutMs);

 private:
  bool m_signalled = false;
  bool m_closed = false;
  int m_waiters = 0;
};

}  // namespace plat
