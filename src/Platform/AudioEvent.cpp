/*
 * Implements the events on one shared mutex and condition variable. Set, Reset, Close and WaitAny
 * change the state under that lock and wake all sleepers, which then test their own conditions
 * again. Wait is WaitAny on a single event.
 */
#include "Platform/AudioEvent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plat {
namespace {

// One lock and condition for every event, so a wait on several is simple;
// the sections are a few instructions long.
struct EventHub {
  std::mutex mutex;
  std::condition_variable changed;
};

EventHub& Hub() {
  static EventHub hub;
  return hub;
}

template <class Pred>
bool WaitFor(std::unique_lock<std::mutex>& lock, uint32_t timeoutMs, Pred pred) {
  // As a plain number of milliseconds kWaitForever would still run out, after about 49 days.
  if (timeoutMs == kWaitForever) {
    Hub().changed.wait(lock, pred);
    return true;
  }
  return Hub().changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

}  // namespace

void AudioEvent::Set() {
  std::lock_guard<std::mutex> lock(Hub().mutex);
  if (m_closed) return;
  m_signalled = true;
  Hub().changed.notify_all();
}

void AudioEvent::Reset() {
  std::lock_guard<std::mutex> lock(Hub().mutex);
  m_signalled = false;
  Hub().changed.notify_all();
}

bool AudioEvent::Wait(uint32_t timeoutMs) {
  AudioEvent* self = this;
  return WaitAny(&self, 1, timeoutMs) == 0;
}

int AudioEvent::WaitAny(AudioEvent* const* events, int count, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(Hub().mutex);
  // Counted before sleeping and announced, because WaitHandled may be waiting for this very
  // waiter.
  for (int i = 0; i < count; ++i) ++events[i]->m_waiters;
  Hub().changed.notify_all();
  int found = -1;
  WaitFor(lock, timeoutMs, [&] {
    bool allClosed = true;
    for (int i = 0; i < count; ++i) {
      // The lowest index wins; other signalled events keep their signal for a later call.
      if (events[i]->m_signalled) {
        found = i;
        return true;
      }
      allClosed = allClosed && events[i]->m_closed;
    }
    return allClosed;
  });
  if (found >= 0) events[found]->m_signalled = false;
  for (int i = 0; i < count; ++i) --events[i]->m_waiters;
  Hub().changed.notify_all();
  return found;
}

void AudioEvent::Close() {
  std::lock_guard<std::mutex> lock(Hub().mutex);
  m_closed = true;
  m_signalled = false;
  Hub().changed.notify_all();
}

bool AudioEvent::Closed() const {
  std::lock_guard<std::mutex> lock(Hub().mutex);
  return m_closed;
}

bool AudioEvent::WaitHandled(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(Hub().mutex);
  // A cleared signal alone is not enough: the count drops while the taker works and rises when it
  // waits again.
  return WaitFor(lock, timeoutMs, [&] { return m_closed || (!m_signalled && m_waiters > 0); });
}

}  // namespace plat
