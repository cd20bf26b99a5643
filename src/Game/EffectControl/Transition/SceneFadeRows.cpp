/*
 * Scales a picture over a base and fades an old frame over the result, straight into the target,
 * one row at a time. The surfaces are locked first, then the columns and rows to sample are
 * planned into the scratch. Each row is then split: the vector kernel draws the leading whole
 * groups of eight of the scaled run, and the ordinary blend kernel draws the rest. Failures are
 * found before the first pixel is written, so a caller can still draw another way.
 */
#include "Game/EffectControl/Transition/SceneFadeRows.h"

#include <cstring>

#include "LibDx/BlendBlt.h"
#include "LibDx/BlitLoops.h"
#include "LibDx/DDS.h"
#include "LibFilter/LevelKernels.h"

namespace scene_rows {

// The table is built on the first call and kept. Its one filled slot is itself null on builds
// other than x86-64, so callers must check the result.
ColsFadeOver32Fn GetColsFadeOver32() {
  static const ColsFadeOver32Fn byLevel[kSimdLevelCount] = {nullptr, nullptr, nullptr, GetAvx2ColsFadeOver32(),
                                                            nullptr, nullptr};
  static const LevelKernels<ColsFadeOver32Fn> kernels(byLevel);
  return kernels.Get();
}

bool ScaledFadeOver(Scratch* scratch, CDDS* target, CDDS* base, CDDS* picture, i32 x16, i32 y16, i32 scaleX,
                    i32 scaleY, CDDS* old, i32 opacity) {
  // The target is written while the others are still being read, and a later row may sample a
  // picture row further up, so none of them may be the target.
  if (!scratch || !target || !base || !picture || !old || base == target || picture == target || old == target)
    return false;
  if (opacity <= 0 || opacity >= 256 || IsFastBlendBltTableActive()) return false;
  const ColsFadeOver32Fn fade = GetColsFadeOver32();
  if (!fade) return false;
  const i32 width = target->GetWidth(), height = target->GetHeight();
  for (const CDDS* s : {base, old})
    if (s->GetWidth() != width || s->GetHeight() != height) return false;
  const i32 pictureWidth = picture->GetWidth();
  const ScaledRows& rows = scratch->rows;
  CDDS* surfaces[4] = {target, base, old, picture};
  u8* bits[4] = {};
  i32 pitch[4] = {};
  u32 locked = 0;  // a bit per surface this call locked
  bool ok = true;
  for (u32 k = 0; k < 4 && ok; ++k) {
    // Base, old and picture may be one surface: a repeat takes the bits and pitch of the earlier
    // slot and gets no lock bit, so it is unlocked once.
    u32 same = k;
    for (u32 j = 0; j < k; ++j)
      if (surfaces[j] == surfaces[k]) same = j;
    if (same != k) {
      bits[k] = bits[same];
      pitch[k] = pitch[same];
      continue;
    }
    u32 bitCount = 0;
    if (!surfaces[k]->LockAndGetBitCount(&bits[k], &pitch[k], &bitCount, nullptr)) {
      ok = false;
      break;
    }
    // Marked before the format check, so that a surface refused there is still unlocked at the
    // end.
    locked |= 1u << k;
    ok = bitCount == 32 && pitch[k] > 0;
  }
  // Planned only once the pixel size is known to be this draw's.
  if (ok) {
    Plan(&scratch->rows, width, height, pictureWidth, picture->GetHeight(), x16, y16, scaleX, scaleY, false);
    ok = !rows.unit;
  }
  if (ok) {
    // Outside the run and for the run's last pixels the blend kernel itself.
    BlendBltParams p{};
    p.height = 1;
    p.bytesPerPixel = 4;
    GetDisplayChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
    p.opacity = opacity;
    const BlendKernel blend = GetActiveBlendBltTable()[kBlendNormal][4];
    auto blendRun = [&](u8* out, const u8* back, const u8* src, i32 count) {
      if (count <= 0) return;
      p.width = count;
      p.outBits = out;
      p.backBits = back;
      p.srcBits = src;
      p.outPitch = p.backPitch = p.srcPitch = count * 4;
      blend(&p);
    };
    const i32 first = rows.count > 0 ? rows.first : 0, count = rows.count > 0 ? rows.count : 0;
    // The scratch line: the kept picks, then the group plan when every
    // group's source pixels lie within eight of its first.
    const i32 groups = count / 8;
    scratch->line.resize(static_cast<size_t>(count) * 4 + static_cast<size_t>(groups) * 9 * sizeof(i32));
    u8* picked = scratch->line.data();
    i32* firsts = reinterpret_cast<i32*>(picked + static_cast<size_t>(count) * 4);
    i32* offsets = firsts + groups;
    bool near = true;
    for (i32 g = 0; g < groups && near; ++g) {
      const i32* c = rows.cols.data() + g * 8;
      const i32 lo = c[0] < c[7] ? c[0] : c[7], hi = c[0] < c[7] ? c[7] : c[0];
      // The kernel loads eight whole pixels from lo, even when the picks span fewer. Columns 10 10
      // 11 11 12 12 13 13 give lo 10 and offsets 0 to 3, yet need a picture at least 18 wide.
      near = hi - lo < 8 && lo + 8 <= pictureWidth;
      firsts[g] = lo;
      for (i32 j = 0; j < 8; ++j) offsets[g * 8 + j] = c[j] - lo;
    }
    const NearPicks nearPicks{firsts, offsets};
    i32 lastFrom = -1;
    for (i32 y = 0; y < height; ++y) {
      u8* out = bits[0] + static_cast<i64>(y) * pitch[0];
      const u8* b = bits[1] + static_cast<i64>(y) * pitch[1];
      const u8* o = bits[2] + static_cast<i64>(y) * pitch[2];
      const i32 from = rows.rowOf[static_cast<size_t>(y)];
      if (from < 0 || count == 0) {
        blendRun(out, b, o, width);
        continue;
      }
      blendRun(out, b, o, first);
      const i32 end = first + count;
      blendRun(out + end * 4, b + end * 4, o + end * 4, width - end);
      const u8* src = bits[3] + static_cast<i64>(from) * pitch[3];
      const i32 done = fade(out + first * 4, b + first * 4, o + first * 4, src, rows.cols.data(), count, pictureWidth,
                            opacity, picked, from != lastFrom, near ? &nearPicks : nullptr);
      // Rows without a source leave the kept picks alone, so this stays valid across them.
      lastFrom = from;
      // The run's last pixels: picked into a line, then blended.
      u8 picked[8 * 4];
      // Fewer than eight: a run of 21 has 16 done and 5 left.
      const i32 rest = count - done;
      for (i32 k = 0; k < rest; ++k) {
        std::memcpy(picked + k * 4, src + static_cast<i64>(rows.cols[static_cast<size_t>(done + k)]) * 4, 3);
        picked[k * 4 + 3] = b[(first + done + k) * 4 + 3];
      }
      const i32 at = (first + done) * 4;
      blendRun(out + at, picked, o + at, rest);
    }
  }
  for (u32 k = 4; k-- > 0;)
    if (locked & (1u << k)) surfaces[k]->Unlock(nullptr);
  return ok;
}

}  // namespace scene_rows
