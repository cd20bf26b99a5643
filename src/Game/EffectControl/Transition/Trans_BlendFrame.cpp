#include "Game/EffectControl/Transition/Trans_BlendFrame.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "Game/EffectControl/Transition/Transition.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlitLoops.h"
#include "LibDx/DDS.h"
#include "LibDx/LevelTable.h"

namespace transition_detail {

bool BlendFrames(CDDS* out, CDDS* back, CDDS* src, u32 opacity, u32 mode) {
  if (!out || !back || !src || mode >= kBlendModeCount || mode == kBlendCopy || src == out) return false;
  const i32 width = out->GetWidth(), height = out->GetHeight();
  if (width <= 0 || height <= 0 || back->GetWidth() != width || back->GetHeight() != height ||
      src->GetWidth() != width || src->GetHeight() != height)
    return false;
  const bool inPlace = out == back;
  // Into another surface the general path also copies alpha planes.
  if (!inPlace && (out->GetAlpha() || back->GetAlpha() || src->GetAlpha())) return false;
  u8 *o, *b = nullptr, *s;
  i32 op, bp = 0, sp;
  u32 bits = 0, backBits = 0, srcBits = 0;
  if (!out->LockAndGetBitCount(&o, &op, &bits, nullptr)) return false;
  bool drawn = false;
  if (inPlace) {
    b = o;
    bp = op;
    backBits = bits;
  }
  if (inPlace || back->LockAndGetBitCount(&b, &bp, &backBits, nullptr)) {
    if (src->LockAndGetBitCount(&s, &sp, &srcBits, nullptr)) {
      const u32 bpp = bits / 8;
      if (bits == backBits && bits == srcBits && bpp >= 2 && bpp <= 4) {
        BlendBltParams p{};
        p.bytesPerPixel = bpp;
        GetDisplayChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
        p.srcBits = s;
        p.srcPitch = sp;
        p.backBits = b;
        p.backPitch = bp;
        p.outBits = o;
        p.outPitch = op;
        if (opacity & kBlendSwapBit) {
          std::swap(p.srcBits, p.backBits);
          std::swap(p.srcPitch, p.backPitch);
        }
        const i32 level = static_cast<i32>(opacity & ~kBlendSwapBit);
        p.opacity = level > 256 ? 256 : level;
        // Every kernel works pixel by pixel, so rows without gaps between
        // them are one long row: the row set-up is made once a frame.
        const i64 row = static_cast<i64>(width) * bpp;
        if (op == row && bp == row && sp == row && static_cast<i64>(width) * height <= INT_MAX) {
          p.width = width * height;
          p.height = 1;
        } else {
          p.width = width;
          p.height = height;
        }
        GetActiveBlendBltTable()[mode][bpp](&p);
        if (!inPlace) out->GetMosaicAreas().Copy(&back->GetMosaicAreas(), nullptr);
        drawn = true;
      }
      src->Unlock(nullptr);
    }
    if (!inPlace) back->Unlock(nullptr);
  }
  out->Unlock(nullptr);
  return drawn;
}

bool BlendArea(CDDS* out, CDDS* back, CDDS* src, Rect r, u32 opacity, u32 mode, const u8* srcAlpha, i32 srcAlphaPitch,
               const u8* levelTable) {
  if (!out || !back || !src || src == out || mode >= kBlendModeCount) return false;
  if (levelTable && (!srcAlpha || mode > 3)) return false;
  for (const CDDS* s : {out, back, src}) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, s->GetWidth());
    r.bottom = std::min(r.bottom, s->GetHeight());
  }
  if (r.left >= r.right || r.top >= r.bottom) return true;
  const bool inPlace = out == back;
  u8 *o, *b = nullptr, *s;
  i32 op, bp = 0, sp;
  u32 bits = 0, backBits = 0, srcBits = 0;
  if (!out->LockAndGetBitCount(&o, &op, &bits, &r)) return false;
  bool drawn = false;
  if (inPlace) {
    b = o;
    bp = op;
    backBits = bits;
  }
  if (inPlace || back->LockAndGetBitCount(&b, &bp, &backBits, &r)) {
    if (src->LockAndGetBitCount(&s, &sp, &srcBits, &r)) {
      const u32 bpp = bits / 8;
      if (bits == backBits && bits == srcBits && bpp >= 2 && bpp <= 4) {
        BlendBltParams p{};
        p.width = r.right - r.left;
        p.height = r.bottom - r.top;
        p.bytesPerPixel = bpp;
        GetDisplayChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
        p.srcBits = s;
        p.srcPitch = sp;
        p.srcAlpha = srcAlpha ? srcAlpha + static_cast<i64>(r.top) * srcAlphaPitch + r.left : nullptr;
        p.srcAlphaPitch = srcAlphaPitch;
        p.backBits = b;
        p.backPitch = bp;
        p.outBits = o;
        p.outPitch = op;
        if (opacity & kBlendSwapBit) {
          std::swap(p.srcBits, p.backBits);
          std::swap(p.srcPitch, p.backPitch);
          p.srcAlpha = nullptr;
        }
        const u32 level = opacity & ~kBlendSwapBit;
        p.opacity = level > 256 ? 256 : static_cast<i32>(level);
        if (levelTable) {
          if (LevelKernel k = GetLevelKernelTable()[mode][bpp]) k(&p, levelTable);
        } else {
          GetActiveBlendBltTable()[mode][bpp](&p);
        }
        drawn = true;
      }
      src->Unlock(&r);
    }
    if (!inPlace) back->Unlock(&r);
  }
  out->Unlock(&r);
  return drawn;
}

void CopyPixels(CDDS* out, CDDS* src, const Rect* r) {
  if (!out || !src || out == src || (r && (r->left >= r->right || r->top >= r->bottom))) return;
  BlendBlt(out, nullptr, 0, nullptr, r ? r->left : 0, r ? r->top : 0, src, 0, 0, nullptr, 0, r, 256, kBlendCopy,
           nullptr);
}

CDDS* CoveredScene(TransitionWork* work) {
  CDDS* scene = SceneBelow(work);
  CDDS* out = work->drawTarget;
  if (scene == out || !work->oldFrame) return scene;
  const i32 width = out->GetWidth(), height = out->GetHeight();
  if (scene->GetWidth() == width && scene->GetHeight() == height && work->oldFrame->GetWidth() == width &&
      work->oldFrame->GetHeight() == height)
    return scene;
  CopyPixels(out, scene);
  return out;
}

}  // namespace transition_detail
