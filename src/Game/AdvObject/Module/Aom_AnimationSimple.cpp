/*
 * Steps an object's picture index by elapsed time and, in cross-fade mode, blends the incoming
 * frame over the shown one. Update is the clock: it moves between holding a frame and fading,
 * picks the following index through NextIndex, and invalidates the object at each switch or change
 * of opacity. Draw only reads that state and adds the overlay during a fade. Restore clears the
 * running state but leaves the parameters from SetParam or ReadData alone.
 */
#include "Game/AdvObject/Module/Aom_AnimationSimple.h"

#include <cstdio>
#include <cstring>

#include "Game/AdvObject/AdvObject.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlendParams.h"
#include "LibDx/DDS.h"

bool CModule_Animation_Simple::ReadData(const u8** cursor, u32* remaining, u16* crc) {
  SimpleAnimationParam p;
  if (!BufferRead(cursor, remaining, &p, sizeof p, crc)) return false;
  m_param = p;
  return true;
}

bool CModule_Animation_Simple::WriteData(u8** cursor, u32* room, u16* crc) {
  return BufferWrite(cursor, room, &m_param, sizeof m_param, crc);
}

bool CModule_Animation_Simple::Restore() {
  m_run = m_shown = m_next = m_fadeOpacity = m_phase = m_redraw = 0;
  return true;
}

bool CModule_Animation_Simple::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  std::snprintf(text, size, "FrameLength=%u, InterpLen=%u, Interval=%u, Option=0x%08x", m_param.frameLength,
                m_param.interpolationLength, m_param.interval, m_param.option);
  return true;
}

bool CModule_Animation_Simple::SetParam(const void* block, u32 size) {
  if (!block || size != sizeof m_param) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(&m_param, block, sizeof m_param);
  return true;
}

bool CModule_Animation_Simple::GetParam(void* block, u32 size) {
  if (!block || size != sizeof m_param) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(block, &m_param, sizeof m_param);
  return true;
}

// Also flips the direction bit in m_run at either end, so call it once per step. With three frames
// going back and forth the indices run 0, 1, 2, 1, 0, 1: the end frames are not repeated.
u32 CModule_Animation_Simple::NextIndex(u32 i) {
  const u32 n = m_object ? m_object->GetPictureCount() : 0;
  if (n == 0) return 0;
  const bool turn = (m_param.option & kBackAndForth) != 0;
  // A single frame has nowhere to turn to: it stays.
  if (n == 1) return 0;
  if (m_run & kStateBackwards) {
    if (i > 0) return i - 1;
    if (!turn) return n - 1;
    m_run &= ~kStateBackwards;
    return 1;
  }
  if (i < n - 1) return i + 1;
  if (!turn) return 0;
  m_run |= kStateBackwards;
  return n - 2;
}

bool CModule_Animation_Simple::Update(u32 ms) {
  if (!m_object) {
    TRACE_ERROR();
    return false;
  }
  u32 t = m_phase + ms;
  m_redraw += ms;
  if (m_run & kStateFading) {
    if (t >= m_param.interpolationLength) {
      m_shown = m_next;
      m_run &= ~kStateFading;
      m_object->SetPictureIndex(m_next);
      m_object->Invalidate(nullptr);
      m_fadeOpacity = 0;
      m_phase = 0;
      return true;
    }
    // Between refreshes only m_phase moves on. With a length of 1000, t = 250 gives 250 * 256 /
    // 1000 = 64; 256 is not reached here, since the branch above ends the fade first.
    if (m_redraw >= m_param.interval) {
      // t is below the interpolation length here, so that length is not 0.
      const u32 opacity = static_cast<u32>((static_cast<u64>(t) * 256) / m_param.interpolationLength);
      if (opacity != m_fadeOpacity) m_object->Invalidate(nullptr);
      m_fadeOpacity = opacity;
      m_phase = t;
      m_redraw = 0;
      return true;
    }
  } else if (t >= m_param.frameLength) {
    t = 0;
    if (m_param.option & kCrossFade)
      m_run |= kStateFading;
    else
      m_shown = m_next;
    // When fading, m_shown stays on the old frame while m_next moves to the incoming one; when
    // cutting, m_shown has taken the old m_next before it advances.
    m_next = NextIndex(m_next);
    m_object->SetPictureIndex(m_shown);
    m_object->Invalidate(nullptr);
  }
  m_phase = t;
  return true;
}

bool CModule_Animation_Simple::Draw(CDDS* dst, u8*, i32, CDDS*, u8*, i32, const Rect* bounds,
                                    const AreaList* areas) {
  if (!(m_run & kStateFading)) return true;
  CDDS* frame = m_object ? m_object->GetPictureFrame(m_next) : nullptr;
  if (!frame || !dst || !bounds) {
    TRACE_ERROR();
    return false;
  }
  BlendBltList(dst, nullptr, 0, nullptr, bounds->left, bounds->top, frame, frame->GetAlpha(),
               static_cast<i32>(frame->GetAlphaPitch()), bounds, static_cast<i32>(m_fadeOpacity), kBlendNormal,
               nullptr, areas);
  return true;
}
