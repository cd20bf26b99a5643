/*
 * Blends one picture over another through the active kernel table and copies pixels between
 * surfaces of the same size or place. The blends share one shape: lock out, back and src, check
 * that their bit counts agree, fill a BlendBltParams, run the kernel picked by mode and bytes per
 * pixel, then unlock in reverse order. When out and back are the same surface it is locked once
 * and its pointer serves both roles. The bool results tell a caller whether the request was
 * handled here or still needs another path.
 */
#include "Game/EffectControl/Transition/Trans_BlendFrame.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "Game/EffectControl/Transition/Transition.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlitLoops.h"
#include "LibDx/DDS.h"
#include "LibDx/LevelTable.h"

namespace {

// Column i of the rectangle of two pictures as row i of gs and gb.
template <u32 Bpp>
void GatherColumns(u8* gs, u8* gb, const u8* s, i32 sp, const u8* b, i32 bp, i32 columns, i32 rows) {
  // The gathered planes are transposed: pixel (i, y) lands at byte i * column + y * Bpp. With
  // 2-byte pixels and 3 rows, column is 6, so column 2 of row 1 goes to byte 14.
  const size_t column = static_cast<size_t>(rows) * Bpp;
  for (i32 y = 0; y < rows; ++y) {
    const u8* sr = s + static_cast<i64>(y) * sp;
    const u8* br = b + static_cast<i64>(y) * bp;
    u8* ds = gs + static_cast<size_t>(y) * Bpp;
    u8* db = gb + static_cast<size_t>(y) * Bpp;
    for (i32 i = 0; i < columns; ++i, ds += column, db += column) {
      std::memcpy(ds, sr + static_cast<size_t>(i) * Bpp, Bpp);
      std::memcpy(db, br + static_cast<size_t>(i) * Bpp, Bpp);
    }
  }
}

// The inverse of GatherColumns for the result plane: it reads byte i * column + y * Bpp and writes
// it back as pixel i of row y. Both must use the same row count, or the columns shear.
template <u32 Bpp>
void ScatterColumns(u8* o, i32 op, const u8* go, i32 columns, i32 rows) {
  const size_t column = static_cast<size_t>(rows) * Bpp;
  for (i32 y = 0; y < rows; ++y) {
    u8* orow = o + static_cast<i64>(y) * op;
    const u8* from = go + static_cast<size_t>(y) * Bpp;
    for (i32 i = 0; i < columns; ++i, from += column) std::memcpy(orow + static_cast<size_t>(i) * Bpp, from, Bpp);
  }
}

// The three pictures locked over r, clipped to all of them, for a pixel size
// of 2 to 4 bytes shared by all: draw(o, op, b, bp, s, sp, bpp, r) then runs
// and says whether it drew (back may be out, drawn in place). True when r is
// empty; false when a lock fails or the pictures do not qualify.
template <class Draw>
bool WithLockedArea(CDDS* out, CDDS* back, CDDS* src, Rect r, Draw&& draw) {
  // r is a by-value copy, so clipping leaves the caller's rectangle as it was. The clipped one is
  // handed to draw, which must derive its offsets from that.
  for (const CDDS* p : {out, back, src}) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, p->GetWidth());
    r.bottom = std::min(r.bottom, p->GetHeight());
  }
  // Tested before the first lock, so an empty area counts as handled and draw never sees a zero or
  // negative size.
  if (r.left >= r.right || r.top >= r.bottom) return true;
  const bool inPlace = out == back;
  u8 *o, *b = nullptr, *s;
  i32 op, bp = 0, sp;
  u32 bits = 0, backBits = 0, srcBits = 0;
  if (!out->LockAndGetBitCount(&o, &op, &bits, &r)) return false;
  bool drawn = false;
  // The pointer, pitch and depth of out stand in for back here, which avoids a second lock on a
  // surface already held.
  if (inPlace) {
    b = o;
    bp = op;
    backBits = bits;
  }
  if (inPlace || back->LockAndGetBitCount(&b, &bp, &backBits, &r)) {
    if (src->LockAndGetBitCount(&s, &sp, &srcBits, &r)) {
      const u32 bpp = bits / 8;
      // The depths are known only once all three locks are held. The range check also keeps bpp
      // within the sizes the callers' switches and kernel lookups expect.
      if (bits == backBits && bits == srcBits && bpp >= 2 && bpp <= 4) drawn = draw(o, op, b, bp, s, sp, bpp, r);
      src->Unlock(&r);
    }
    if (!inPlace) back->Unlock(&r);
  }
  out->Unlock(&r);
  return drawn;
}

}  // namespace

