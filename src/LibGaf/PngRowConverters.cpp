/*
 * Turns rows of 8-bit samples into destination pixels with functions specialised by source layout
 * and pixel size, which keeps both decisions out of the pixel loops. A source reader fetches the
 * channels, the packer shifts and masks them, and byte-wise loads and stores move the finished
 * pixel. The selector prefers whole-byte variants where the masks permit and falls back to the
 * table otherwise. Shifts, keep mask and converter index must already be filled in the target,
 * because nothing here derives them.
 */
#include "LibGaf/PngRowConverters.h"

namespace {

struct Channels {
  u32 r, g, b, a;
};

template <u32 Layout>
inline Channels Fetch(const u8* s, u32 x, const PngPalette& palette) {
  if constexpr (Layout == kSrcGray) {
    const u32 v = s[x];
    return {v, v, v, 255};
  } else if constexpr (Layout == kSrcGrayAlpha) {
    const u32 v = s[2 * x];
    return {v, v, v, s[2 * x + 1]};
  } else if constexpr (Layout == kSrcRgb) {
    return {s[3 * x], s[3 * x + 1], s[3 * x + 2], 255};
  } else if constexpr (Layout == kSrcRgba) {
    return {s[4 * x], s[4 * x + 1], s[4 * x + 2], s[4 * x + 3]};
  } else {
    const u8* e = palette[s[x]];
    return {e[0], e[1], e[2], 255};
  }
}

// The one source byte a channel-select target takes for every channel.
template <u32 Layout>
inline u32 Select(const u8* s, u32 x, const PngPalette& palette, u32 sel) {
  // The selector is reduced to what the layout offers: 3 means alpha for RGBA and gray with alpha,
  // but wraps to red for RGB and palette sources, and plain gray ignores it.
  if constexpr (Layout == kSrcGray) {
    return s[x];
  } else if constexpr (Layout == kSrcGrayAlpha) {
    return s[2 * x + (sel & 1)];
  } else if constexpr (Layout == kSrcRgb) {
    return s[3 * x + sel % 3];
  } else if constexpr (Layout == kSrcRgba) {
    return s[4 * x + (sel & 3)];
  } else {
    return palette[s[x]][sel % 3];
  }
}

struct Packer {
  u32 mask[4];
  u8 ls[4], rs[4];
  u32 keep;
  explicit Packer(const PngTarget& t)
      : mask{t.rMask, t.gMask, t.bMask, t.aMask},
        ls{t.leftShift[0], t.leftShift[1], t.leftShift[2], t.leftShift[3]},
        rs{t.rightShift[0], t.rightShift[1], t.rightShift[2], t.rightShift[3]},
        keep(t.keepMask) {}
  inline u32 Pack(u32 r, u32 g, u32 b, u32 a) const {
    // Example: red mask 0xF800 has right shift 3 and left shift 11, so 200 becomes 25 and then
    // 0xC800. The final AND removes bits that fall into holes of a mask or outside it.
    return (((r >> rs[0]) << ls[0]) & mask[0]) | (((g >> rs[1]) << ls[1]) & mask[1]) |
           (((b >> rs[2]) << ls[2]) & mask[2]) | (((a >> rs[3]) << ls[3]) & mask[3]);
  }
};

template <u32 Bytes>
inline u32 Load(const u8* d) {
  // Assembling the value from bytes, lowest first, fits 3-byte pixels and needs no alignment of
  // the destination.
  if constexpr (Bytes == 1) return d[0];
  if constexpr (Bytes == 2) return d[0] | (d[1] << 8);
  if constexpr (Bytes == 3) return d[0] | (d[1] << 8) | (d[2] << 16);
  if constexpr (Bytes == 4) return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<u32>(d[3]) << 24);
}

template <u32 Bytes>
inline void Store(u8* d, u32 v) {
  d[0] = static_cast<u8>(v);
  if constexpr (Bytes >= 2) d[1] = static_cast<u8>(v >> 8);
  if constexpr (Bytes >= 3) d[2] = static_cast<u8>(v >> 16);
  if constexpr (Bytes >= 4) d[3] = static_cast<u8>(v >> 24);
}

