/*
 * Plays key frames into an object's geometry, opacity and picture. Keys arrive through ReadData or
 * SetParam, and Restore must follow before anything moves: unless a start was captured earlier, it
 * fills the first key from the object, then builds the sequence and starts the player. Update
 * advances the player, whose interpolator blends a window of four keys, and Apply writes the
 * result to the object. The bits of m_option steer these stages: which fields are saved and
 * applied, how the sequence repeats, and whether values are offsets from a captured base.
 */
#include "Game/AdvObject/Module/Aom_KeyFrameMotion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Game/AdvObject/AdvObject.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Trace.h"

// The tangents at p1 and p2 are scaled by dt1, so uneven key spacing does not bend the curve too
// far. With equal spans and values 0, 10, 20, 30 both tangents are 10, and t = 0.5 gives 5 + 10 +
// 1.25 - 1.25 = 15.
float HermiteInterpolate(double dt0, double dt1, double dt2, double p0, double p1, double p2, double p3, double t) {
  const double t2 = t * t, t3 = t2 * t;
  const double h00 = 2 * t3 - 3 * t2 + 1, h01 = -2 * t3 + 3 * t2;
  const double h10 = t3 - 2 * t2 + t, h11 = t3 - t2;
  // A span sum of 0 (keys at one time) has no tangent to speak of.
  const double m1 = dt0 + dt1 != 0 ? (p2 - p0) * dt1 / (dt0 + dt1) : 0.0;
  const double m2 = dt1 + dt2 != 0 ? (p3 - p1) * dt1 / (dt1 + dt2) : 0.0;
  return static_cast<float>(h00 * p1 + h01 * p2 + h10 * m1 + h11 * m2);
}

namespace {

using Motion = CModule_Animation_KeyFrameMotion;

// The fields of one key frame in the saved form, in order, for an option word.
u32 FrameItems(u32 option, MotionKeyFrame& k, BufferItem* items) {
  // Option 0 saves nothing for a frame, not even its time, so callers must cope with an empty
  // list. The items point into k, which must outlive them.
  if (option == 0) return 0;
  u32 n = 0;
  items[n++] = {&k.time, 4};
  if (option & Motion::kPicture) items[n++] = {&k.pictureIndex, 1};
  if (option & Motion::kOffset) {
    items[n++] = {&k.offsetX, 4};
    items[n++] = {&k.offsetY, 4};
    items[n++] = {&k.offsetMode, 1};
  }
  if (option & Motion::kPosition) {
    items[n++] = {&k.positionX, 4};
    items[n++] = {&k.positionY, 4};
    items[n++] = {&k.positionMode, 1};
  }
  if (option & Motion::kScale) {
    items[n++] = {&k.scaleX, 4};
    items[n++] = {&k.scaleY, 4};
    items[n++] = {&k.scaleMode, 1};
  }
  if (option & Motion::kAngle) {
    items[n++] = {&k.angle, 4};
    items[n++] = {&k.angleMode, 1};
  }
  if (option & Motion::kOpacity) {
    items[n++] = {&k.opacity, 2};
    items[n++] = {&k.opacityMode, 1};
  }
  return n;
}

// The largest list has 15 items: time, picture, three groups of three, and two each for angle and
// opacity. A new field group needs this bound checked again.
constexpr u32 kMaxFrameItems = 16;

// Blends one value between the current key c and the next key n; f is the 16.16 fraction of the
// way. p and a are the outer neighbours, which only the curve uses. An unknown mode yields 0, not
// the current value.
i32 Group(u8 mode, i32 p, i32 c, i32 n, i32 a, const KeyFrame* w, i32 f) {
  switch (mode) {
    case kMotionHold:
      return c;
    case kMotionNearest:
      // Any bit from 0x8000 up means half way or more, so the value switches to n exactly at f =
      // 0x8000.
      return (static_cast<u32>(f) & 0xFFFF8000u) == 0 ? c : n;
    case kMotionLinear:
      // The product is widened to 64 bits before the shift. From 10 to 20 at f = 0x4000 the step
      // is 2.5, shifted down to 2, so the result is 12.
      return c + static_cast<i32>((static_cast<i64>(n - c) * f) >> 16);
    case kMotionCurve:
      // A key's length is taken as the span leading into it, hence w[1] to w[3] and not w[0]. The
      // curve can pass beyond both c and n.
      return static_cast<i32>(HermiteInterpolate(w[1].length, w[2].length, w[3].length, p, c, n, a, f / 65536.0));
    default:
      return 0;
  }
}

}  // namespace

