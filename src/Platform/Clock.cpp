#include "Platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "Platform/Backend.h"

namespace plat {
namespace {
std::atomic<uint32_t> g_virtualTime{0};
}

uint32_t GetTickMs() {
  if (IsHeadless()) return g_virtualTime.load();
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(uint32_t ms) {
  if (IsHeadless()) {
    g_virtualTime.fetch_add(ms);
    return;
  }
  if (ms == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LocalTime GetLocalTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  ::localtime_r(&ts.tv_sec, &t);
  return LocalTime{static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint16_t>(t.tm_mon + 1),
                   static_cast<uint16_t>(t.tm_wday),        static_cast<uint16_t>(t.tm_mday),
                   static_cast<uint16_t>(t.tm_hour),        static_cast<uint16_t>(t.tm_min),
                   static_cast<uint16_t>(t.tm_sec),         static_cast<uint16_t>(ts.tv_nsec / 1000000)};
}

void SetVirtualTime(uint32_t ms) { g_virtualTime.store(ms); }
void AdvanceVirtualTime(uint32_t ms) { g_virtualTime.fetch_add(ms); }

}  // namespace plat