template <u32 Layout, u32 Bytes>
int ConvertRow(const u8* src, u8* dst, u32 width, const PngTarget& t, const PngPalette& palette) {
  const Packer p(t);
  if (t.channelSelect < 0) {
    // The keep mask spans 32 bits whatever the pixel size, so it is zero only if the channels
    // cover all 32. A 565 target has 0xFFFF0000 and takes the merging loop, where a 2-byte load
    // has none of those bits, so the result is the same.
    if (p.keep == 0) {
      for (u32 x = 0; x < width; ++x, dst += Bytes) {
        const Channels c = Fetch<Layout>(src, x, palette);
        Store<Bytes>(dst, p.Pack(c.r, c.g, c.b, c.a));
      }
    } else {
      for (u32 x = 0; x < width; ++x, dst += Bytes) {
        const Channels c = Fetch<Layout>(src, x, palette);
        Store<Bytes>(dst, p.Pack(c.r, c.g, c.b, c.a) | (Load<Bytes>(dst) & p.keep));
      }
    }
  } else {
    const u32 sel = static_cast<u32>(t.channelSelect);
    for (u32 x = 0; x < width; ++x, dst += Bytes) {
      const u32 v = Select<Layout>(src, x, palette, sel);
      Store<Bytes>(dst, p.Pack(v, v, v, v) | (Load<Bytes>(dst) & p.keep));
    }
  }
  return 0;
}

// Byte-aligned channels: the same result as the masked form without the
// read-modify-write of the kept bytes.
template <u32 Layout, u32 Bytes, bool HasAlpha>
int ConvertRowBytes(const u8* src, u8* dst, u32 width, const PngTarget& t, const PngPalette& palette) {
  // The left shift of a byte-aligned mask is a multiple of 8, so dividing gives the byte's offset:
  // 0x00FF0000 has shift 16 and goes to byte 2. Without alpha, the remaining byte of a 4-byte
  // pixel is not written, just as the keep mask would preserve it.
  const u32 pr = t.leftShift[0] / 8, pg = t.leftShift[1] / 8, pb = t.leftShift[2] / 8, pa = t.leftShift[3] / 8;
  for (u32 x = 0; x < width; ++x, dst += Bytes) {
    const Channels c = Fetch<Layout>(src, x, palette);
    dst[pr] = static_cast<u8>(c.r);
    dst[pg] = static_cast<u8>(c.g);
    dst[pb] = static_cast<u8>(c.b);
    if constexpr (HasAlpha) dst[pa] = static_cast<u8>(c.a);
  }
  return 0;
}

template <u32 Layout>
PngRowConverter ByteConverter(u32 bytes, bool alpha) {
  if (bytes == 3) return alpha ? ConvertRowBytes<Layout, 3, true> : ConvertRowBytes<Layout, 3, false>;
  return alpha ? ConvertRowBytes<Layout, 4, true> : ConvertRowBytes<Layout, 4, false>;
}

// Accepts only aligned bytes, so 0x0FF0 fails despite its 8 bits. Zero fails too, which is why the
// selector tests for a missing alpha mask separately.
bool WholeByte(u32 mask, u32 bytes) {
  for (u32 k = 0; k < bytes; ++k)
    if (mask == (0xFFu << (8 * k))) return true;
  return false;
}

// Fills the row slot of targets that need nothing per row, such as palette tables completed before
// the first row.
int Nothing(const u8*, u8*, u32, const PngTarget&, const PngPalette&) { return 0; }
int NotPalette(const u8*, u8*, u32, const PngTarget&, const PngPalette&) { return 32; }
int CopyIndices(const u8* src, u8* dst, u32 width, const PngTarget&, const PngPalette&) {
  for (u32 x = 0; x < width; ++x) dst[x] = src[x];
  return 0;
}

// Slot 5 copies raw palette indices, which exist only in the palette layout; the other layouts put
// the function returning 32 there.
template <u32 L>
constexpr PngRowConverter kRow[6] = {Nothing, ConvertRow<L, 1>, ConvertRow<L, 2>, ConvertRow<L, 3>, ConvertRow<L, 4>,
                                     L == kSrcPalette ? CopyIndices : NotPalette};

