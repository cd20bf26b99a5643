/*
 * Blends a source image over a backdrop into an output, weighting each pixel by its alpha byte's
 * level and the opacity. A caller takes a kernel by blend mode and pixel size, and passes it
 * levels from MakeLevelTable or the identity table. LevelKernelImpl turns the levels into weights
 * once, then tries a vector row for normal blending and otherwise goes pixel by pixel, with Level8
 * or Level16 doing the channel arithmetic.
 */
#include "LibDx/LevelTable.h"

#include <climits>
#include <cstring>

#include "LibDx/BlendRows.h"
#include "LibDx/PixelOp.h"

namespace {

struct IdentityTable {
  u8 v[256];
  constexpr IdentityTable() : v() {
    for (int i = 0; i < 256; ++i) v[i] = static_cast<u8>(i);
  }
};
constexpr IdentityTable kIdentity;

// Blends one 8-bit channel with weight t and inv = 256 - t. Multiply and screen find the
// full-strength result F, then move back towards D by inv: multiply with S 128, D 200 and inv 128
// gives F 100, then 100 + (100 * 128 >> 8) = 150.
template <u32 Mode>
inline i32 Level8(i32 S, i32 D, i32 t, i32 inv) {
  if constexpr (Mode == kBlendAdd) {
    i32 v = D + ((S * t) >> 8);
    return v > 255 ? 255 : v;
  } else {
    i32 F = Mode == kBlendMultiply ? (S * D) >> 8 : 255 - (((255 - S) * (255 - D)) >> 8);
    return F + (((D - F) * inv) >> 8);
  }
}

// Channels are blended in place under their masks instead of being shifted down, so results are
// masked again to drop fractions below the field.
template <u32 Mode>
inline u32 Level16(u32 S, u32 D, i32 t, i32 inv, const Channels16& ch) {
  u32 out = 0;
  for (int c = 0; c < 3; ++c) {
    const i32 m = static_cast<i32>(ch.mask[c]);
    const u32 top = ch.top[c];
    const i32 s = static_cast<i32>(S) & m, d = static_cast<i32>(D) & m;
    if constexpr (Mode == kBlendNormal) {
      out |= static_cast<u32>(((((d - s) * inv) >> 8) + static_cast<i32>(S))) & static_cast<u32>(m);
    } else if constexpr (Mode == kBlendAdd) {
      // Both terms lie within the mask, so a sum above m has left the channel and is cut to m
      // before it spills into a neighbour: with mask 0x07E0, 0x0200 + 0x0600 = 0x0800 becomes
      // 0x07E0.
      i32 v = (((s * t) >> 8) & m) + d;
      out |= static_cast<u32>(v > m ? m : v);
    } else {
      i32 F;
      if constexpr (Mode == kBlendMultiply) {
        // Unsigned, because two fields of 0xF800 multiply to 4030726144, too large for a signed
        // 32-bit value.
        F = static_cast<i32>((static_cast<u32>(s) * static_cast<u32>(d)) >> top) & m;
      } else {
        F = ~static_cast<i32>((static_cast<u32>(~static_cast<i32>(S) & m) * static_cast<u32>(~static_cast<i32>(D) & m)) >> top) & m;
      }
      out |= static_cast<u32>((((d - F) * inv) >> 8) + F) & static_cast<u32>(m);
    }
  }
  return out;
}

template <u32 Mode, u32 Bpp>
void LevelKernelImpl(const BlendBltParams* p, const u8* table) {
  // The table is indexed by the source alpha plane; without one nothing is drawn.
  if (!p->srcAlpha || !table) return;
  const Channels16 ch = Bpp == 2 ? MakeChannels16(p->redMask, p->greenMask, p->blueMask) : Channels16{};
  // Locals, so that the byte stores cannot force the record to be re-read, and
  // each alpha level's weights made once instead of once a pixel.
  const u32 step = Bpp == 2 ? 2 : p->bytesPerPixel;
  const i32 width = p->width, height = p->height;
  i32 weight[256], inverse[256];
  for (i32 i = 0; i < 256; ++i) {
    // Level 255 at opacity 256 gives weight 255 and inverse 1, so an inverse below 2 counts as
    // full source; weight 0 gives inverse 256, the backdrop alone.
    weight[i] = (table[i] * p->opacity) >> 8;
    inverse[i] = 256 - weight[i];
  }
  if constexpr (Mode == kBlendNormal) {
    // The vector rows take each pixel's inverse weight; 1 becomes 0, which
    // gives the source exactly as the scalar loop's shortcut does.
    if (BlendRowFn row = (Bpp == 2 || p->bytesPerPixel == 4) ? GetBlendRow(false, Mode, step, kRowLevel) : nullptr) {
      u32 inv32[256];
      for (i32 i = 0; i < 256; ++i) inv32[i] = static_cast<u32>(inverse[i] < 2 ? 0 : inverse[i]);
      // The rows work pixel by pixel: planes without gaps between rows are one long row.
      const i64 rowBytes = static_cast<i64>(width) * step;
      // The row call takes a 32-bit pixel count, so the product is checked in 64 bits first.
      // Padded planes go to the row loop below.
      if (height > 1 && p->srcPitch == rowBytes && p->backPitch == rowBytes && p->outPitch == rowBytes &&
          p->srcAlphaPitch == width && static_cast<i64>(width) * height <= INT_MAX) {
        // The shared row signature has one byte pointer for alpha, so the alpha row and the
        // weights travel through it as the address of this pair.
        const LevelRowInput in{p->srcAlpha, inv32};
        row(p->outBits, p->srcBits, p->backBits, reinterpret_cast<const u8*>(&in), width * height, 0, &ch);
        return;
      }
      for (i32 y = 0; y < height; ++y) {
        const LevelRowInput in{p->srcAlpha + static_cast<i64>(y) * p->srcAlphaPitch, inv32};
        row(p->outBits + static_cast<i64>(y) * p->outPitch, p->srcBits + static_cast<i64>(y) * p->srcPitch,
            p->backBits + static_cast<i64>(y) * p->backPitch, reinterpret_cast<const u8*>(&in), width, 0, &ch);
      }
      return;
    }
  }
  for (i32 y = 0; y < height; ++y) {
    const u8* s = p->srcBits + static_cast<i64>(y) * p->srcPitch;
    const u8* b = p->backBits + static_cast<i64>(y) * p->backPitch;
    const u8* a = p->srcAlpha + static_cast<i64>(y) * p->srcAlphaPitch;
    u8* o = p->outBits + static_cast<i64>(y) * p->outPitch;
    for (i32 x = 0; x < width; ++x, s += step, b += step, o += step) {
      const i32 t = weight[a[x]];
      const i32 inv = inverse[a[x]];
      if constexpr (Bpp == 2) {
        const u32 S = pixel_detail::Load16(s), D = pixel_detail::Load16(b);
        if (Mode == kBlendNormal && inv < 2) {
          pixel_detail::Store16(o, S);
        } else if (Mode == kBlendNormal && inv == 256) {
          pixel_detail::Store16(o, D);
        } else {
          pixel_detail::Store16(o, Level16<Mode>(S, D, t, inv, ch));
        }
      } else {
        if constexpr (Mode == kBlendNormal) {
          if (inv == 256) {
            // When drawing in place the backdrop is already there, and memcpy must not be given
            // overlapping ranges.
            if (o != b) std::memcpy(o, b, 3);
          } else if (inv < 2) {
            // Copied, not computed: with inv 1, source 255 over backdrop 0 would give 255 + (-255
            // >> 8) = 254.
            std::memcpy(o, s, 3);
          } else {
            const i32 s0 = s[0], s1 = s[1], s2 = s[2];
            o[0] = static_cast<u8>(s0 + (((b[0] - s0) * inv) >> 8));
            o[1] = static_cast<u8>(s1 + (((b[1] - s1) * inv) >> 8));
            o[2] = static_cast<u8>(s2 + (((b[2] - s2) * inv) >> 8));
          }
          // Byte 3 of a 32-bit pixel drawn into another surface takes the
          // backdrop's, as the vector rows give it.
          if (step == 4 && o != b) o[3] = b[3];
        } else {
          for (int c = 0; c < 3; ++c) o[c] = static_cast<u8>(Level8<Mode>(s[c], b[c], t, inv));
        }
      }
    }
  }
}

template <u32 Mode>
constexpr void FillLevelRow(LevelKernel (&row)[5]) {
  row[0] = nullptr;
  row[1] = nullptr;
  row[2] = LevelKernelImpl<Mode, 2>;
  row[3] = LevelKernelImpl<Mode, 3>;
  row[4] = LevelKernelImpl<Mode, 3>;  // one kernel for 24 and 32 bits, stepping by the record's size
}

// The order of the rows is the mode index callers use, so a row must not move without its mode
// number.
struct LevelTableBuilder {
  LevelKernelTable table;
  LevelTableBuilder() {
    FillLevelRow<kBlendNormal>(table[0]);
    FillLevelRow<kBlendAdd>(table[1]);
    FillLevelRow<kBlendMultiply>(table[2]);
    FillLevelRow<kBlendScreen>(table[3]);
  }
};
const LevelTableBuilder g_levelKernels;

}  // namespace

const u8* GetIdentityLevelTable() { return kIdentity.v; }

bool MakeLevelTable(u8* out, i32 offset, i32 gain, const u8* src) {
  if (!out) return false;
  // Working in place is possible because each entry is computed from its own old value alone.
  if (!src) src = out;
  for (int i = 0; i < 256; ++i) {
    // With offset 64 and gain 0x20000 (2.0), 100 becomes 72, 50 becomes -28 and is cut to 0, and
    // 200 becomes 272 and is cut to 255. A negative gain counts down from 255: offset 0 and gain
    // -0x10000 turn 100 into 155.
    const i64 v = ((static_cast<i64>(src[i]) - offset) * gain >> 16) + (gain < 0 ? 255 : 0);
    out[i] = static_cast<u8>(v > 255 ? 255 : v < 0 ? 0 : v);
  }
  return true;
}

const LevelKernelTable& GetLevelKernelTable() { return g_levelKernels.table; }
