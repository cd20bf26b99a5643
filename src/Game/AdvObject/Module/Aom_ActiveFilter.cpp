/*
 * Runs five timed image filters on a common base. A per-type width table drives the saving and
 * exchange of the fields, Restore sets the running values from them, Update advances the time and
 * Draw applies the running values to the target. Four types share StepTimed, which calls their
 * Recompute at interval ticks and their EndAction from the end of the time on; blur steps by
 * itself on each update. ReadData and SetParam change only the fields, so Restore has to follow
 * before the begin values take effect.
 */
#include "Game/AdvObject/Module/Aom_ActiveFilter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Game/AdvObject/AdvObject.h"
#include "Game/EffectControl/ScreenEffect/Blur.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Random.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibFilter/RandomNoise.h"
#include "LibFilter/RasterScroll.h"
#include "LibFilter/Replace.h"

namespace {

// The position in a width table is also the index into m_field used by that type's code.
// Reordering a table would change the saved form, the parameter block and the meaning of each
// index at once.
const ActiveFilterLayout kNoiseLayout{6, {1, 1, 2, 2, 4, 4}};
const ActiveFilterLayout kReplaceLayout{12, {4, 4, 4, 1, 2, 2, 4, 4, 4, 4, 4, 4}};
const ActiveFilterLayout kVibrateLayout{9, {4, 4, 4, 4, 4, 4, 4, 4, 4}};
const ActiveFilterLayout kBlurLayout{3, {4, 2, 2}};
const ActiveFilterLayout kRasterLayout{11, {4, 4, 4, 1, 2, 2, 4, 4, 4, 4, 4}};

// Widens a field to 32 bits. Fields of one and two bytes are zero-extended, so the bytes FF FF
// load as 65535 and not as -1; memcpy allows the source to be unaligned.
i32 Load(const u8* p, u32 width) {
  if (width == 1) return p[0];
  if (width == 2) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
  }
  i32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// Keeps only the low bytes that fit the width: 300 stored in one byte reads back as 44.
void Store(u8* p, i32 v, u32 width) {
  if (width == 1) {
    p[0] = static_cast<u8>(v);
  } else if (width == 2) {
    const u16 x = static_cast<u16>(v);
    std::memcpy(p, &x, 2);
  } else {
    std::memcpy(p, &v, 4);
  }
}

// Rounds v up to a multiple of a, which must not be 0: 13 with 2 gives 14, and 12 with 4 stays 12.
u32 AlignUp(u32 v, u32 a) { return (v + a - 1) / a * a; }

// 16.16 value between begin and end pixels.
i32 Between16(i32 b, i32 e, u32 f) {
  // The sums run in 64 bits because a 16.16 difference can exceed 32. From 10 to 20 at f = 128 the
  // result is 15 pixels, stored as 983040. The final cast needs a result between -32768 and 32767
  // pixels.
  const i64 b16 = static_cast<i64>(b) * 65536;
  const i64 d16 = (static_cast<i64>(e) - b) * 65536;
  return static_cast<i32>(b16 + ((d16 * f) >> 8));
}

// The vibration's sine: S[i] = round(sin(d) x 65536), d = round(i x 360 / 256) degrees.
struct VibrateSine {
  i32 v[256];
  VibrateSine() {
    for (int i = 0; i < 256; ++i) {
      // The angle is rounded to a whole degree before the sine is taken: entry 1 stands at 1.40625
      // degrees and uses 1 degree, while entry 64 is exactly 90 degrees and holds 65536.
      const double d = std::floor(i * 360.0 / 256.0 + 0.5);
      v[i] = static_cast<i32>(std::floor(std::sin(d * 3.14159265358979323846 / 180.0) * 65536.0 + 0.5));
    }
  }
};
const VibrateSine kVibrateSine;

// The path of the "type-B" vibration, 16.16; point 7 closes the loop.
const Point kVibratePath[8] = {{-65536, 32768}, {65536, 49152},   {0, 32768}, {16384, 0},
                               {-32768, -32768}, {16384, -16384}, {0, 0},     {-65536, 32768}};

}  // namespace

