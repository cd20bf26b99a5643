// Small surfaces in every display layout for the filter tests: fill and read
// pixels as 8-bit colours or raw values, compare whole surfaces.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibDx/DDS.h"
#include "LibDx/SurfaceFixture.h"
#include "Platform/System.h"

namespace filter_test {

constexpr plat::PixelLayout kLayouts[] = {plat::PixelLayout::Rgb565, plat::PixelLayout::Rgb555,
                                          plat::PixelLayout::Bgr24, plat::PixelLayout::Bgrx32};

inline const char* LayoutName(plat::PixelLayout l) {
  switch (l) {
    case plat::PixelLayout::Rgb565:
      return "565";
    case plat::PixelLayout::Rgb555:
      return "555";
    case plat::PixelLayout::Bgr24:
      return "24";
    default:
      return "32";
  }
}

struct Rgb {
  i32 r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class FilterTest : public SurfaceTest {
 protected:
  // Switches the display layout; rows get padding so no filter may assume pitch = width x bytes.
  void Use(plat::PixelLayout l) {
    CDD::ReleaseDevice();
    UseLayout(l);
    plat::Sys().SetPitchPadding(8);
  }
  void Make(CDDS& s, i32 w, i32 h) { ASSERT_TRUE(s.CreateSurface(w, h, 0, kNoColorKey)); }

  static u32 Bytes(CDDS& s) {
    DDPixelFormat pf{};
    s.GetPixelFormat(&pf);
    return pf.rgbBitCount / 8;
  }
  static void Masks(CDDS& s, u32 m[3]) {
    DDPixelFormat pf{};
    s.GetPixelFormat(&pf);
    m[0] = pf.redMask;
    m[1] = pf.greenMask;
    m[2] = pf.blueMask;
  }
  static void PutRaw(CDDS& s, i32 x, i32 y, u32 v) {
    u8* bits;
    i32 pitch;
    u32 bpp;
    Rect r{x, y, x + 1, y + 1};
    ASSERT_TRUE(s.LockAndGetBitCount(&bits, &pitch, &bpp, &r));
    for (u32 i = 0; i < bpp / 8; ++i) bits[i] = static_cast<u8>(v >> (8 * i));
    s.Unlock(&r);
  }
  static u32 GetRaw(CDDS& s, i32 x, i32 y) { return PixelAt(s, x, y); }

  // Raw pixel of an 8-bit colour: each channel's top bits at its place.
  static u32 Pack(CDDS& s, Rgb c) {
    if (Bytes(s) != 2) return static_cast<u32>(c.b | (c.g << 8) | (c.r << 16));
    u32 m[3];
    Masks(s, m);
    const i32 v[3] = {c.r, c.g, c.b};
    u32 out = 0;
    for (int k = 0; k < 3; ++k) {
      const int pos = __builtin_ctz(m[k]);
      const int width = __builtin_popcount(m[k]);
      out |= (static_cast<u32>(v[k]) >> (8 - width)) << pos;
    }
    return out;
  }
  // 8-bit colour of a raw pixel, low bits zero (no repeated bits).
  static Rgb Unpack(CDDS& s, u32 raw) {
    if (Bytes(s) != 2) return Rgb{static_cast<i32>((raw >> 16) & 255), static_cast<i32>((raw >> 8) & 255),
                                  static_cast<i32>(raw & 255)};
    u32 m[3];
    Masks(s, m);
    i32 v[3];
    for (int k = 0; k < 3; ++k) {
      const int pos = __builtin_ctz(m[k]);
      const int width = __builtin_popcount(m[k]);
      v[k] = static_cast<i32>(((raw & m[k]) >> pos) << (8 - width));
    }
    return Rgb{v[0], v[1], v[2]};
  }
  // The colour the surface holds for c (its low bits cut off).
  static Rgb Stored(CDDS& s, Rgb c) { return Unpack(s, Pack(s, c)); }

  static void Put(CDDS& s, i32 x, i32 y, Rgb c) { PutRaw(s, x, y, Pack(s, c)); }
  static Rgb Get(CDDS& s, i32 x, i32 y) { return Unpack(s, GetRaw(s, x, y)); }

  static void Fill(CDDS& s, Rgb c) {
    for (i32 y = 0; y < s.GetHeight(); ++y)
      for (i32 x = 0; x < s.GetWidth(); ++x) Put(s, x, y, c);
  }
  // A deterministic pattern of varied colours (byte 3 of 32-bit pixels set too).
  static void Pattern(CDDS& s, u32 salt = 1) {
    u32 st = 0x1234567u * salt + 1;
    for (i32 y = 0; y < s.GetHeight(); ++y)
      for (i32 x = 0; x < s.GetWidth(); ++x) {
        st = st * 1664525u + 1013904223u;
        PutRaw(s, x, y, st >> 8);
      }
  }
  static std::vector<u32> Snapshot(CDDS& s) {
    std::vector<u32> v;
    for (i32 y = 0; y < s.GetHeight(); ++y)
      for (i32 x = 0; x < s.GetWidth(); ++x) v.push_back(GetRaw(s, x, y));
    return v;
  }
  // Raw values with the bits outside the channel masks dropped (byte 3 of
  // 32-bit pixels, bit 15 of 5-5-5).
  static std::vector<u32> Colours(CDDS& s) {
    std::vector<u32> v = Snapshot(s);
    u32 m[3];
    Masks(s, m);
    for (u32& p : v) p &= m[0] | m[1] | m[2];
    return v;
  }
};

}  // namespace filter_test
