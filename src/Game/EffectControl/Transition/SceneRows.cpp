#include "Game/EffectControl/Transition/SceneRows.h"

#include <cstring>
#include <initializer_list>

#include "LibDx/BlendBlt.h"
#include "LibDx/BlitLoops.h"
#include "LibDx/DDS.h"
#include "LibDx/RectHelpers.h"
#include "LibDx/TransformBlt.h"
#include "LibDx/TransformRows.h"
#include "LibFilter/LevelKernels.h"

namespace scene_rows {

void Plan(ScaledRows* out, i32 targetWidth, i32 targetHeight, i32 sourceWidth, i32 sourceHeight, i32 x16, i32 y16,
          i32 scaleX, i32 scaleY, bool words) {
  // Cleared, not made anew: the plan is kept from frame to frame.
  out->first = out->count = 0;
  out->unit = false;
  out->cols.clear();
  out->shuffles16.clear();
  out->rowOf.assign(targetHeight > 0 ? static_cast<size_t>(targetHeight) : 0, -1);
  auto abs32 = [](i32 v) { return v < 0 ? -static_cast<i64>(v) : static_cast<i64>(v); };
  if (targetWidth <= 0 || targetHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
  if (abs32(scaleX) < 10 || abs32(scaleY) < 10) return;
  // The transform's own set-up at angle 0, step for step.
  Fixed2x2 r, s, m;
  MakeRotationMatrix(&r, 0);
  MakeInverseScaleMatrix(&s, scaleX, scaleY);
  MatrixMultiply(&m, &s, &r);
  if (m.m[1] != 0 || m.m[2] != 0) return;
  const i64 halfW = static_cast<i64>(sourceWidth >> 1) << 16;
  const i64 halfH = static_cast<i64>(sourceHeight >> 1) << 16;
  Rect b{0, 0, sourceWidth, sourceHeight};
  GetRotatedBounds(&b, &b, scaleX, scaleY, 0);
  const i32 dx = static_cast<i32>((x16 - halfW) >> 16);
  const i32 dy = static_cast<i32>((y16 - halfH) >> 16);
  b.left += dx;
  b.right += dx;
  b.top += dy;
  b.bottom += dy;
  const Rect clip{0, 0, targetWidth, targetHeight};
  if (!ClipRect(nullptr, &clip, &b)) return;
  Fixed2x2 inv;
  MatrixInverse(&inv, &r);
  const i64 i0 = inv.m[0], i1 = inv.m[1], i2 = inv.m[2], i3 = inv.m[3];
  const i64 x0 = static_cast<i32>(static_cast<u32>(b.left) * 65536u - static_cast<u32>(x16));
  const i64 y0 = static_cast<i32>(static_cast<u32>(b.top) * 65536u - static_cast<u32>(y16));
  const i64 lowClear = ~i64{0xFFFF};
  const i64 u0 = (((i0 * x0) & lowClear) + ((i2 * y0) & lowClear)) / scaleX +
                 ((((i0 + i2 - 0x8000) >> 1)) * 65536) / scaleX + halfW;
  const i64 v0 = (((i1 * x0) & lowClear) + ((i3 * y0) & lowClear)) / scaleY +
                 ((((i1 + i3 - 0x8000) >> 1)) * 65536) / scaleY + halfH;
  // The columns: positions move linearly, so those inside are one run.
  const u64 sw = static_cast<u64>(sourceWidth), sh = static_cast<u64>(sourceHeight);
  i32 first = -1;
  i64 u = u0;
  for (i32 x = b.left; x < b.right; ++x, u += m.m[0]) {
    const u64 sx = static_cast<u64>(u >> 16);
    if (sx < sw) {
      if (first < 0) first = x;
      out->cols.push_back(static_cast<i32>(sx));
    } else if (first >= 0) {
      break;
    }
  }
  if (first < 0) return;
  out->first = first;
  out->count = static_cast<i32>(out->cols.size());
  out->unit = m.m[0] == 65536;
  if (!out->unit && words) {
    // Zooms in and out to half size: each eight target pixels lie within
    // sixteen source pixels, whose bytes one shuffle each brings in (not at
    // the source's right edge, where the sixteen would leave the row).
    const i32 groups = out->count / 8;
    out->shuffles16.resize(static_cast<size_t>(groups));
    for (i32 g = 0; g < groups; ++g) {
      const i32* c = out->cols.data() + g * 8;
      const i32 lo = c[0] < c[7] ? c[0] : c[7], hi = c[0] < c[7] ? c[7] : c[0];
      Shuffle16& s16 = out->shuffles16[static_cast<size_t>(g)];
      s16.lo = -1;
      if (hi - lo >= 16 || lo + 16 > sourceWidth) continue;
      s16.lo = lo;
      for (i32 k = 0; k < 8; ++k) {
        const i32 at = c[k] - lo, half = at >= 8 ? 1 : 0;
        for (i32 byte = 0; byte < 2; ++byte) {
          s16.pick[half][k * 2 + byte] = static_cast<u8>((at - half * 8) * 2 + byte);
          s16.pick[1 - half][k * 2 + byte] = 0x80;
        }
      }
    }
  }
  i64 rv = v0;
  for (i32 y = b.top; y < b.bottom; ++y, rv += m.m[3]) {
    const u64 sy = static_cast<u64>(rv >> 16);
    if (sy < sh) out->rowOf[static_cast<size_t>(y)] = static_cast<i32>(sy);
  }
}

bool InPlaceOrder(std::vector<i32>* order, const std::vector<i32>& rowOf) {
  const size_t n = rowOf.size();
  order->clear();
  order->reserve(n);
  // readers[r]: rows still to be drawn that read row r.
  std::vector<u32> readers(n, 0);
  for (size_t y = 0; y < n; ++y) {
    const i32 r = rowOf[y];
    if (r < 0 || static_cast<size_t>(r) == y) continue;
    if (static_cast<size_t>(r) >= n) return false;
    ++readers[static_cast<size_t>(r)];
  }
  for (size_t y = 0; y < n; ++y)
    if (readers[y] == 0) order->push_back(static_cast<i32>(y));
  for (size_t k = 0; k < order->size(); ++k) {
    const size_t y = static_cast<size_t>((*order)[k]);
    const i32 r = rowOf[y];
    if (r >= 0 && static_cast<size_t>(r) != y && --readers[static_cast<size_t>(r)] == 0) order->push_back(r);
  }
  return order->size() == n;
}

namespace {

// The run through a column list at a fixed pixel size (N bytes copied of each).
template <u32 Bpp, u32 N>
void CopyCols(u8* out, const u8* srcRow, const i32* cols, i32 count) {
  for (i32 k = 0; k < count; ++k) std::memcpy(out + k * Bpp, srcRow + static_cast<i64>(cols[k]) * Bpp, N);
}

}  // namespace

Cols16Fn GetCols16() {
  static const Cols16Fn byLevel[kSimdLevelCount] = {nullptr, nullptr, GetSsse3Cols16(), nullptr, nullptr, nullptr};
  static const LevelKernels<Cols16Fn> kernels(byLevel);
  return kernels.Get();
}

ColsOver32Fn GetColsOver32() {
  static const ColsOver32Fn byLevel[kSimdLevelCount] = {nullptr, nullptr, nullptr, GetAvx2ColsOver32(), nullptr, nullptr};
  static const LevelKernels<ColsOver32Fn> kernels(byLevel);
  return kernels.Get();
}

PicksOver32Fn GetPicksOver32() {
  static const PicksOver32Fn byLevel[kSimdLevelCount] = {nullptr, nullptr, nullptr, GetAvx2PicksOver32(), nullptr,
                                                         nullptr};
  static const LevelKernels<PicksOver32Fn> kernels(byLevel);
  return kernels.Get();
}

UnitOver32Fn GetUnitOver32() {
  static const UnitOver32Fn byLevel[kSimdLevelCount] = {nullptr, nullptr, nullptr, GetAvx2UnitOver32(), nullptr,
                                                        nullptr};
  static const LevelKernels<UnitOver32Fn> kernels(byLevel);
  return kernels.Get();
}

PicksTop32Fn GetPicksTop32() {
  static const PicksTop32Fn byLevel[kSimdLevelCount] = {nullptr, nullptr, nullptr, GetAvx2PicksTop32(), nullptr,
                                                        nullptr};
  static const LevelKernels<PicksTop32Fn> kernels(byLevel);
  return kernels.Get();
}

namespace {

// The in-lane picks of a group: the columns of the second half, moved back
// by four, and those of the first must lie in two windows of four, each
// window's eight pixels inside the row. False where they do not.
bool PlanLanePicks(Pick32* p, const i32* c, i32 srcWidth) {
  i32 at[8];
  i32 low = c[0];
  for (i32 k = 0; k < 8; ++k) {
    at[k] = c[k] - (k >= 4 ? 4 : 0);
    low = at[k] < low ? at[k] : low;
  }
  // The first window from the lowest; the second from the lowest it leaves.
  i32 second = low, high = low;
  bool any = false;
  for (i32 k = 0; k < 8; ++k) {
    high = at[k] > high ? at[k] : high;
    if (at[k] >= low + 4 && (!any || at[k] < second)) {
      second = at[k];
      any = true;
    }
  }
  if (!any) second = low;
  if (any && high >= second + 4) return false;
  if (low < 0 || low + 8 > srcWidth || second + 8 > srcWidth) return false;
  p->lo = low;
  p->second = second;
  for (i32 k = 0; k < 8; ++k) {
    const bool inFirst = at[k] - low < 4;
    const i32 pos = inFirst ? at[k] - low : at[k] - second;
    p->index[k] = static_cast<i32>(static_cast<u32>(pos) | (inFirst ? 0u : 0x80000000u));
  }
  return true;
}

}  // namespace

void PlanPicks32(std::vector<Pick32>* out, const ScaledRows& rows, i32 srcWidth) {
  const i32 groups = rows.count / 8;
  out->resize(static_cast<size_t>(groups > 0 ? groups : 0));
  for (i32 g = 0; g < groups; ++g) {
    const i32* c = rows.cols.data() + g * 8;
    Pick32& p = (*out)[static_cast<size_t>(g)];
    if (PlanLanePicks(&p, c, srcWidth)) continue;
    p.second = -1;
    const i32 lo = c[0] < c[7] ? c[0] : c[7], hi = c[0] < c[7] ? c[7] : c[0];
    // At the source's right edge the sixteen start further left, so that
    // both reads stay inside the row.
    const i32 start = lo + 16 <= srcWidth ? lo : srcWidth - 16;
    p.lo = hi - start < 16 && start >= 0 ? start : -1;
    for (i32 k = 0; k < 8; ++k) {
      const i32 at = c[k] - start;
      p.index[k] = static_cast<i32>(static_cast<u32>(at & 7) | (at >= 8 ? 0x80000000u : 0u));
    }
  }
}

void CopyRun(u32 bytesPerPixel, u8* out, const u8* srcRow, const ScaledRows& rows, i32 sourceWidth) {
  const i32 count = rows.count;
  if (count <= 0) return;
  const i32* cols = rows.cols.data();
  if (bytesPerPixel == 4) {
    if (const TransformRowTable* t = GetTransformRows()) {
      if (rows.unit) t->copyUnit32(out, srcRow + static_cast<i64>(cols[0]) * 4, count);
      else t->copyCols32(out, srcRow, cols, count, sourceWidth);
      return;
    }
    CopyCols<4, 3>(out, srcRow, cols, count);
    return;
  }
  if (rows.unit) {
    std::memcpy(out, srcRow + static_cast<i64>(cols[0]) * bytesPerPixel, static_cast<size_t>(count) * bytesPerPixel);
    return;
  }
  if (bytesPerPixel == 2) {
    const Cols16Fn vector = rows.shuffles16.empty() ? nullptr : GetCols16();
    if (vector) vector(out, srcRow, rows.shuffles16.data(), cols, count);
    else CopyCols<2, 2>(out, srcRow, cols, count);
  }
  else if (bytesPerPixel == 3) CopyCols<3, 3>(out, srcRow, cols, count);
}

namespace {

// The target, and old where given, locked: old the target's size and pixel
// size and not the target, 2 to 4 bytes a pixel.
struct Locked {
  CDDS *target = nullptr, *old = nullptr;
  u8 *bits = nullptr, *oldBits = nullptr;
  i32 pitch = 0, oldPitch = 0;
  u32 bpp = 0;
  bool Lock(CDDS* t, CDDS* o) {
    if (!t || t == o) return false;
    if (o && (o->GetWidth() != t->GetWidth() || o->GetHeight() != t->GetHeight())) return false;
    u32 bitCount = 0, oldBitCount = 0;
    if (!t->LockAndGetBitCount(&bits, &pitch, &bitCount, nullptr)) return false;
    target = t;
    if (o) {
      if (!o->LockAndGetBitCount(&oldBits, &oldPitch, &oldBitCount, nullptr)) {
        Unlock();
        return false;
      }
      old = o;
    }
    bpp = bitCount / 8;
    if ((o && oldBitCount != bitCount) || bpp < 2 || bpp > 4 || pitch <= 0) {
      Unlock();
      return false;
    }
    return true;
  }
  void Unlock() {
    if (old) old->Unlock(nullptr);
    if (target) target->Unlock(nullptr);
    old = target = nullptr;
  }
};

bool Prepare(Scratch* s, CDDS* target, i32 x16, i32 y16, i32 scaleX, i32 scaleY) {
  const i32 width = target->GetWidth(), height = target->GetHeight();
  Plan(&s->rows, width, height, width, height, x16, y16, scaleX, scaleY, true);
  return InPlaceOrder(&s->order, s->rows.rowOf);
}

}  // namespace

bool ScaleInPlace(Scratch* scratch, CDDS* target, i32 x16, i32 y16, i32 scaleX, i32 scaleY, CDDS* old,
                  i32 opacity) {
  if (!scratch || !target || (old && (opacity < 0 || opacity > 256))) return false;
  if (!Prepare(scratch, target, x16, y16, scaleX, scaleY)) return false;
  Locked f;
  if (!f.Lock(target, old)) return false;
  const i32 width = target->GetWidth();
  const u32 bpp = f.bpp;
  const size_t rowBytes = static_cast<size_t>(width) * bpp;
  scratch->line.resize(rowBytes);
  u8* line = scratch->line.data();
  const ScaledRows& rows = scratch->rows;
  const size_t runOffset = static_cast<size_t>(rows.first) * bpp;
  BlendBltParams p{};
  p.width = width;
  p.height = 1;
  p.bytesPerPixel = bpp;
  GetDisplayChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
  p.opacity = opacity;
  const BlendKernel blend = GetActiveBlendBltTable()[kBlendNormal][bpp];
  for (const i32 y : scratch->order) {
    u8* row = f.bits + static_cast<i64>(y) * f.pitch;
    const i32 from = rows.rowOf[static_cast<size_t>(y)];
    const u8* source = from >= 0 ? f.bits + static_cast<i64>(from) * f.pitch : nullptr;
    if (!old) {
      if (!source) continue;
      if (from != y) {
        // Another row, still whole: straight into this one.
        CopyRun(bpp, row + runOffset, source, rows, width);
        continue;
      }
      // The row reads itself: from a copy of it.
      std::memcpy(line, row, rowBytes);
      CopyRun(bpp, row + runOffset, line, rows, width);
      continue;
    }
    std::memcpy(line, row, rowBytes);
    if (source) CopyRun(bpp, line + runOffset, source, rows, width);
    p.srcBits = f.oldBits + static_cast<i64>(y) * f.oldPitch;
    p.backBits = line;
    p.outBits = row;
    blend(&p);
  }
  f.Unlock();
  return true;
}

bool OldUnderScaledScene(Scratch* scratch, CDDS* target, CDDS* old, i32 x16, i32 y16, i32 scaleX, i32 scaleY) {
  if (!scratch || !target || !old) return false;
  if (!Prepare(scratch, target, x16, y16, scaleX, scaleY)) return false;
  Locked f;
  if (!f.Lock(target, old)) return false;
  const i32 width = target->GetWidth();
  const u32 bpp = f.bpp;
  const size_t rowBytes = static_cast<size_t>(width) * bpp;
  scratch->line.resize(rowBytes);
  const ScaledRows& rows = scratch->rows;
  for (const i32 y : scratch->order) {
    u8* row = f.bits + static_cast<i64>(y) * f.pitch;
    const i32 from = rows.rowOf[static_cast<size_t>(y)];
    const u8* source = nullptr;
    if (from == y) {
      std::memcpy(scratch->line.data(), row, rowBytes);
      source = scratch->line.data();
    } else if (from >= 0) {
      source = f.bits + static_cast<i64>(from) * f.pitch;
    }
    std::memcpy(row, f.oldBits + static_cast<i64>(y) * f.oldPitch, rowBytes);
    if (source) CopyRun(bpp, row + static_cast<size_t>(rows.first) * bpp, source, rows, width);
  }
  f.Unlock();
  return true;
}

namespace {

// Up to four surfaces locked once each (a surface named twice is locked once),
// all of one pixel size of 2 to 4 bytes, with positive pitches.
struct LockedSet {
  CDDS* surfaces[4] = {nullptr, nullptr, nullptr, nullptr};
  u8* bits[4] = {nullptr, nullptr, nullptr, nullptr};
  i32 pitch[4] = {0, 0, 0, 0};
  u32 count = 0, bpp = 0;
  ~LockedSet() { Unlock(); }
  bool Lock(std::initializer_list<CDDS*> list) {
    u32 bitCount = 0;
    for (CDDS* s : list) {
      if (!s) continue;
      bool seen = false;
      for (u32 k = 0; k < count; ++k) seen = seen || surfaces[k] == s;
      if (seen) continue;
      u32 b = 0;
      if (!s->LockAndGetBitCount(&bits[count], &pitch[count], &b, nullptr)) return Unlock();
      surfaces[count++] = s;
      if ((bitCount && b != bitCount) || pitch[count - 1] <= 0) return Unlock();
      bitCount = b;
    }
    bpp = bitCount / 8;
    return count > 0 && bpp >= 2 && bpp <= 4 ? true : Unlock();
  }
  i32 Pitch(const CDDS* s) const {
    for (u32 k = 0; k < count; ++k)
      if (surfaces[k] == s) return pitch[k];
    return 0;
  }
  // The row y of s (locked).
  u8* Row(const CDDS* s, i32 y) const {
    for (u32 k = 0; k < count; ++k)
      if (surfaces[k] == s) return bits[k] + static_cast<i64>(y) * pitch[k];
    return nullptr;
  }
  bool Unlock() {
    while (count > 0) {
      --count;
      surfaces[count]->Unlock(nullptr);
    }
    return false;
  }
};

bool SameSize(const CDDS* a, const CDDS* b) { return a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight(); }

// The box's rows: scene is the target itself (drawn in place, in the order of
// scratch->order) or a surface of its own.
bool BoxRows(Scratch* scratch, ScaledRows* face0, CDDS* target, CDDS* scene, CDDS* old, const Face& f0, const Face& f1,
             bool across, i32 seamFrom, i32 seamDir) {
  if (!scratch || !face0 || !target || !scene || !old || old == target || (seamDir != 1 && seamDir != -1))
    return false;
  const bool inPlace = scene == target;
  if (!SameSize(scene, target) || !SameSize(old, target)) return false;
  const i32 width = target->GetWidth(), height = target->GetHeight();
  if (inPlace && !Prepare(scratch, target, f1.x16, f1.y16, f1.scaleX, f1.scaleY)) return false;
  LockedSet f;
  if (!f.Lock({target, scene, old})) return false;
  const u32 bpp = f.bpp;
  if (!inPlace) Plan(&scratch->rows, width, height, width, height, f1.x16, f1.y16, f1.scaleX, f1.scaleY, bpp == 2);
  Plan(face0, width, height, old->GetWidth(), old->GetHeight(), f0.x16, f0.y16, f0.scaleX, f0.scaleY, bpp == 2);
  const size_t rowBytes = static_cast<size_t>(width) * bpp;
  const ScaledRows& rows1 = scratch->rows;
  // The line and, for a seam across the rows, the seam row as face 0 leaves it.
  scratch->line.resize(rowBytes * 2);
  u8* line = scratch->line.data();
  u8* seamRow = line + rowBytes;
  const i32 length = across ? width : height;
  const bool seam = seamFrom >= 0 && seamFrom < length;
  auto drawFace0 = [&](u8* out, i32 y) {
    const i32 from = face0->rowOf[static_cast<size_t>(y)];
    if (from >= 0) CopyRun(bpp, out + static_cast<size_t>(face0->first) * bpp, f.Row(old, from), *face0, old->GetWidth());
  };
  if (seam && !across) {
    std::memcpy(seamRow, f.Row(scene, seamFrom), rowBytes);
    drawFace0(seamRow, seamFrom);
  }
  const ColsOver32Fn over32 = bpp == 4 ? GetColsOver32() : nullptr;
  const UnitOver32Fn unitOver32 = bpp == 4 ? GetUnitOver32() : nullptr;
  auto whole = [&](const ScaledRows& r, i32 from) { return from >= 0 && r.first == 0 && r.count == width; };
  auto drawRow = [&](i32 y) {
    u8* row = f.Row(target, y);
    const i32 from = rows1.rowOf[static_cast<size_t>(y)];
    // Face 1 reads its rows as the scene has them: in place, a row reading
    // itself reads a copy, made before face 0 or the seam changes it.
    const u8* source = from >= 0 ? f.Row(scene, from) : nullptr;
    if (inPlace && from == y) {
      std::memcpy(line, row, rowBytes);
      source = line;
    }
    const i32 d = (y - seamFrom) * seamDir;
    if (!inPlace) {
      // A row one face covers whole: that face alone (at 32 bits with the
      // scene's byte 3), where no seam line changes what the row keeps.
      const bool seamHere = seam && (across || (d >= 1 && d <= 3));
      const i32 from0 = face0->rowOf[static_cast<size_t>(y)];
      const bool one = whole(rows1, from);
      const bool zero = !source && whole(*face0, from0) && !seamHere;
      // (A row in step takes one pass too: a copy of the scene's row with the
      // face merged over it measured about a third slower.)
      const bool unit32 = unitOver32 && (one ? rows1 : *face0).unit;
      const bool fused32 = unit32 || (over32 && !(one ? rows1 : *face0).unit);
      if ((one && (bpp != 4 || (!seamHere && fused32))) || (zero && (bpp != 4 || fused32))) {
        const ScaledRows& r = one ? rows1 : *face0;
        const u8* src = one ? source : f.Row(old, from0);
        const i32 srcWidth = one ? width : old->GetWidth();
        if (unit32) unitOver32(row, f.Row(scene, y), src + static_cast<i64>(r.cols[0]) * 4, r.count);
        else if (bpp == 4) over32(row, f.Row(scene, y), src, r.cols.data(), r.count, srcWidth);
        else CopyRun(bpp, row, src, r, srcWidth);
        return;
      }
    }
    if (seam && !across && d >= 1 && d <= 3) {
      std::memcpy(row, seamRow, rowBytes);
    } else {
      if (!inPlace) std::memcpy(row, f.Row(scene, y), rowBytes);
      drawFace0(row, y);
    }
    if (seam && across)
      for (i32 k = 1; k <= 3; ++k) {
        const i32 x = seamFrom + seamDir * k;
        if (x >= 0 && x < width)
          std::memcpy(row + static_cast<size_t>(x) * bpp, row + static_cast<size_t>(seamFrom) * bpp, bpp);
      }
    if (source) CopyRun(bpp, row + static_cast<size_t>(rows1.first) * bpp, source, rows1, width);
  };
  if (inPlace) {
    for (const i32 y : scratch->order) drawRow(y);
  } else {
    for (i32 y = 0; y < height; ++y) drawRow(y);
  }
  return true;
}

}  // namespace

bool BoxFaces(Scratch* scratch, ScaledRows* face0, CDDS* target, CDDS* old, const Face& f0, const Face& f1,
              bool across, i32 seamFrom, i32 seamDir) {
  return BoxRows(scratch, face0, target, target, old, f0, f1, across, seamFrom, seamDir);
}

bool BoxFacesOver(Scratch* scratch, ScaledRows* face0, CDDS* target, CDDS* scene, CDDS* old, const Face& f0,
                  const Face& f1, bool across, i32 seamFrom, i32 seamDir) {
  if (scene == target) return false;
  return BoxRows(scratch, face0, target, scene, old, f0, f1, across, seamFrom, seamDir);
}

bool ScaledOver(Scratch* scratch, CDDS* target, CDDS* base, CDDS* picture, i32 x16, i32 y16, i32 scaleX, i32 scaleY,
                CDDS* old, i32 opacity, const std::vector<i16>* baseTops) {
  if (!scratch || !target || !base || !picture || base == target || picture == target || old == target) return false;
  if (!SameSize(base, target) || (old && (!SameSize(old, target) || opacity < 0 || opacity > 256))) return false;
  const i32 width = target->GetWidth(), height = target->GetHeight();
  const i32 pictureWidth = picture->GetWidth();
  LockedSet f;
  if (!f.Lock({target, base, picture, old})) return false;
  const u32 bpp = f.bpp;
  Plan(&scratch->rows, width, height, pictureWidth, picture->GetHeight(), x16, y16, scaleX, scaleY, bpp == 2);
  const size_t rowBytes = static_cast<size_t>(width) * bpp;
  const ScaledRows& rows = scratch->rows;
  const size_t runOffset = static_cast<size_t>(rows.first) * bpp;
  // With old, the scaled rows go to lines of their own and old is blended
  // over them; at 16 bits a band of rows at a time, as the blend's set-up
  // for the channels costs there.
  const i32 kBand = bpp == 4 ? 1 : 8;
  BlendBltParams p{};
  BlendKernel blend = nullptr;
  if (old) {
    scratch->line.resize(rowBytes * kBand);
    p.width = width;
    p.bytesPerPixel = bpp;
    GetDisplayChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
    p.opacity = opacity;
    p.srcPitch = f.Pitch(old);
    p.backPitch = static_cast<i32>(rowBytes);
    p.outPitch = f.Pitch(target);
    blend = GetActiveBlendBltTable()[kBlendNormal][bpp];
  }
  // The base is read only where the run does not write or, at 32 bits, for
  // the byte 3 the run keeps, unless that row's byte 3 is known to be one.
  const PicksOver32Fn over32 = bpp == 4 && !rows.unit ? GetPicksOver32() : nullptr;
  const bool topsKnown = baseTops && baseTops->size() == static_cast<size_t>(height);
  const PicksTop32Fn top32 = over32 && topsKnown ? GetPicksTop32() : nullptr;
  const UnitOver32Fn unitOver32 = bpp == 4 && rows.unit ? GetUnitOver32() : nullptr;
  if (over32) PlanPicks32(&scratch->picks32, rows, pictureWidth);
  const size_t runBytes = static_cast<size_t>(rows.count) * bpp;
  for (i32 y = 0; y < height; ++y) {
    u8* row = f.Row(target, y);
    const i32 from = rows.rowOf[static_cast<size_t>(y)];
    u8* out = old ? scratch->line.data() + static_cast<size_t>(y % kBand) * rowBytes : row;
    const u8* b = f.Row(base, y);
    if (from < 0 || rows.count <= 0) {
      std::memcpy(out, b, rowBytes);
    } else {
      // The row is written in address order, left of the run, the run, right
      // of it: out of order the writes to the (cold) target measured about a
      // third slower.
      std::memcpy(out, b, runOffset);
      const u8* src = f.Row(picture, from);
      const i32 top = top32 ? (*baseTops)[static_cast<size_t>(y)] : -1;
      if (top >= 0) {
        top32(out + runOffset, static_cast<u8>(top), src, scratch->picks32.data(), rows.cols.data(), rows.count);
      } else if (over32) {
        over32(out + runOffset, b + runOffset, src, scratch->picks32.data(), rows.cols.data(), rows.count);
      } else if (unitOver32) {
        unitOver32(out + runOffset, b + runOffset, src + static_cast<i64>(rows.cols[0]) * 4, rows.count);
      } else {
        if (bpp == 4) std::memcpy(out + runOffset, b + runOffset, runBytes);
        CopyRun(bpp, out + runOffset, src, rows, pictureWidth);
      }
      std::memcpy(out + runOffset + runBytes, b + runOffset + runBytes, rowBytes - runOffset - runBytes);
    }
    if (!old || (y % kBand != kBand - 1 && y != height - 1)) continue;
    const i32 first = y - y % kBand;
    p.height = y - first + 1;
    p.srcBits = f.Row(old, first);
    p.backBits = scratch->line.data();
    p.outBits = f.Row(target, first);
    blend(&p);
  }
  return true;
}

void RowTopBytes(std::vector<i16>* out, CDDS* surface) {
  out->clear();
  LockedSet f;
  if (!surface || !f.Lock({surface}) || f.bpp != 4) return;
  const i32 width = surface->GetWidth(), height = surface->GetHeight();
  if (width <= 0 || height <= 0) return;
  out->resize(static_cast<size_t>(height));
  for (i32 y = 0; y < height; ++y) {
    const u8* row = f.Row(surface, y);
    const u32 want = static_cast<u32>(row[3]) << 24;
    u32 differ = 0;
    for (i32 x = 0; x < width; ++x) {
      u32 v;
      std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
      differ |= (v & 0xFF000000u) ^ want;
    }
    (*out)[static_cast<size_t>(y)] = differ ? static_cast<i16>(-1) : static_cast<i16>(row[3]);
  }
}

}  // namespace scene_rows