// ---- common ----

u32 CModule_ActiveFilter::GetDataSize() {
  // The saved form has no padding: the noise fields take 1 + 1 + 2 + 2 + 4 + 4 = 14 bytes, against
  // 16 in the parameter block.
  u32 n = 0;
  for (u32 i = 0; i < m_layout.count; ++i) n += m_layout.width[i];
  return n;
}

// Walks the same offsets as SetParam and GetParam, then pads the end to a multiple of 4. For the
// replace fields the single byte lies at 12, the two-byte fields at 14 and 16, and the remaining
// ones start at 20, which makes 44 bytes against 41 saved.
u32 CModule_ActiveFilter::GetBlockSize() const {
  u32 offset = 0;
  for (u32 i = 0; i < m_layout.count; ++i) offset = AlignUp(offset, m_layout.width[i]) + m_layout.width[i];
  return AlignUp(offset, 4);
}

bool CModule_ActiveFilter::ReadData(const u8** cursor, u32* remaining, u16* crc) {
  // The fields are gathered here and copied in one go at the end, so a failed read leaves m_field
  // as it was. Entries past the layout's count become 0.
  i32 fields[kMaxFields] = {};
  for (u32 i = 0; i < m_layout.count; ++i) {
    u8 raw[4];
    if (!BufferRead(cursor, remaining, raw, m_layout.width[i], crc)) {
      TRACE_ERROR();
      return false;
    }
    fields[i] = Load(raw, m_layout.width[i]);
  }
  std::memcpy(m_field, fields, sizeof fields);
  return true;
}

