/*
 * Shakes or vibrates an object by adding a displacement to its motion values on each update.
 * Parameters are loaded as raw structures, then Restore checks them and resets the running state;
 * Update may follow only after that. Each Update lets Step work out the present displacement, adds
 * it to what the object holds, and hands over to EndAction once the run is over. The displacement
 * is measured from rest, not from the last update, so the motion values must not still contain the
 * previous share.
 */
#include "Game/AdvObject/Module/Aom_TempMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Game/AdvObject/AdvObject.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Random.h"
#include "LibApp/Trace.h"
#include "LibFilter/RandomNoise.h"

namespace {

// The size must match the whole structure exactly; on a mismatch the destination keeps its old
// contents.
bool CopyIn(void* dst, u32 dstSize, const void* block, u32 size) {
  if (!block || size != dstSize) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(dst, block, dstSize);
  return true;
}

bool CopyOut(void* block, u32 size, const void* src, u32 srcSize) {
  if (!block || size != srcSize) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(block, src, srcSize);
  return true;
}

// Ending the object takes precedence over removing the module. With neither option the module
// stays in place and keeps updating.
void EndAction(CModule* module, CObject* object, u32 option, u32* state) {
  if (option & kTempMotionEndObject) {
    if (object) object->EndTask();
  } else if (option & kTempMotionRemoveModule) {
    *state |= CModule::kStateFinished;
  }
  (void)module;
}

}  // namespace

// ---- shake ----

bool CModule_TempMotion_Shake::ReadData(const u8** cursor, u32* remaining, u16* crc) {
  // Read into a zeroed local first, so a failed read leaves m_param unchanged.
  ShakeParam p{};
  if (!BufferRead(cursor, remaining, &p, kSavedSize, crc)) return false;
  m_param = p;
  return true;
}

bool CModule_TempMotion_Shake::WriteData(u8** cursor, u32* room, u16* crc) {
  return BufferWrite(cursor, room, &m_param, kSavedSize, crc);
}

bool CModule_TempMotion_Shake::SetParam(const void* block, u32 size) {
  return CopyIn(&m_param, sizeof m_param, block, size);
}

bool CModule_TempMotion_Shake::GetParam(void* block, u32 size) {
  return CopyOut(block, size, &m_param, sizeof m_param);
}

bool CModule_TempMotion_Shake::Restore() {
  if (m_param.mode > 1) {
    TRACE_ERROR();
    return false;
  }
  // A time below 2 ms would give a swing of 0 ms, which the step divides by.
  m_swingLength = std::max<u32>(m_param.time / 2, 1);
  m_dx = m_dy = 0;
  m_swings = m_inSwing = m_quarter = 0;
  return true;
}

bool CModule_TempMotion_Shake::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  char cycles[16];
  if (m_param.cycles == kInfinity)
    std::snprintf(cycles, sizeof cycles, "infinity");
  else
    std::snprintf(cycles, sizeof cycles, "%u", m_param.cycles);
  std::snprintf(text, size, "Option=0x%08x, Mode=%u, Interval=%u, RangeX=%d, RangeY=%d, Time=%u, Cycle=%s, +Half=%s",
                m_param.option, m_param.mode, m_param.interval, m_param.rangeX, m_param.rangeY, m_param.time, cycles,
                m_param.half ? "yes" : "no");
  return true;
}

