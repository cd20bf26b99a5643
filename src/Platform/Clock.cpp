/*
 * Passes tick, sleep and virtual time calls to the installed System's clock. GetLocalTime goes
 * round it to the operating system, so wall-clock stamps do not follow virtual time.
 */
#include "Platform/Clock.h"

#include <ctime>

#include "Platform/System.h"

namespace plat {

uint32_t GetTickMs() { return Sys().Clock().Now(); }
void SleepMs(uint32_t ms) { Sys().Clock().Sleep(ms); }

LocalTime GetLocalTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  ::localtime_r(&ts.tv_sec, &t);
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  return LocalTime{static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint16_t>(t.tm_mon + 1),
                   static_cast<uint16_t>(t.tm_wday),        static_cast<uint16_t>(t.tm_mday),
                   static_cast<uint16_t>(t.tm_hour),        static_cast<uint16_t>(t.tm_min),
                   static_cast<uint16_t>(t.tm_sec),         static_cast<uint16_t>(ts.tv_nsec / 1000000)};
}

void SetVirtualTime(uint32_t ms) { Sys().Clock().Set(ms); }
void AdvanceVirtualTime(uint32_t ms) { Sys().Clock().Advance(ms); }

}  // namespace plat