bool CModule_ActiveFilter::WriteData(u8** cursor, u32* room, u16* crc) {
  for (u32 i = 0; i < m_layout.count; ++i) {
    u8 raw[4];
    Store(raw, m_field[i], m_layout.width[i]);
    if (!BufferWrite(cursor, room, raw, m_layout.width[i], crc)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

bool CModule_ActiveFilter::SetParam(const void* block, u32 size) {
  // The size must match the padded block exactly. The running values are not touched here: a
  // filter already under way picks up the new fields at its next recomputation.
  if (!block || size != GetBlockSize()) {
    TRACE_ERROR();
    return false;
  }
  const u8* b = static_cast<const u8*>(block);
  u32 offset = 0;
  for (u32 i = 0; i < m_layout.count; ++i) {
    offset = AlignUp(offset, m_layout.width[i]);
    m_field[i] = Load(b + offset, m_layout.width[i]);
    offset += m_layout.width[i];
  }
  return true;
}

bool CModule_ActiveFilter::GetParam(void* block, u32 size) {
  if (!block || size != GetBlockSize()) {
    TRACE_ERROR();
    return false;
  }
  u8* b = static_cast<u8*>(block);
  // Clears the padding bytes as well, so equal fields give identical blocks.
  std::memset(b, 0, size);
  u32 offset = 0;
  for (u32 i = 0; i < m_layout.count; ++i) {
    offset = AlignUp(offset, m_layout.width[i]);
    Store(b + offset, m_field[i], m_layout.width[i]);
    offset += m_layout.width[i];
  }
  return true;
}

u32 CModule_ActiveFilter::Time() const {
  const u32 t = static_cast<u32>(m_field[TimeField()]);
  return t == 0 ? 1 : t;
}

// The product is taken in 64 bits so that long times don't overflow: 250 of 1000 ms gives 64.
// Callers limit t to Time() first, since a larger t would give more than 256.
u32 CModule_ActiveFilter::Progress(u32 t) const { return static_cast<u32>(static_cast<u64>(t) * 256 / Time()); }

void CModule_ActiveFilter::EndObject() {
  if (m_object) m_object->EndTask();
}

// Adds ms to the effect's time and recomputes once the interval has passed. The time gathered
// since the last tick is handed on in full: with an interval of 30 and updates of 16 ms, the
// second update recomputes with a timer of 32, and the count restarts at 0 without keeping the
// extra 2.
bool CModule_ActiveFilter::StepTimed(u32 ms) {
  const u32 time = Time();
  u64 t = static_cast<u64>(m_elapsed) + ms;
  // The limit holds progress at 256 once the time is over. Later updates still call EndAction and,
  // at each interval, Recompute, so a vibration whose options end nothing goes on shaking at its
  // end range.
  if (t >= time) {
    t = time;
    EndAction();
  }
  m_timer += ms;
  // An interval of 0 recomputes on each update.
  if (m_timer >= static_cast<u32>(m_field[IntervalField()])) {
    if (Recompute(Progress(static_cast<u32>(t)), m_timer) && m_object) m_object->Invalidate(nullptr);
    m_timer = 0;
  }
  m_elapsed = static_cast<u32>(t);
  return true;
}

// ---- 113 random noise ----

CModule_ActiveFilter_RandomNoise::CModule_ActiveFilter_RandomNoise() : CModule_ActiveFilter(kNoiseLayout) {}

bool CModule_ActiveFilter_RandomNoise::Restore() {
  m_elapsed = m_timer = 0;
  // Draws use seed 0 until the first tick. Between ticks the seed stays the same, so a redraw for
  // another reason repeats the same seed and level.
  m_seed = 0;
  m_level = static_cast<u32>(m_field[2]);
  return true;
}

bool CModule_ActiveFilter_RandomNoise::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  std::snprintf(text, size, "Mode=0x%02x, Blend=%s, BeginOpa=%u, EndOpa=%u, Time=%u, Interval=%u", m_field[0],
                GetBlendModeName(static_cast<u32>(m_field[1])), m_field[2], m_field[3], static_cast<u32>(m_field[4]),
                static_cast<u32>(m_field[5]));
  return true;
}

void CModule_ActiveFilter_RandomNoise::EndAction() {
  // Without this bit the filter stays on the object at its end level.
  if (m_field[0] & 0x10) EndObject();
}

bool CModule_ActiveFilter_RandomNoise::Recompute(u32 f, u32) {
  m_level = static_cast<u32>(Between(m_field[2], m_field[3], f));
  m_seed = EngineRandom();
  // A redraw is asked for even at an unchanged level, because each tick takes a new seed.
  return true;
}

bool CModule_ActiveFilter_RandomNoise::Draw(CDDS* dst, u8*, i32, CDDS*, u8*, i32, const Rect* bounds,
                                            const AreaList*) {
  if (!dst) return true;
  // The target is passed as both surfaces, so no scratch is needed. Bit 0 of the mode goes in
  // inverted: a clear bit passes true.
  FilterRandomNoise(dst, nullptr, dst, bounds, (m_field[0] & 1) == 0, static_cast<i32>(m_level), m_seed,
                    static_cast<u32>(m_field[1]));
  return true;
}

// ---- 114 replace ----

CModule_ActiveFilter_Replace::CModule_ActiveFilter_Replace() : CModule_ActiveFilter(kReplaceLayout) {}

bool CModule_ActiveFilter_Replace::Restore() {
  m_elapsed = m_timer = 0;
  m_opacity = static_cast<u16>(m_field[4]);
  // In default mode field 9 is the start angle. In centre mode it is an offset for the centre, and
  // the value kept in m_angle takes no part in the drawing.
  m_angle = m_field[9];
  m_amplitude = static_cast<i32>(static_cast<i64>(m_field[7]) * 65536);
  m_phase = 0;
  const u32 image = static_cast<u32>(m_field[6]);
  // The mask is loaded only when none is held or the image number has changed, so restarting the
  // effect with the same image costs no load. The number is noted only after a successful load.
  if (!m_phaseMap.GetPlane() || m_loadedMask != image) {
    if (!LoadMaskPlane(&m_phaseMap, image)) {
      TRACE_ERROR();
      return false;
    }
    m_loadedMask = image;
  }
  return true;
}

bool CModule_ActiveFilter_Replace::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  const i32* f = m_field;
  // Fields 9 and 10 are an angle and its move in default mode but centre coordinates in centre
  // mode, so the text labels them by mode.
  if (CentreMode())
    std::snprintf(text, size,
                  "[mode center] Option=0x%08x, Time=%u, Interval=%u, Blend=%s, BeginOpa=%u, EndOpa=%u, Image=%u, "
                  "AmLenBegin=%d, AmLenEnd=%d, ConterX=%d, CenterY=%d, FreqMove=%d",
                  f[0], f[1], f[2], GetBlendModeName(static_cast<u32>(f[3])), f[4], f[5], f[6], f[7], f[8], f[9],
                  f[10], f[11]);
  else
    std::snprintf(text, size,
                  "[mode default] Option=0x%08x, Time=%u, Interval=%u, Blend=%s, BeginOpa=%u, EndOpa=%u, Image=%u, "
                  "AmLenBegin=%d, AmLenEnd=%d, AmAngle=%d, AmAngleMove=%d, FreqMove=%d",
                  f[0], f[1], f[2], GetBlendModeName(static_cast<u32>(f[3])), f[4], f[5], f[6], f[7], f[8], f[9],
                  f[10], f[11]);
  return true;
}

void CModule_ActiveFilter_Replace::EndAction() {
  if (m_field[0] & 1) EndObject();
}

bool CModule_ActiveFilter_Replace::Recompute(u32 f, u32) {
  const u16 opacity = static_cast<u16>(Between(m_field[4], m_field[5], f));
  // The phase counts thousandths of a cycle: 950 with a move of 100 wraps to 50. The remainder
  // keeps its sign, so a negative move gives phases from -999 to 0.
  const i32 phase = (m_field[11] + m_phase) % 1000;
  const i32 angle = CentreMode() ? m_angle : m_angle + m_field[10];
  const i32 amplitude = Between16(m_field[7], m_field[8], f);
  // Only a real change asks for a redraw. With equal begin and end values and no moves, the ticks
  // leave the object alone.
  const bool changed = opacity != m_opacity || phase != m_phase || angle != m_angle || amplitude != m_amplitude;
  m_opacity = opacity;
  m_phase = phase;
  m_angle = angle;
  m_amplitude = amplitude;
  return changed;
}

// Keeps the direction map in step with the object. The centre is the pivot plus fields 9 and 10,
// and the map is built again only when that centre or the object's size differs from the last
// build.
bool CModule_ActiveFilter_Replace::UpdateDirectionMap() {
  if (!m_object) {
    TRACE_ERROR();
    return false;
  }
  const CObject::Placement p = m_object->GetPlacement();
  const Point centre{p.pivot.x + m_field[9], p.pivot.y + m_field[10]};
  Size size{0, 0};
  m_object->GetSize(&size);
  if (m_directionMap.GetPlane() && centre.x == m_mapCentre.x && centre.y == m_mapCentre.y &&
      size.cx == m_mapSize.cx && size.cy == m_mapSize.cy)
    return true;
  if (size.cx <= 0 || size.cy <= 0) {
    // Dropping the plane also disables the early return above, so an outdated map cannot be taken
    // for a current one.
    m_directionMap.Release();
    TRACE_ERROR();
    return false;
  }
  // The plane is twice as wide as the object, because each pixel has two signed bytes: a 640 by
  // 480 object needs 1280 by 480.
  if (!m_directionMap.Create(2 * static_cast<u32>(size.cx), static_cast<u32>(size.cy), 1, true) ||
      !MakeRadialDirectionMap(reinterpret_cast<i8*>(m_directionMap.GetTopRow()), m_directionMap.GetPitch(), size.cx,
                              size.cy, centre.x, centre.y)) {
    TRACE_ERROR();
    return false;
  }
  // Noted only after a successful build, so a failed build for a new centre or size is tried again
  // at the next call.
  m_mapCentre = centre;
  m_mapSize = size;
  ++m_directionBuilds;
  return true;
}

bool CModule_ActiveFilter_Replace::Draw(CDDS* dst, u8*, i32, CDDS* scratch, u8*, i32, const Rect* bounds,
                                        const AreaList*) {
  if (!dst || !scratch || !bounds || !m_phaseMap.GetPlane()) return true;
  // The phase map is read at the rectangle's coordinates: it must cover them.
  if (bounds->left < 0 || bounds->top < 0 || static_cast<u32>(bounds->right) > m_phaseMap.GetWidth() ||
      static_cast<u32>(bounds->bottom) > m_phaseMap.GetHeight()) {
    TRACE_ERROR();
    return true;
  }
  // Turns thousandths into 1/65536 of a cycle: 250 becomes 16384. A phase of -250 wraps to a large
  // unsigned value whose low 16 bits are 49152, which is the same point as 750.
  const u32 phase16 = static_cast<u32>(static_cast<i64>(m_phase) * 65536 / 1000);
  Rect out{0, 0, 0, 0};
  bool ran;
  if (CentreMode()) {
    if (!UpdateDirectionMap()) return false;
    // The direction map is read from the rectangle's own origin.
    if (bounds->right - bounds->left > m_mapSize.cx || bounds->bottom - bounds->top > m_mapSize.cy) {
      TRACE_ERROR();
      return true;
    }
    ran = FilterReplaceDirectional(scratch, &out, dst, bounds, m_phaseMap.GetTopRow(), m_phaseMap.GetPitch(),
                                   reinterpret_cast<const i8*>(m_directionMap.GetTopRow()),
                                   m_directionMap.GetPitch(), m_amplitude, phase16);
  } else {
    // The angle is in tenths of a degree, 3600 to the full turn. At angle 0 the displacement is
    // wholly along y; with a length of 8 and an angle of 900, ax is about -524288, or -8 pixels,
    // and ay is about 0.
    const float theta = static_cast<float>(m_angle) * 6.2831853f / 3600.0f;
    // The division drops the fraction, so 8.75 pixels count as 8. Centre mode passes the amplitude
    // with its fraction.
    const float length = static_cast<float>(m_amplitude / 65536);
    const i32 ax = static_cast<i32>(-std::sin(theta) * length * 65536.0f);
    const i32 ay = static_cast<i32>(std::cos(theta) * length * 65536.0f);
    ran = FilterReplace(scratch, &out, dst, bounds, m_phaseMap.GetTopRow(), m_phaseMap.GetPitch(), nullptr, ax, ay,
                        phase16);
  }
  if (!ran) return true;
  // The result lies at the scratch surface's origin, while out gives its place on the target. The
  // target still holds the unfiltered picture at this point, so the opacity mixes the two.
  const Rect src{0, 0, out.right - out.left, out.bottom - out.top};
  BlendBlt(dst, nullptr, 0, nullptr, out.left, out.top, scratch, 0, 0, nullptr, 0, &src, m_opacity,
           static_cast<u32>(m_field[3]), nullptr);
  return true;
}

// ---- 115 vibrate ----

CModule_ActiveFilter_Vibrate::CModule_ActiveFilter_Vibrate() : CModule_ActiveFilter(kVibrateLayout) {}

bool CModule_ActiveFilter_Vibrate::Restore() {
  m_elapsed = m_timer = 0;
  // With both phases at 0, type A starts without a shift, since the sine of 0 is 0. Type B starts
  // on the first path point: minus one x range and plus half a y range.
  m_phaseX = m_phaseY = 0;
  m_rangeX = static_cast<i32>(static_cast<i64>(m_field[5]) * 65536);
  m_rangeY = static_cast<i32>(static_cast<i64>(m_field[6]) * 65536);
  return true;
}

bool CModule_ActiveFilter_Vibrate::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  const i32* f = m_field;
  // Type B moves along its path with one speed, so field 4 is left out of its text.
  if (f[0] & 1)
    std::snprintf(text, size,
                  "[type-B] Option=0x%08x, Time=%u, Interval=%u, Speed=%u, BeginRangeX=%d, BeginRangeY=%d, "
                  "EndRangeX=%d, EndRangeY=%d",
                  f[0], f[1], f[2], f[3], f[5], f[6], f[7], f[8]);
  else
    std::snprintf(text, size,
                  "[type-A] Option=0x%08x, Time=%u, Interval=%u, SpeedX=%u, SpeedY=%u, BeginRangeX=%d, "
                  "BeginRangeY=%d, EndRangeX=%d, EndRangeY=%d",
                  f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
  return true;
}

void CModule_ActiveFilter_Vibrate::EndAction() {
  // When both bits are set, ending the object takes precedence over marking this module finished.
  if (m_field[0] & 0x10)
    EndObject();
  else if (m_field[0] & 0x20)
    m_state |= kStateFinished;
}

bool CModule_ActiveFilter_Vibrate::Recompute(u32 f, u32 timer) {
  m_rangeX = Between16(m_field[5], m_field[7], f);
  m_rangeY = Between16(m_field[6], m_field[8], f);
  const u32 speedX = static_cast<u32>(m_field[3]), speedY = static_cast<u32>(m_field[4]);
  if (m_field[0] & 1) {
    // In type B m_phaseX is the way along a path segment and m_phaseY the segment's number. With
    // speed 1000 and ticks of 32 ms, m_phaseX goes to 32000 and 64000; the next sum, 96000, passes
    // 65536, so the next segment starts at 0 and the rest is dropped. One tick enters at most one
    // new segment.
    const u64 next = static_cast<u64>(m_phaseX) + static_cast<u64>(speedX) * timer;
    if (next >= 65536) {
      m_phaseY = (m_phaseY + 1) % 7;
      m_phaseX = 0;
    } else {
      m_phaseX = static_cast<u32>(next);
    }
  } else {
    // The phases may overflow 32 bits without a jump in the motion, because GetShift reads only
    // bits 8 to 15: one sine cycle is 65536.
    m_phaseX += speedX * timer;
    m_phaseY += speedY * timer;
  }
  return true;
}

// Scales a 16.16 direction by the 16.16 range and returns whole pixels. In type A a phase of 16384
// selects table entry 64, which is 65536, so a range of 10 pixels gives a shift of 10. The shifts
// round downwards: half a pixel to the negative side becomes -1.
Point CModule_ActiveFilter_Vibrate::GetShift() const {
  i64 px, py;
  if (m_field[0] & 1) {
    const Point& a = kVibratePath[m_phaseY % 7];
    // The remainder keeps the first index at 6 or below, so the second one reaches at most point
    // 7.
    const Point& b = kVibratePath[m_phaseY % 7 + 1];
    const i64 u = m_phaseX;
    px = a.x + (((static_cast<i64>(b.x) - a.x) * u) >> 16);
    py = a.y + (((static_cast<i64>(b.y) - a.y) * u) >> 16);
  } else {
    px = kVibrateSine.v[(m_phaseX >> 8) & 255];
    py = kVibrateSine.v[(m_phaseY >> 8) & 255];
  }
  return {static_cast<i32>(((px * m_rangeX) >> 16) >> 16), static_cast<i32>(((py * m_rangeY) >> 16) >> 16)};
}

bool CModule_ActiveFilter_Vibrate::Draw(CDDS* dst, u8*, i32, CDDS*, u8*, i32, const Rect* bounds, const AreaList*) {
  if (!dst || !bounds) return true;
  const Point d = GetShift();
  ScrollSurfaceRect(dst, bounds, bounds, d.x, d.y);
  return true;
}

// ---- 116 blur ----

CModule_ActiveFilter_Blur::CModule_ActiveFilter_Blur() : CModule_ActiveFilter(kBlurLayout) {}

bool CModule_ActiveFilter_Blur::Restore() {
  m_elapsed = 0;
  m_firstDraw = true;
  m_weight = static_cast<u32>(m_field[1]);
  // The history is dropped so that the next draw creates one for the target of that moment and no
  // trail from an earlier run remains.
  m_history.Release();
  return true;
}

bool CModule_ActiveFilter_Blur::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  std::snprintf(text, size, "Time=%u, BeginOpa=%u, EndOpa=%u", static_cast<u32>(m_field[0]), m_field[1], m_field[2]);
  return true;
}