// Moves the swing on by ms and derives the displacement. With h = 100, being at 40 and adding 30
// would give 70, but the middle is held at 50 for full amplitude. The next 30 gives 80, and
// another 30 gives 110, which starts the next swing at 10.
void CModule_TempMotion_Shake::Step(u32 ms) {
  const u32 h = m_swingLength;
  u64 t = static_cast<u64>(m_inSwing) + ms;
  if (m_quarter < (2 * t) / h) {
    ++m_quarter;
    // The update passing the middle of a swing stops there, so the full
    // amplitude shows once per swing.
    if (m_quarter & 1) t = (static_cast<u64>(m_quarter) * h) / 2;
  }
  // One update counts at most one swing, however many lengths it covers.
  if (t >= h) {
    m_quarter = 0;
    ++m_swings;
    t %= h;
  }
  m_inSwing = static_cast<u32>(t);
  const float u = static_cast<float>(t) / static_cast<float>(h);
  float v = 0.0f;
  if (m_param.mode == 0) {
    v = (t < h / 2 ? u : 1.0f - u) * 2.0f;
    // Odd swings go to the opposite side. The sine mode below has the signs the other way round,
    // so the two modes start in opposite directions.
    if (m_swings & 1) v = -v;
  } else if (m_param.mode == 1) {
    constexpr float kPi = 3.14159265358979f;
    v = (m_swings & 1) ? std::sin(kPi * u) : std::sin(-kPi * u);
  }
  m_dx = static_cast<i32>(static_cast<float>(m_param.rangeX) * v);
  m_dy = static_cast<i32>(static_cast<float>(m_param.rangeY) * v);
}

bool CModule_TempMotion_Shake::Update(u32 ms) {
  if (!m_object) {
    TRACE_ERROR();
    return false;
  }
  Step(ms);
  const Point o = m_object->GetMotionOffset();
  m_object->SetMotionOffset(o.x + m_dx, o.y + m_dy);
  if (m_param.cycles == kInfinity || m_swings >= m_param.cycles) EndAction(this, m_object, m_param.option, &m_state);
  return true;
}

// An endless shake reports false from the start, so this does not tell whether the object is still
// moving.
bool CModule_TempMotion_Shake::IsActive() { return m_param.cycles != kInfinity && m_swings < m_param.cycles; }

// ---- vibration ----

bool CModule_TempMotion_Vibrate::ReadData(const u8** cursor, u32* remaining, u16* crc) {
  VibrateParam p{};
  if (!BufferRead(cursor, remaining, &p, kParamSize, crc)) return false;
  m_param = p;
  return true;
}

bool CModule_TempMotion_Vibrate::WriteData(u8** cursor, u32* room, u16* crc) {
  return BufferWrite(cursor, room, &m_param, kParamSize, crc);
}

bool CModule_TempMotion_Vibrate::SetParam(const void* block, u32 size) {
  return CopyIn(&m_param, sizeof m_param, block, size);
}

bool CModule_TempMotion_Vibrate::GetParam(void* block, u32 size) {
  return CopyOut(block, size, &m_param, sizeof m_param);
}

bool CModule_TempMotion_Vibrate::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  const VibrateParam& p = m_param;
  std::snprintf(text, size,
                "Option=0x%08x, Time=%u, Interval=%u, Speed=%u, [ BeginRange x=%d, y=%d, sx=%d, sy=%d, ang=%d ] "
                "[ EndRange x=%d, y=%d, sx=%d, sy=%d, ang=%d ]",
                p.option, p.time, p.interval, p.speed, p.begin[0], p.begin[1], p.begin[2], p.begin[3], p.begin[4],
                p.end[0], p.end[1], p.end[2], p.end[3], p.end[4]);
  return true;
}

// Point 0 is left alone because it joins the new stretch to the old one. Signed noise bytes times
// 512 give -65536 to 65024, about -1 to 1 in 16.16. One random start serves all five tables, each
// at its own distance from it.
void CModule_TempMotion_Vibrate::DrawPoints() {
  for (u32 i = 1; i < kPoints; ++i) {
    const u32 r = EngineRandom();
    auto n = [&](u32 k) { return static_cast<i32>(static_cast<i8>(NoiseTable[(r + k) & kNoiseTableMask])) * 512; };
    m_points[0][i] = n(0);
    m_points[1][i] = n(1);
    m_points[2][i] = n(3);
    m_points[3][i] = n(4);
    m_points[4][i] = n(5);
  }
}