// Entries are written back to back without using the pitch, and those from count on stay
// untouched. Alpha is 255 throughout unless a selected channel is spread over all masks.
template <u32 Bytes>
void PaletteTable(u8* dst, const PngTarget& t, const PngPalette& palette, u32 count) {
  const Packer p(t);
  for (u32 i = 0; i < count; ++i, dst += Bytes) {
    const u8* e = palette[i];
    if (t.channelSelect < 0) {
      Store<Bytes>(dst, p.Pack(e[0], e[1], e[2], 255) | (Load<Bytes>(dst) & p.keep));
    } else {
      const u32 v = e[static_cast<u32>(t.channelSelect) % 3];
      Store<Bytes>(dst, p.Pack(v, v, v, v) | (Load<Bytes>(dst) & p.keep));
    }
  }
}

}  // namespace

// Rows must stay in the order of PngSourceLayout, since the layout value is used directly as the
// index.
const PngRowConverter kPngRowConverters[kSrcLayoutCount][6] = {
    {kRow<kSrcGray>[0], kRow<kSrcGray>[1], kRow<kSrcGray>[2], kRow<kSrcGray>[3], kRow<kSrcGray>[4], kRow<kSrcGray>[5]},
    {kRow<kSrcGrayAlpha>[0], kRow<kSrcGrayAlpha>[1], kRow<kSrcGrayAlpha>[2], kRow<kSrcGrayAlpha>[3],
     kRow<kSrcGrayAlpha>[4], kRow<kSrcGrayAlpha>[5]},
    {kRow<kSrcRgb>[0], kRow<kSrcRgb>[1], kRow<kSrcRgb>[2], kRow<kSrcRgb>[3], kRow<kSrcRgb>[4], kRow<kSrcRgb>[5]},
    {kRow<kSrcRgba>[0], kRow<kSrcRgba>[1], kRow<kSrcRgba>[2], kRow<kSrcRgba>[3], kRow<kSrcRgba>[4], kRow<kSrcRgba>[5]},
    {kRow<kSrcPalette>[0], kRow<kSrcPalette>[1], kRow<kSrcPalette>[2], kRow<kSrcPalette>[3], kRow<kSrcPalette>[4],
     kRow<kSrcPalette>[5]},
};

int PngConvertPalette(u8* dst, const PngTarget& t, const PngPalette& palette, u32 count) {
  switch (t.bytesPerPixel) {
    case 1: PaletteTable<1>(dst, t, palette, count); break;
    case 2: PaletteTable<2>(dst, t, palette, count); break;
    case 3: PaletteTable<3>(dst, t, palette, count); break;
    case 4: PaletteTable<4>(dst, t, palette, count); break;
    default: break;
  }
  return 0;
}

PngRowConverter PngSelectRowConverter(u32 layout, const PngTarget& t) {
  const u32 bytes = t.bytesPerPixel;
  const bool candidate = t.kind == kTargetDirect && t.channelSelect < 0 && (bytes == 3 || bytes == 4) &&
                         WholeByte(t.rMask, bytes) && WholeByte(t.gMask, bytes) && WholeByte(t.bMask, bytes) &&
                         (t.aMask == 0 || WholeByte(t.aMask, bytes));
  const u32 all = t.rMask | t.gMask | t.bMask | t.aMask;
  // Counts the bits of the combined masks to detect overlap. Three separate bytes give 24; if red
  // and blue share one, the union has 16 and the table's converter is used, because it ORs both
  // values where whole-byte stores would keep only the last.
  const bool distinct = __builtin_popcount(all) == 8 * (t.aMask ? 4 : 3);
  if (!candidate || !distinct) return kPngRowConverters[layout][t.converter];
  const bool alpha = t.aMask != 0;
  switch (layout) {
    case kSrcGray: return ByteConverter<kSrcGray>(bytes, alpha);
    case kSrcGrayAlpha: return ByteConverter<kSrcGrayAlpha>(bytes, alpha);
    case kSrcRgb: return ByteConverter<kSrcRgb>(bytes, alpha);
    case kSrcRgba: return ByteConverter<kSrcRgba>(bytes, alpha);
    default: return ByteConverter<kSrcPalette>(bytes, alpha);
  }
}