// Steps the blur without an interval: each update computes a new weight and asks for a redraw,
// because the trail changes from one draw to the next even on a still picture.
bool CModule_ActiveFilter_Blur::Update(u32 ms) {
  const u32 time = Time();
  u64 t = static_cast<u64>(m_elapsed) + ms;
  if (t >= time) {
    t = time;
    // The object ends by itself only when the end weight is 256. With another end weight the blur
    // carries on at that weight.
    if (m_field[2] == 256) EndObject();
  }
  // The weight is held at 256 until something has been drawn, since the history has no earlier
  // picture to mix in.
  m_weight = m_firstDraw ? 256 : static_cast<u32>(Between(m_field[1], m_field[2], Progress(static_cast<u32>(t))));
  m_elapsed = static_cast<u32>(t);
  if (m_object) m_object->Invalidate(nullptr);
  return true;
}

bool CModule_ActiveFilter_Blur::Draw(CDDS* dst, u8*, i32, CDDS*, u8*, i32, const Rect*, const AreaList*) {
  if (!dst) return true;
  // The history takes its size and depth from the first target drawn after Restore. Later draws
  // need a target of the same form until Restore drops it.
  if (!m_history.GetPlane()) {
    DDPixelFormat pf{};
    dst->GetPixelFormat(&pf);
    if (!BlurPrepare(&m_history, static_cast<u32>(dst->GetWidth()), static_cast<u32>(dst->GetHeight()),
                     pf.rgbBitCount)) {
      TRACE_ERROR();
      return false;
    }
  }
  BlurApply(dst, &m_history, m_firstDraw ? 256 : m_weight);
  m_firstDraw = false;
  return true;
}