bool CModule_TempMotion_Vibrate::Restore() {
  // Step divides by time, and a speed of 0 would never move along the points.
  if (m_param.time == 0 || m_param.interval == 0 || m_param.speed == 0) {
    TRACE_ERROR();
    return false;
  }
  m_elapsed = m_redraw = m_phase = m_index = 0;
  // Clearing comes before DrawPoints, which skips point 0; the vibration therefore starts from
  // rest. The ranges are seeded below because Step recomputes them only once an interval has
  // passed.
  std::memset(m_points, 0, sizeof m_points);
  for (u32 i = 0; i < 5; ++i) m_range[i] = static_cast<i64>(m_param.begin[i]) * 65536;
  DrawPoints();
  return true;
}

void CModule_TempMotion_Vibrate::Step(u32 ms, Point* offset, Point* scale, i32* angle) {
  m_elapsed = static_cast<u32>(std::min<u64>(static_cast<u64>(m_elapsed) + ms, m_param.time));
  m_redraw += ms;
  if (m_redraw >= m_param.interval) {
    m_redraw = 0;
    // 524288 is eight segments of 65536, so speed 125 crosses exactly one segment per interval.
    // Higher speeds gain nothing, as the phase restarts at 0 after each crossing.
    m_phase += static_cast<u32>((static_cast<u64>(m_param.speed) * 524288) / 1000);
    if (m_phase >= 65536) {
      m_phase = 0;
      if (++m_index > 7) {
        m_index = 0;
        // The last point becomes the first before new ones are drawn; in the other order the
        // motion would jump.
        for (auto& table : m_points) table[0] = table[8];
        DrawPoints();
      }
    }
    const i64 f = (static_cast<i64>(m_elapsed) * 256) / m_param.time;
    for (u32 i = 0; i < 5; ++i) {
      const i64 b = m_param.begin[i], e = m_param.end[i];
      // Blends the range from begin to end in 256 steps. From 10 to 0 at half time f is 128,
      // giving 5 in 16.16.
      m_range[i] = b * 65536 + ((((e - b) * 65536) * f) >> 8);
    }
  }
  auto at = [&](u32 table) {
    const i64 a = m_points[table][m_index], b = m_points[table][m_index + 1];
    return a + (((b - a) * m_phase) >> 16);
  };
  // Both factors are 16.16, so 32 bits are dropped, rounding down: half amplitude at range 5 gives
  // 2 one way and -3 the other.
  auto amount = [&](u32 table, u32 range) { return static_cast<i32>(((at(table) * m_range[range]) >> 16) >> 16); };
  offset->x += amount(0, 0);
  offset->y += amount(1, 1);
  // d is a percentage, applied so that growth and shrinkage mirror each other: 100 doubles and
  // -100 halves. A scale cannot reach zero or change sign this way.
  auto grow = [](i32 s, i32 d) {
    if (d >= 1) return static_cast<i32>(s + static_cast<i64>(s) * d / 100);
    if (d < 0) return static_cast<i32>(static_cast<i64>(s) * 100 / (100 - d));
    return s;
  };
  scale->x = grow(scale->x, amount(2, 2));
  scale->y = grow(scale->y, amount(3, 3));
  *angle += amount(4, 4);
}

bool CModule_TempMotion_Vibrate::Update(u32 ms) {
  if (!m_object || m_param.time == 0) {
    TRACE_ERROR();
    return false;
  }
  Point offset = m_object->GetMotionOffset();
  Point scale = m_object->GetMotionScale();
  i32 angle = m_object->GetMotionAngle();
  Step(ms, &offset, &scale, &angle);
  // Must follow Step, since it replaces the x scale with the finished y scale.
  if (m_param.option & kUniformScale) scale.x = scale.y;
  m_object->SetMotionOffset(offset.x, offset.y);
  m_object->SetMotionScale(scale.x, scale.y);
  m_object->SetMotionAngle(static_cast<i16>(angle % 3600));
  // Checked after the values are set, so the final displacement is still applied. m_elapsed stops
  // at time, so this holds on every later update too.
  if (m_elapsed >= m_param.time) EndAction(this, m_object, m_param.option, &m_state);
  return true;
}