namespace transition_detail {

bool BlendFrames(CDDS* out, CDDS* back, CDDS* src, u32 opacity, u32 mode) {
  // mode later indexes the kernel table, so it is bounded here, before any surface is touched.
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
        // Only the inputs trade places; the result still goes to out. Each pitch must move with
        // its pointer, since the two surfaces may have different row strides.
        if (opacity & kBlendSwapBit) {
          std::swap(p.srcBits, p.backBits);
          std::swap(p.srcPitch, p.backPitch);
        }
        const i32 level = static_cast<i32>(opacity & ~kBlendSwapBit);
        p.opacity = level > 256 ? 256 : level;
        // Every kernel works pixel by pixel, so rows without gaps between
        // them are one long row: the row set-up is made once a frame.
        const i64 row = static_cast<i64>(width) * bpp;
        // All three pitches must equal the packed row, as a single long row never steps by pitch.
        // An 800x600 frame at 2 bytes with pitches of 1600 becomes one row of 480000 pixels. The
        // product is checked in 64 bits because the next line multiplies in 32.
        if (op == row && bp == row && sp == row && static_cast<i64>(width) * height <= INT_MAX) {
          p.width = width * height;
          p.height = 1;
        } else {
          p.width = width;
          p.height = height;
        }
        GetActiveBlendBltTable()[mode][bpp](&p);
        // In place, out already holds these areas, so they are carried over only for a separate
        // target.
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
  return WithLockedArea(out, back, src, r, [&](u8* o, i32 op, u8* b, i32 bp, u8* s, i32 sp, u32 bpp, const Rect& c) {
    BlendBltParams p{};
    p.width = c.right - c.left;
    p.height = c.bottom - c.top;
    p.bytesPerPixel = bpp;
    GetDisplayChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
    p.srcBits = s;
    p.srcPitch = sp;
    // The locked pointers already start at the clipped corner, but srcAlpha addresses the whole
    // plane and must be moved there by hand. With a pitch of 640, top 2 and left 10 the offset is
    // 1290.
    p.srcAlpha = srcAlpha ? srcAlpha + static_cast<i64>(c.top) * srcAlphaPitch + c.left : nullptr;
    p.srcAlphaPitch = srcAlphaPitch;
    p.backBits = b;
    p.backPitch = bp;
    p.outBits = o;
    p.outPitch = op;
    if (opacity & kBlendSwapBit) {
      std::swap(p.srcBits, p.backBits);
      std::swap(p.srcPitch, p.backPitch);
      // The plane belongs to src, which now plays the back role, so it must not weight the other
      // picture.
      p.srcAlpha = nullptr;
    }
    const u32 level = opacity & ~kBlendSwapBit;
    p.opacity = level > 256 ? 256 : static_cast<i32>(level);
    if (levelTable) {
      if (LevelKernel k = GetLevelKernelTable()[mode][bpp]) k(&p, levelTable);
    } else {
      GetActiveBlendBltTable()[mode][bpp](&p);
    }
    return true;
  });
}

// Room for three planes (src, back, result) at 4 bytes, the largest pixel size accepted: 10
// columns of 600 rows need 72000 bytes. Clipping only shrinks the area, so sizing by the unclipped
// rectangle is enough.
size_t ColumnScratchBytes(i32 columns, i32 rows) {
  return columns > 0 && rows > 0 ? static_cast<size_t>(columns) * static_cast<size_t>(rows) * 4 * 3 : 0;
}

bool BlendColumns(CDDS* out, CDDS* back, CDDS* src, i32 x0, i32 x1, i32 top, i32 bottom, const i32* opacities,
                  u32 mode, std::vector<u8>* scratchBytes) {
  if (!out || !back || !src || src == out || !opacities || !scratchBytes || mode >= kBlendModeCount) return false;
  const Rect area{x0, top, x1, bottom};
  return WithLockedArea(out, back, src, area, [&](u8* o, i32 op, u8* b, i32 bp, u8* s, i32 sp, u32 bpp, const Rect& r) {
    const i32 columns = r.right - r.left, rows = r.bottom - r.top;
    const size_t plane = static_cast<size_t>(columns) * static_cast<size_t>(rows) * bpp;
    // Checked against the real pixel size and before anything is written, so a short buffer leaves
    // out untouched.
    if (scratchBytes->size() < plane * 3) return false;
    u8 *gs = scratchBytes->data(), *gb = gs + plane, *go = gb + plane;
    const size_t column = static_cast<size_t>(rows) * bpp;
    switch (bpp) {
      case 2: GatherColumns<2>(gs, gb, s, sp, b, bp, columns, rows); break;
      case 3: GatherColumns<3>(gs, gb, s, sp, b, bp, columns, rows); break;
      default: GatherColumns<4>(gs, gb, s, sp, b, bp, columns, rows); break;
    }
    BlendBltParams p{};
    p.width = rows;
    p.height = 1;
    p.bytesPerPixel = bpp;
    GetDisplayChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
    p.srcPitch = p.backPitch = p.outPitch = static_cast<i32>(column);
    const BlendKernel kernel = GetActiveBlendBltTable()[mode][bpp];
    for (i32 i = 0; i < columns; ++i) {
      // opacities is indexed from the unclipped x0. If x0 is -3 and clipping moves the left edge
      // to 0, the first column drawn takes opacities[3].
      const i32 level = opacities[r.left - x0 + i];
      p.srcBits = gs + i * column;
      p.backBits = gb + i * column;
      p.outBits = go + i * column;
      // The gathered planes share one pitch, so swapping the pointers suffices. They are set
      // afresh for each column, so a swap does not carry over to the next.
      if (static_cast<u32>(level) & kBlendSwapBit) {
        std::swap(p.srcBits, p.backBits);
        const i32 unswapped = static_cast<i32>(static_cast<u32>(level) & ~kBlendSwapBit);
        p.opacity = unswapped > 256 ? 256 : unswapped;
      } else {
        p.opacity = level > 256 ? 256 : level;
      }
      kernel(&p);
    }
    // The result goes back only after every column is blended from the gathered copies, so drawing
    // in place cannot disturb pixels still to be read.
    switch (bpp) {
      case 2: ScatterColumns<2>(o, op, go, columns, rows); break;
      case 3: ScatterColumns<3>(o, op, go, columns, rows); break;
      default: ScatterColumns<4>(o, op, go, columns, rows); break;
    }
    return true;
  });
}

void CopyPixels(CDDS* out, CDDS* src, const Rect* r) {
  if (!out || !src || out == src || (r && (r->left >= r->right || r->top >= r->bottom))) return;
  // The corner of r serves as the destination position and r itself as the source rectangle, which
  // keeps the pixels at the same coordinates.
  BlendBlt(out, nullptr, 0, nullptr, r ? r->left : 0, r ? r->top : 0, src, 0, 0, nullptr, 0, r, 256, kBlendCopy,
           nullptr);
}

CDDS* CoveredScene(TransitionWork* work) {
  CDDS* scene = SceneBelow(work);
  CDDS* out = work->drawTarget;
  // If the scene already is the draw target there is nothing to copy up, and without an old frame
  // there is no third size to compare.
  if (scene == out || !work->oldFrame) return scene;
  const i32 width = out->GetWidth(), height = out->GetHeight();
  if (scene->GetWidth() == width && scene->GetHeight() == height && work->oldFrame->GetWidth() == width &&
      work->oldFrame->GetHeight() == height)
    return scene;
  // From here the draw target holds the scene itself, so a blend given the returned surface as
  // back runs in place.
  CopyPixels(out, scene);
  return out;
}

}  // namespace transition_detail