// ---- 117 raster scroll ----

CModule_ActiveFilter_RasterScroll::CModule_ActiveFilter_RasterScroll() : CModule_ActiveFilter(kRasterLayout) {}

bool CModule_ActiveFilter_RasterScroll::Restore() {
  m_elapsed = m_timer = 0;
  m_opacity = static_cast<u16>(m_field[4]);
  m_amplitude = static_cast<u16>(m_field[6]);
  m_waveLength = static_cast<u16>(m_field[8]);
  m_period = 0;
  // Makes the first draw compute the offsets, before any tick has come.
  m_rebuild = true;
  return true;
}

bool CModule_ActiveFilter_RasterScroll::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  const i32* f = m_field;
  std::snprintf(text, size,
                "Option=0x%08x, Time=%u, Interval=%u, Blend=%s, Opa=%u->%u, Amp=%d->%d, WavLen=%d->%d, "
                "PeriodMove=%d  [ Opa=%u, Amp=%d, WavLen=%d, Period=%d ]",
                f[0], f[1], f[2], GetBlendModeName(static_cast<u32>(f[3])), f[4], f[5], f[6], f[7], f[8], f[9], f[10],
                m_opacity, m_amplitude, m_waveLength, m_period);
  return true;
}

void CModule_ActiveFilter_RasterScroll::EndAction() {
  if (m_field[0] & 1) EndObject();
}