// Sizes come from the same item list that reading and writing use, so they cannot drift apart.
// Option 0x240 (position and opacity) gives 4 + 9 + 3 = 16 bytes. The field count is by group,
// with time as one, so here it is 3.
u32 Motion::GetFrameSize(u32 option, u32* fieldCount) {
  MotionKeyFrame k{};
  BufferItem items[kMaxFrameItems];
  const u32 n = FrameItems(option, k, items);
  u32 size = 0;
  for (u32 i = 0; i < n; ++i) size += items[i].size;
  if (fieldCount) {
    u32 fields = option ? 1 : 0;
    for (u32 bit : {kPicture, kOffset, kPosition, kScale, kAngle, kOpacity})
      if (option & bit) ++fields;
    *fieldCount = fields;
  }
  return size;
}

// Both outputs are assigned only after every frame has been read, so a failure leaves the caller's
// option and keys as they were. The cursor may have moved by then.
bool Motion::ReadKeyFrames(const u8** cursor, u32* remaining, u16* crc, u32* option,
                           std::vector<MotionKeyFrame>* keys) {
  u32 opt = 0;
  u16 count = 0;
  if (!option || !keys || !BufferRead(cursor, remaining, &opt, 4, crc) ||
      !BufferRead(cursor, remaining, &count, 2, crc) || count == 0 || count > kMaxKeys) {
    TRACE_ERROR();
    return false;
  }
  // Refused before the array is made when the frames cannot all be there.
  if (static_cast<u64>(GetFrameSize(opt, nullptr)) * count > *remaining) {
    TRACE_ERROR();
    return false;
  }
  // Frames start zeroed because fields absent from the option word are not read and must still
  // have a defined value.
  std::vector<MotionKeyFrame> read(count, MotionKeyFrame{});
  for (MotionKeyFrame& k : read) {
    BufferItem items[kMaxFrameItems];
    const u32 n = FrameItems(opt, k, items);
    if (n && !BufferReadList(items, n, cursor, remaining, crc)) {
      TRACE_ERROR();
      return false;
    }
  }
  *option = opt;
  *keys = std::move(read);
  return true;
}

u32 Motion::GetDataSize() {
  // The 6 bytes are the option word and the 16-bit count; the base block is seven 4-byte values
  // and a 2-byte opacity. Two keys of 16 bytes make 6 + 30 + 32 = 68.
  return 6 + kBaseBlockSize + static_cast<u32>(m_keys.size()) * GetFrameSize(m_option, nullptr);
}

bool Motion::ReadData(const u8** cursor, u32* remaining, u16* crc) {
  u32 option = 0;
  std::vector<MotionKeyFrame> keys;
  if (!ReadKeyFrames(cursor, remaining, crc, &option, &keys)) return false;
  // A loaded kCaptured bit makes Restore keep these base values and the saved first key instead of
  // sampling the object again.
  if (option & kCaptured) {
    const BufferItem base[] = {{&m_baseOffset[0], 4},   {&m_baseOffset[1], 4}, {&m_basePosition[0], 4},
                               {&m_basePosition[1], 4}, {&m_baseScale[0], 4},  {&m_baseScale[1], 4},
                               {&m_baseAngle, 4},       {&m_baseOpacity, 2}};
    if (!BufferReadList(base, 8, cursor, remaining, crc)) {
      TRACE_ERROR();
      return false;
    }
  }
  m_option = option;
  m_keys = std::move(keys);
  return true;
}

