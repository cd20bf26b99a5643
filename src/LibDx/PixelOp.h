// What each blend mode does to one pixel, per pixel format: the plain classes
// for every mode and the fast classes (Normal, Add, SignedAdd at 24 and 32
// bits) that work on whole pixels in 16-bit lanes. Kernels pick one class per
// call; every operation is an inline static, never a virtual call per pixel.
#pragma once
#include <cstring>
#include <type_traits>

#include "LibApp/Types.h"
#include "LibDx/BlendParams.h"

// The lane types given to the F8 and F16 formulas: here one channel value at a time in plain
// 32-bit integers.
struct ScalarLanes {
  using S = i32;
  using U = u32;
};

#include "LibDx/BlendFormulas.inc"

namespace pixel_detail {

inline u32 Load16(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store16(u8* p, u32 v) {
  u16 x = static_cast<u16>(v);
  std::memcpy(p, &x, 2);
}

// out = D + (((f - D) * w) >> 8), arithmetic shift.
inline i32 Mix8(i32 f, i32 D, i32 w) { return D + (((f - D) * w) >> 8); }

// Channels are worked on at their own bit positions and joined with OR. Unlike Mix16, the result
// is not masked here, so each formula has to return bits within m alone.
template <u32 Mode>
inline u32 Blend16(u32 S, u32 D, const Channels16& ch) {
  u32 out = 0;
  for (int c = 0; c < 3; ++c) {
    i32 m = static_cast<i32>(ch.mask[c]);
    i32 s = static_cast<i32>(S) & m, d = static_cast<i32>(D) & m;
    out |= static_cast<u32>(F16<Mode, ScalarLanes>::F(s, d, static_cast<i32>(S), static_cast<i32>(D), m, ch.top[c]));
  }
  return out;
}

// Per channel ((((f - d) * w) >> 8) + D) & m with D the whole backdrop pixel.
template <u32 Mode>
inline u32 Mix16(u32 S, u32 D, const Channels16& ch, i32 w) {
  u32 out = 0;
  for (int c = 0; c < 3; ++c) {
    i32 m = static_cast<i32>(ch.mask[c]);
    i32 s = static_cast<i32>(S) & m, d = static_cast<i32>(D) & m;
    i32 f = F16<Mode, ScalarLanes>::F(s, d, static_cast<i32>(S), static_cast<i32>(D), m, ch.top[c]);
    // Green 63 over 0 at w = 128: (0x07E0 * 128) >> 8 = 0x03F0, masked to 0x03E0, which is 31. A
    // weight of 0 gives D's own channel back.
    out |= static_cast<u32>((((f - d) * w) >> 8) + static_cast<i32>(D)) & static_cast<u32>(m);
  }
  return out;
}

// Fast-class lane arithmetic: bits 8..23 of the 32-bit product as a signed
// 16-bit lane, and narrowing with unsigned saturation.
inline i32 LaneMul(i32 x, i32 w) { return static_cast<i16>(static_cast<u16>((x * w) >> 8)); }
// The value wraps to signed 16 bits before it is clamped: 300 gives 255 and -5 gives 0, but 40000
// wraps to -25536 and gives 0.
inline u8 LaneSat(i32 v) {
  i32 s = static_cast<i16>(static_cast<u16>(v));
  return static_cast<u8>(s < 0 ? 0 : s > 255 ? 255 : s);
}

}  // namespace pixel_detail

// Plain class, 24 and 32 bits: bytes 0 to 2 are channels, byte 3 is left alone.
template <u32 Mode>
struct PixelOpPlain8 {
  static inline void Begin() {}
  static inline void End() {}
  // Weights are in 256ths: 256 reaches the blended value exactly, while 255 takes a backdrop of 0
  // only to 254 for a blended 255.
  static inline void Weighted(u8* out, const u8* src, const u8* dst, i32 w) {
    for (int c = 0; c < 3; ++c) {
      i32 S = src[c], D = dst[c];
      if constexpr (Mode == kBlendDissolve) {
        // Dissolve adds the weighted source instead of mixing towards it: D 200, S 100 and w 128
        // give 250, and w 256 gives 300, held at 255.
        i32 v = D + ((S * w) >> 8);
        out[c] = static_cast<u8>(v > 255 ? 255 : v);
      } else {
        out[c] = static_cast<u8>(pixel_detail::Mix8(F8<Mode, ScalarLanes>::F(S, D), D, w));
      }
    }
  }
  static inline void BlendOpaque(u8* out, const u8* src, const u8* dst, const Channels16&) {
    for (int c = 0; c < 3; ++c) {
      i32 S = src[c], D = dst[c];
      if constexpr (Mode == kBlendDissolve) {
        out[c] = static_cast<u8>(S + D > 255 ? 255 : S + D);
      } else {
        out[c] = static_cast<u8>(F8<Mode, ScalarLanes>::F(S, D));
      }
    }
  }
  static inline void BlendWithOpacity(u8* out, const u8* src, const u8* dst, const Channels16&, i32 opacity) {
    Weighted(out, src, dst, opacity);
  }
  static inline void BlendWithSourceAlpha(u8* out, const u8* src, const u8* srcAlpha, const u8* dst,
                                          const Channels16&, i32 opacity) {
    Weighted(out, src, dst, (*srcAlpha * opacity) >> 8);
  }
  static inline void BlendWithBothAlpha(u8* out, u8* outAlpha, const u8* src, const u8* srcAlpha, const u8* dst,
                                        const u8* dstAlpha, const Channels16& ch, i32 opacity) {
    if constexpr (Mode == kBlendNormal) {
      // Source over a backdrop with alpha of its own. With a = 128 and backdrop alpha 128, outA =
      // 64 + 128 = 192; S 200 over D 80 becomes 80 + 120 * 128 / 192 = 160.
      i32 a = (*srcAlpha * opacity) >> 8;
      i32 outA = (((256 - a) * *dstAlpha) >> 8) + a;
      // Both alphas are 0: the colour stays unwritten and the division below is avoided.
      if (outA == 0) {
        *outAlpha = 0;
        return;
      }
      for (int c = 0; c < 3; ++c) {
        i32 S = src[c], D = dst[c];
        // With a up to 256, outA is at least a, so the result stays between D and S and needs no
        // clamp.
        out[c] = static_cast<u8>(D + ((S - D) * a) / outA);
      }
      *outAlpha = static_cast<u8>(outA);
    } else {
      (void)outAlpha;
      (void)dstAlpha;
      BlendWithSourceAlpha(out, src, srcAlpha, dst, ch, opacity);
    }
  }
};

// Plain class, 16 bits: each channel in place under its mask.
template <u32 Mode>
struct PixelOpPlain16 {
  static inline void Begin() {}
  static inline void End() {}
  static inline u32 Weighted(u32 S, u32 D, const Channels16& ch, i32 w) {
    if constexpr (Mode == kBlendDissolve) {
      u32 out = 0;
      for (int c = 0; c < 3; ++c) {
        i32 m = static_cast<i32>(ch.mask[c]);
        i32 s = static_cast<i32>(S) & m, d = static_cast<i32>(D) & m;
        // The weighted source is masked before the sum so its low bits cannot spill into the
        // channel below. Red 15 + 24 = 39 passes 31: 0x7800 + 0xC000 = 0x13800 exceeds the mask
        // 0xF800 and is held there.
        i32 v = (((s * w) >> 8) & m) + d;
        out |= static_cast<u32>(v > m ? m : v);
      }
      return out;
    } else {
      // Where the mode allows it, 255 counts as full weight. Mixing would lose a step: (0xF800 *
      // 255) >> 8 = 0xF708, masked to 0xF000, red 30 instead of 31.
      if (Has16Shortcut(Mode) && w >= 255) return pixel_detail::Blend16<Mode>(S, D, ch);
      return pixel_detail::Mix16<Mode>(S, D, ch, w);
    }
  }
  static inline void BlendOpaque(u8* out, const u8* src, const u8* dst, const Channels16& ch) {
    u32 S = pixel_detail::Load16(src), D = pixel_detail::Load16(dst);
    u32 f;
    // At full weight Dissolve is a clamped sum, so it borrows the Add formula.
    if constexpr (Mode == kBlendDissolve) {
      f = pixel_detail::Blend16<kBlendAdd>(S, D, ch);
    } else {
      f = pixel_detail::Blend16<Mode>(S, D, ch);
    }
    pixel_detail::Store16(out, f);
  }
  static inline void BlendWithOpacity(u8* out, const u8* src, const u8* dst, const Channels16& ch, i32 opacity) {
    u32 S = pixel_detail::Load16(src), D = pixel_detail::Load16(dst);
    pixel_detail::Store16(out, Weighted(S, D, ch, opacity));
  }
  static inline void BlendWithSourceAlpha(u8* out, const u8* src, const u8* srcAlpha, const u8* dst,
                                          const Channels16& ch, i32 opacity) {
    u32 S = pixel_detail::Load16(src), D = pixel_detail::Load16(dst);
    i32 a = (*srcAlpha * opacity) >> 8;
    // The source is stored whole, with any bits outside the three masks, which mixing would drop.
    if (Mode == kBlendNormal && a >= 255) {
      pixel_detail::Store16(out, S);
      return;
    }
    pixel_detail::Store16(out, Weighted(S, D, ch, a));
  }
  static inline void BlendWithBothAlpha(u8* out, u8* outAlpha, const u8* src, const u8* srcAlpha, const u8* dst,
                                        const u8* dstAlpha, const Channels16& ch, i32 opacity) {
    if constexpr (Mode == kBlendNormal) {
      i32 a = (*srcAlpha * opacity) >> 8;
      i32 outA = (((256 - a) * *dstAlpha) >> 8) + a;
      if (outA == 0) {
        *outAlpha = 0;
        return;
      }
      u32 S = pixel_detail::Load16(src), D = pixel_detail::Load16(dst);
      u32 res = 0;
      for (int c = 0; c < 3; ++c) {
        i32 m = static_cast<i32>(ch.mask[c]);
        i32 s = static_cast<i32>(S) & m, d = static_cast<i32>(D) & m;
        res |= static_cast<u32>((((s - d) * a) / outA) + static_cast<i32>(D)) & static_cast<u32>(m);
      }
      pixel_detail::Store16(out, res);
      *outAlpha = static_cast<u8>(outA);
    } else {
      (void)outAlpha;
      (void)dstAlpha;
      BlendWithSourceAlpha(out, src, srcAlpha, dst, ch, opacity);
    }
  }
};

// Fast class (Normal, Add, SignedAdd at 24 and 32 bits): every byte of the
// pixel is a 16-bit lane, byte 3 of a 32-bit pixel included.
template <u32 Mode, u32 Bpp>
struct PixelOpFast {
  static_assert(HasFastClass(Mode) && (Bpp == 3 || Bpp == 4));
  static inline void Begin() {}
  static inline void End() {}
  // The full-weight change to D: S 200 gives 200 - D for Normal and 146 for SignedAdd, where 127
  // is neutral. Add is capped first, so D 200 and S 100 give 55, not 100.
  static inline i32 Diff(i32 S, i32 D) {
    if constexpr (Mode == kBlendNormal) return S - D;
    if constexpr (Mode == kBlendAdd) return (S + D > 255 ? 255 : S + D) - D;
    return 2 * (S - 127);
  }
  static inline void Weighted(u8* out, const u8* src, const u8* dst, i32 w) {
    for (u32 l = 0; l < Bpp; ++l) {
      i32 S = src[l], D = dst[l];
      out[l] = pixel_detail::LaneSat(D + pixel_detail::LaneMul(Diff(S, D), w));
    }
  }
  static inline void BlendOpaque(u8* out, const u8* src, const u8* dst, const Channels16&) {
    for (u32 l = 0; l < Bpp; ++l) {
      i32 S = src[l], D = dst[l];
      out[l] = pixel_detail::LaneSat(D + Diff(S, D));
    }
  }
  static inline void BlendWithOpacity(u8* out, const u8* src, const u8* dst, const Channels16&, i32 opacity) {
    Weighted(out, src, dst, opacity);
  }
  static inline void BlendWithSourceAlpha(u8* out, const u8* src, const u8* srcAlpha, const u8* dst,
                                          const Channels16&, i32 opacity) {
    Weighted(out, src, dst, (*srcAlpha * opacity) >> 8);
  }
  static inline void BlendWithBothAlpha(u8* out, u8* outAlpha, const u8* src, const u8* srcAlpha, const u8* dst,
                                        const u8* dstAlpha, const Channels16& ch, i32 opacity) {
    if constexpr (Mode == kBlendNormal) {
      i32 a = (*srcAlpha * opacity) >> 8;
      i32 outA = (((256 - a) * *dstAlpha) >> 8) + a;
      if (outA <= 2) {
        // The reciprocal of 1 or 2 does not fit a signed lane: plain result.
        PixelOpPlain8<kBlendNormal>::BlendWithBothAlpha(out, outAlpha, src, srcAlpha, dst, dstAlpha, ch, opacity);
        return;
      }
      // r turns the division by outA into a product; the two shifts by 8 in LaneMul cancel the
      // 65536. With a = 128, outA = 192, S 200 and D 80: r = 341, t = 60, (60 * 341) >> 8 = 79 and
      // the result is 159, one less than the plain class gives.
      i32 r = 65536 / outA;
      for (u32 l = 0; l < Bpp; ++l) {
        i32 S = src[l], D = dst[l];
        i32 t = pixel_detail::LaneMul(S - D, a);
        out[l] = pixel_detail::LaneSat(D + pixel_detail::LaneMul(t, r));
      }
      *outAlpha = static_cast<u8>(outA);
    } else {
      (void)outAlpha;
      (void)dstAlpha;
      BlendWithSourceAlpha(out, src, srcAlpha, dst, ch, opacity);
    }
  }
};

// The fast class is taken when it is asked for, the mode has one and the pixel has at least 3
// bytes; otherwise the request falls back to plain without an error.
template <u32 Mode, u32 Bpp, bool Fast, bool UseFast = Fast && HasFastClass(Mode) && Bpp >= 3>
struct PixelOpSelect;
template <u32 Mode, u32 Bpp, bool Fast>
struct PixelOpSelect<Mode, Bpp, Fast, true> {
  using type = PixelOpFast<Mode, Bpp>;
};
// Fallback: 2-byte pixels use the 16-bit class, while 3- and 4-byte ones share the byte-wise
// class.
template <u32 Mode, u32 Bpp, bool Fast>
struct PixelOpSelect<Mode, Bpp, Fast, false> {
  using type = std::conditional_t<Bpp == 2, PixelOpPlain16<Mode>, PixelOpPlain8<Mode>>;
};

// The class of a mode (an id with its own kernels) and format in the plain or fast set.
template <u32 Mode, u32 Bpp, bool Fast>
using PixelOp = typename PixelOpSelect<Mode, Bpp, Fast>::type;