bool CModule_ActiveFilter_RasterScroll::Recompute(u32 f, u32) {
  const u16 opacity = static_cast<u16>(Between(m_field[4], m_field[5], f));
  const u16 amplitude = static_cast<u16>(Between(m_field[6], m_field[7], f));
  const u16 waveLength = static_cast<u16>(Between(m_field[8], m_field[9], f));
  const i32 period = (m_field[10] + m_period) % 1000;
  const bool changed =
      opacity != m_opacity || amplitude != m_amplitude || waveLength != m_waveLength || period != m_period;
  m_opacity = opacity;
  m_amplitude = amplitude;
  m_waveLength = waveLength;
  m_period = period;
  // Only marks the offsets as outdated: the number of rows depends on the target, which is known
  // in Draw.
  if (changed) m_rebuild = true;
  return changed;
}

bool CModule_ActiveFilter_RasterScroll::RebuildOffsets(u32 needed, u32 limit) {
  Size size{0, 0};
  if (!m_object || !m_object->GetSize(&size) || size.cy < 0) {
    TRACE_ERROR();
    return false;
  }
  // One offset per row of the object, never more than the target has rows,
  // and at least down to the bottom of the rectangle drawn.
  u32 rows = static_cast<u32>(size.cy) < limit ? static_cast<u32>(size.cy) : limit;
  if (rows < needed) rows = needed;
  // The table only grows, so a smaller rectangle later on needs no new allocation.
  if (m_offsets.size() < rows) m_offsets.resize(rows);
  // Both values are in 1/65536 of a cycle. A period of 250 starts at 16384, and a wave length of
  // 32 gives a step of 2048, so 32 rows make one wave. A wave length of 0 gives step 0, with no
  // change from row to row.
  const u32 phase = m_period != 0 ? static_cast<u32>(static_cast<i64>(m_period) * 65536 / 1000) : 0;
  const u32 step = m_waveLength != 0 ? static_cast<u32>(static_cast<i64>(65536) / m_waveLength) : 0;
  if (rows > 0) MakeRasterScrollOffsets(m_offsets.data(), static_cast<i32>(rows), phase, step, m_amplitude);
  m_rebuild = false;
  return true;
}

