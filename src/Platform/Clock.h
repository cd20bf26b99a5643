// Millisecond clock. Ticks are u32 and wrap after about 49.7 days: always
// compare with TickDiff, never with < on raw values.
#pragma once
#include <cstdint>

namespace plat {

uint32_t GetTickMs();
void SleepMs(uint32_t ms);  // SleepMs(0) yields

inline uint32_t TickDiff(uint32_t later, uint32_t earlier) { return later - earlier; }

// Local wall-clock time, as the log stamps its records (day of week 0 = Sunday).
struct LocalTime {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
LocalTime GetLocalTime();

// A virtual clock (the headless one) only moves when told or by SleepMs
// (a yield, SleepMs(0), moves it by 1 ms);
// a real clock ignores these.
void SetVirtualTime(uint32_t ms);
void AdvanceVirtualTime(uint32_t ms);

}  // namespace plat