bool Motion::WriteData(u8** cursor, u32* room, u16* crc) {
  const u16 count = static_cast<u16>(m_keys.size());
  if (!BufferWrite(cursor, room, &m_option, 4, crc) || !BufferWrite(cursor, room, &count, 2, crc)) {
    TRACE_ERROR();
    return false;
  }
  for (MotionKeyFrame& k : m_keys) {
    BufferItem items[kMaxFrameItems];
    const u32 n = FrameItems(m_option, k, items);
    if (n && !BufferWriteList(items, n, cursor, room, crc)) {
      TRACE_ERROR();
      return false;
    }
  }
  const BufferItem base[] = {{&m_baseOffset[0], 4},   {&m_baseOffset[1], 4}, {&m_basePosition[0], 4},
                             {&m_basePosition[1], 4}, {&m_baseScale[0], 4},  {&m_baseScale[1], 4},
                             {&m_baseAngle, 4},       {&m_baseOpacity, 2}};
  if (!BufferWriteList(base, 8, cursor, room, crc)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// Makes the loaded keys playable. It can be called again: the captured start is kept, while the
// sequence and player are rebuilt from the beginning.
bool Motion::Restore() {
  // Cleared first, so that after a failure below Update does nothing instead of driving a
  // half-built player.
  m_started = false;
  if (m_keys.empty() || !m_object) {
    TRACE_ERROR();
    return false;
  }
  // The start is sampled once only. A second Restore, or one after loading a save, may find the
  // object already moved, and sampling then would shift the whole motion.
  if (!(m_option & kCaptured)) {
    MotionKeyFrame& k = m_keys[0];
    k.time = 1000;
    k.positionMode = k.scaleMode = k.angleMode = k.opacityMode = 0;
    Point offset{}, position{}, scale{};
    m_object->GetOffset(&offset);
    m_object->GetPosition(&position);
    m_object->GetScale(&scale);
    const i32 angle = m_object->GetAngle();
    const u16 opacity = m_object->GetOpacity();
    // In a relative motion the object's values go to the base and the first key becomes zero, so
    // later keys are distances. With the object at x = 100, a key with positionX 50 puts it at
    // 150.
    if (m_option & kRelative) {
      k.offsetX = k.offsetY = k.positionX = k.positionY = k.scaleX = k.scaleY = k.angle = 0;
      k.opacity = 0;
      m_baseOffset[0] = offset.x;
      m_baseOffset[1] = offset.y;
      m_basePosition[0] = position.x;
      m_basePosition[1] = position.y;
      m_baseScale[0] = scale.x;
      m_baseScale[1] = scale.y;
      m_baseAngle = angle;
      m_baseOpacity = opacity;
    } else {
      k.offsetX = offset.x;
      k.offsetY = offset.y;
      k.positionX = position.x;
      k.positionY = position.y;
      k.scaleX = scale.x;
      k.scaleY = scale.y;
      k.angle = angle;
      k.opacity = static_cast<i16>(opacity);
    }
    m_option |= kCaptured;
  }
  // The player is bound to m_sequence, so it lets go before the sequence is cleared.
  m_player.Release();
  m_sequence.Clear();
  // The triples carry pointers into m_keys, so the vector must be complete here, and changing it
  // later calls for another Restore.
  std::vector<KeyFrameTriple> triples(m_keys.size());
  for (size_t i = 0; i < m_keys.size(); ++i)
    triples[i] = {static_cast<i32>(m_keys[i].time), 0, &m_keys[i]};
  u32 repeat = m_option & kRepeatMask;
  // The two repeat bits can hold 3, which is treated as 0; the sequence receives only 0, 1 or 2.
  if (repeat == 3) repeat = 0;
  if (!m_sequence.Build(static_cast<u32>(triples.size()), triples.data(), KeyFrameSequence::kAbsolute | repeat)) {
    TRACE_ERROR();
    return false;
  }
  if (!m_player.Init(1, sizeof(MotionKeyFrame)) || !m_player.Bind(0, &m_sequence) ||
      !m_player.SetInterpolator(Interpolate) || !m_player.Start(0)) {
    TRACE_ERROR();
    return false;
  }
  m_started = true;
  return true;
}

// Callback for the player: w holds the previous, current, next and after-next keys. The size check
// guards the casts, since the data arrives untyped.
bool Motion::Interpolate(void* out, const KeyFrame* w, i32 f, u32 keySize) {
  if (!out || !w || keySize != sizeof(MotionKeyFrame)) return false;
  const MotionKeyFrame* p = static_cast<const MotionKeyFrame*>(w[0].data);
  const MotionKeyFrame* c = static_cast<const MotionKeyFrame*>(w[1].data);
  const MotionKeyFrame* n = static_cast<const MotionKeyFrame*>(w[2].data);
  const MotionKeyFrame* a = static_cast<const MotionKeyFrame*>(w[3].data);
  if (!p || !c || !n || !a) return false;
  MotionKeyFrame& o = *static_cast<MotionKeyFrame*>(out);
  // The mode is taken from the next key, so a key's mode describes how the motion arrives at it,
  // not how it leaves. x and y of a pair share one mode.
  auto g = [&](u8 mode, i32 MotionKeyFrame::*field) {
    return Group(mode, p->*field, c->*field, n->*field, a->*field, w, f);
  };
  o.offsetX = g(n->offsetMode, &MotionKeyFrame::offsetX);
  o.offsetY = g(n->offsetMode, &MotionKeyFrame::offsetY);
  o.positionX = g(n->positionMode, &MotionKeyFrame::positionX);
  o.positionY = g(n->positionMode, &MotionKeyFrame::positionY);
  o.scaleX = g(n->scaleMode, &MotionKeyFrame::scaleX);
  o.scaleY = g(n->scaleMode, &MotionKeyFrame::scaleY);
  o.angle = g(n->angleMode, &MotionKeyFrame::angle);
  // Opacity is 16 bits wide, so it cannot go through g, which takes pointers to i32 members.
  o.opacity = static_cast<i16>(Group(n->opacityMode, p->opacity, c->opacity, n->opacity, a->opacity, w, f));
  // The picture index is not interpolated: the current key's holds.
  o.pictureIndex = c->pictureIndex;
  return true;
}

// Writes only the groups named in the option word; the object's other values stay under the
// control of whoever set them.
bool Motion::Apply() {
  if (!m_object) {
    TRACE_ERROR();
    return false;
  }
  MotionKeyFrame o{};
  if (!m_player.Interpolate(&o, nullptr, nullptr)) {
    TRACE_ERROR();
    return false;
  }
  const bool rel = (m_option & kRelative) != 0;
  if (m_option & kOffset)
    m_object->SetOffset(o.offsetX + (rel ? m_baseOffset[0] : 0), o.offsetY + (rel ? m_baseOffset[1] : 0));
  if (m_option & kPosition)
    m_object->SetPosition(o.positionX + (rel ? m_basePosition[0] : 0), o.positionY + (rel ? m_basePosition[1] : 0));
  if (m_option & kScale)
    m_object->SetScale(o.scaleX + (rel ? m_baseScale[0] : 0), o.scaleY + (rel ? m_baseScale[1] : 0));
  // The remainder keeps its sign, so -3700 becomes -100, and the result fits 16 bits.
  if (m_option & kAngle) m_object->SetAngle(static_cast<i16>((o.angle + (rel ? m_baseAngle : 0)) % 3600));
  if (m_option & kOpacity) {
    // The sum stays signed so that an overshooting curve or a negative relative key can be
    // clamped: 256 - 300 = -44 ends as 0.
    const i16 v = static_cast<i16>(o.opacity + (rel ? static_cast<i16>(m_baseOpacity) : 0));
    m_object->SetOpacity(std::clamp<i16>(v, 0, 256));
  }
  if (m_option & kPicture) m_object->SetPictureIndex(o.pictureIndex);
  m_object->AddState(CObject::kStateGeometry);
  return true;
}

bool Motion::Update(u32 ms) {
  if (!m_started) return true;
  if (GetSystemInf().IsAnimationEnabled(2, false)) {
    // Advance takes a signed time, and a larger ms would turn negative without the cap.
    m_player.Advance(static_cast<i32>(std::min<u32>(ms, 0x7FFFFFFF)));
    if (!Apply()) {
      TRACE_ERROR();
      return false;
    }
    // Tested after Apply, so the last key reaches the object before the module reports itself
    // finished.
    if (m_player.IsEndReached()) m_state |= kStateFinished;
  } else if (!m_player.HasLoopingChannel()) {
    Finish();
    m_state |= kStateFinished;
  }
  return true;
}

bool Motion::IsActive() { return m_started && !m_player.IsEndReached(); }

bool Motion::Finish() {
  if (!IsActive()) return true;
  // Advancing by the full length passes the end from any point in the sequence, so the time
  // already played need not be known.
  m_player.Advance(m_sequence.GetTotal());
  if (!Apply()) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// Copies the caller's keys but does not touch the running sequence, so Restore must follow. The
// option is stored as given: with kCaptured set, the base values in the block are used as they
// are.
bool Motion::SetParam(const void* block, u32 size) {
  if (!block || size != sizeof(MotionParamBlock)) {
    TRACE_ERROR();
    return false;
  }
  MotionParamBlock b;
  std::memcpy(&b, block, sizeof b);
  if (!b.keys || b.count == 0 || b.count > kMaxKeys) {
    TRACE_ERROR();
    return false;
  }
  m_keys.assign(b.keys, b.keys + b.count);
  m_option = b.option;
  m_baseOffset[0] = b.baseOffsetX;
  m_baseOffset[1] = b.baseOffsetY;
  m_basePosition[0] = b.basePositionX;
  m_basePosition[1] = b.basePositionY;
  m_baseScale[0] = b.baseScaleX;
  m_baseScale[1] = b.baseScaleY;
  m_baseAngle = b.baseAngle;
  m_baseOpacity = static_cast<u16>(b.baseOpacity);
  return true;
}

bool Motion::GetParam(void* block, u32 size) {
  if (!block || size != sizeof(MotionParamBlock)) {
    TRACE_ERROR();
    return false;
  }
  MotionParamBlock b;
  // The block is read before it is filled because keys is an input. A caller can pass null keys to
  // learn the count, then call again with an array of that many.
  std::memcpy(&b, block, sizeof b);
  b.count = static_cast<u32>(m_keys.size());
  b.option = m_option;
  b.baseOffsetX = m_baseOffset[0];
  b.baseOffsetY = m_baseOffset[1];
  b.basePositionX = m_basePosition[0];
  b.basePositionY = m_basePosition[1];
  b.baseScaleX = m_baseScale[0];
  b.baseScaleY = m_baseScale[1];
  b.baseAngle = m_baseAngle;
  b.baseOpacity = m_baseOpacity;
  if (b.keys && !m_keys.empty()) std::memcpy(b.keys, m_keys.data(), m_keys.size() * sizeof(MotionKeyFrame));
  std::memcpy(block, &b, sizeof b);
  return true;
}

bool Motion::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  std::snprintf(text, size, "Option=0x%08x, KeyFrames=%u", m_option, static_cast<u32>(m_keys.size()));
  return true;
}