bool CModule_ActiveFilter_RasterScroll::Draw(CDDS* dst, u8*, i32, CDDS* scratch, u8*, i32, const Rect* bounds,
                                             const AreaList*) {
  if (!dst || !bounds) return true;
  // The offsets are read by the row number on the target, down to the bottom
  // of the rectangle cut to the target.
  const i32 targetRows = dst->GetHeight() > 0 ? dst->GetHeight() : 0;
  const i32 bottom = bounds->bottom < targetRows ? bounds->bottom : targetRows;
  const u32 needed = bottom > 0 ? static_cast<u32>(bottom) : 0;
  // A rectangle reaching below the computed rows forces a rebuild even when no value has changed.
  if ((m_rebuild || m_offsets.size() < needed) && !RebuildOffsets(needed, static_cast<u32>(targetRows))) return false;
  if (m_opacity == 0) return true;
  const u32 blend = static_cast<u32>(m_field[3]);
  Rect out{0, 0, 0, 0};
  // In these cases the rows are moved in place and nothing is blended, so no scratch is needed.
  // For blend 5 the opacity matters only when it is 0, which has already returned.
  if (blend == 5 || (blend == 0 && m_opacity >= 256)) {
    FilterRasterScroll(dst, &out, dst, bounds, m_offsets.data());
    return true;
  }
  if (!scratch || !FilterRasterScroll(scratch, &out, dst, bounds, m_offsets.data())) return true;
  const Rect src{0, 0, out.right - out.left, out.bottom - out.top};
  BlendBlt(dst, nullptr, 0, nullptr, out.left, out.top, scratch, 0, 0, nullptr, 0, &src, m_opacity, blend, nullptr);
  return true;
}
