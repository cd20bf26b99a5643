/*
 * Drives a sound object's volume over time: Start sets the first volume, and each Update adds the
 * elapsed milliseconds and sets the next one until the time is used up. The four saved fields pass
 * through ReadState and WriteState, whose item lists must keep the same order and sizes.
 */
#include "Game/SoundControl/Module/Asm_FX_Fade.h"

#include <cstdio>
#include <new>

#include "Game/SoundControl/SoundObject.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Trace.h"

// One function both makes and destroys: null asks for a new module, while an existing one is
// deleted and null comes back.
SoundModule* FX_Fade::Factory(SoundModule* existing) {
  if (existing) {
    delete existing;
    return nullptr;
  }
  return new (std::nothrow) FX_Fade;
}

bool FX_Fade::ReadState(const u8** cursor, u32* remaining, u16* crc) {
  const BufferItem items[] = {{&begin, 4}, {&end, 4}, {&time, 4}, {&fadeFlags, 4}};
  return BufferReadList(items, 4, cursor, remaining, crc);
}

bool FX_Fade::WriteState(u8** cursor, u32* room, u16* crc) {
  const BufferItem items[] = {{&begin, 4}, {&end, 4}, {&time, 4}, {&fadeFlags, 4}};
  return BufferWriteList(items, 4, cursor, room, crc);
}

bool FX_Fade::Start() {
  if (!owner) {
    TRACE_ERROR();
    return false;
  }
  progress = 0;
  flags = 0;
  owner->SetVolume(begin);
  return true;
}

bool FX_Fade::Describe(std::string* text) {
  if (!text) {
    TRACE_ERROR();
    return false;
  }
  char line[128];
  std::snprintf(line, sizeof line, "Begin=%d, End=%d, Time=%u, Progress=%u", begin, end, time, progress);
  *text = line;
  return true;
}

bool FX_Fade::Update(u32 ms) {
  if (!owner) {
    TRACE_ERROR();
    return false;
  }
  // The sum is 64-bit so that a large `ms` cannot wrap round and look unfinished. A time of 0 goes
  // straight to the end volume.
  if (static_cast<u64>(progress) + ms < time) {
    progress += ms;
    // The share of time is an unsigned quotient; the scaled step shifts arithmetically.
    // (64-bit so that values read from a save cannot overflow.)
    i64 f = static_cast<i64>((progress * 256u) / time);
    // From 256 to 0 over 1000 ms, at 500 ms: f is 128, the step is -128 and the volume is 128.
    i64 step = (f * (static_cast<i64>(end) - begin)) >> 8;
    i64 v = begin + step;
    owner->SetVolume(v < 0 ? 0 : v > 256 ? 256 : static_cast<i32>(v));
    return true;
  }
  owner->SetVolume(end);
  flags |= kFinished;
  if (fadeFlags & kStopAtEnd) owner->Stop(false);
  return true;
}
