/*
 * Encodes PNG streams from known samples, decodes them with CPngLoader out of memory and compares
 * the pixels with values worked out directly from those samples. Decoder ties a stream to a
 * loader, Direct describes a destination, and SourcePixel gives the expected channels. Other tests
 * damage the stream or the arguments and expect exact codes, compare the chunk check with a real
 * decode, and try the codec factory. The last test measures the peak memory of the process and is
 * skipped where that can't be reset.
 */
#include "LibGaf/PngLoader.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>

#include "LibGaf/Codec.h"
#include "support/MemoryStream.h"
#include "support/PngFixture.h"

using fixture::MemoryStream;

namespace {

// The stream points at the byte vector and the loader at the stream, both inside this object, so a
// Decoder must not be copied or moved. The loader is declared last and is therefore destroyed
// before what it reads from.
struct Decoder {
  explicit Decoder(const std::vector<u8>& png) : bytes(png) {
    stream.data = &bytes;
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and can't be used
    // in a constructor.
    EXPECT_EQ(loader.Open(MemoryStream::Read, MemoryStream::Rewind, &stream), 0);
  }
  std::vector<u8> bytes;
  MemoryStream stream;
  CPngLoader loader;
};

// With select at -1 the colour masks decide what is stored. A value from 0 up picks one source
// channel, for instance 3 for the alpha of RGBA. The kind keeps its default unless the caller
// changes it.
PngTarget Direct(u8* bits, i32 pitch, u32 bpp, u32 r, u32 g, u32 b, u32 a, i32 select = -1) {
  PngTarget t;
  t.bits = bits;
  t.pitch = pitch;
  t.bytesPerPixel = bpp;
  t.rMask = r;
  t.gMask = g;
  t.bMask = b;
  t.aMask = a;
  t.channelSelect = select;
  return t;
}

// Source channels of pixel i of a pattern, as the format defines them.
struct Rgba {
  u32 r, g, b, a;
};
// Works for samples of one byte each. Grey is repeated in three channels, and a type without alpha
// counts as opaque: a grey-alpha pixel 90, 40 gives 90, 90, 90, 40, and a grey pixel 90 gives 90,
// 90, 90, 255.
Rgba SourcePixel(const fixture::PngShape& s, size_t i) {
  const u8* p = s.samples.data() + i * fixture::ChannelsOf(s.colorType);
  switch (s.colorType) {
    case 0: return {p[0], p[0], p[0], 255};
    case 4: return {p[0], p[0], p[0], p[1]};
    case 2: return {p[0], p[1], p[2], 255};
    case 6: return {p[0], p[1], p[2], p[3]};
    // A palette entry takes three bytes, so index 2 reads bytes 6, 7 and 8.
    default: return {s.palette[3 * p[0]], s.palette[3 * p[0] + 1], s.palette[3 * p[0] + 2], 255};
  }
}

// The palette gets all 256 entries, so any sample byte is a valid index. The blue value wraps at
// 256: entry 40 has 280 - 256 = 24.
fixture::PngShape Pattern(int colorType, u32 w = 7, u32 h = 5) {
  fixture::PngShape s;
  s.width = w;
  s.height = h;
  s.colorType = colorType;
  s.samples = fixture::PatternSamples(w, h, colorType, 3);
  if (colorType == 3)
    for (u32 i = 0; i < 256; ++i) s.palette.insert(s.palette.end(), {u8(i), u8(255 - i), u8(i * 7)});
  return s;
}

// Reads the lowest byte first, so the bytes CD AB give 0xABCD whatever the byte order of the
// machine.
u32 LoadPixel(const u8* p, u32 bpp) {
  u32 v = 0;
  for (u32 i = 0; i < bpp; ++i) v |= static_cast<u32>(p[i]) << (8 * i);
  return v;
}

TEST(PngLoader, EveryColourTypeIntoEveryDisplayFormatAndAnAlphaPlane) {
  struct Format {
    const char* name;
    u32 bpp, r, g, b;
    u32 expect(const Rgba& c) const {
      // Both 16-bit formats have two bytes per pixel and are told apart by the green mask. In
      // 5-6-5, pure green becomes (255 >> 2) << 5 = 0x07E0.
      if (bpp == 2 && g == 0x07E0) return ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
      if (bpp == 2) return ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
      if (bpp == 1) return c.r;
      return (c.r << 16) | (c.g << 8) | c.b;
    }
  };
  const Format formats[] = {{"5-6-5", 2, 0xF800, 0x07E0, 0x001F},
                            {"5-5-5", 2, 0x7C00, 0x03E0, 0x001F},
                            {"24-bit", 3, 0xFF0000, 0xFF00, 0xFF},
                            {"32-bit", 4, 0xFF0000, 0xFF00, 0xFF},
                            {"8-bit red", 1, 0xFF, 0, 0}};
  for (int colorType : {0, 2, 3, 4, 6}) {
    const fixture::PngShape shape = Pattern(colorType);
    for (const Format& f : formats) {
      SCOPED_TRACE(::testing::Message() << "colour type " << colorType << " into " << f.name);
      Decoder d(fixture::EncodePng(shape));
      // Rounds the row up to four bytes and adds four more, so the last byte before the pitch
      // never belongs to a pixel. Seven pixels of 3 bytes take 21, rounded to 24, which makes a
      // pitch of 28.
      const i32 pitch = static_cast<i32>(shape.width * f.bpp + 3) / 4 * 4 + 4;
      std::vector<u8> colour(pitch * shape.height, 0xCD), alpha(shape.width * shape.height, 0x11);
      PngTarget targets[2] = {Direct(colour.data(), pitch, f.bpp, f.r, f.g, f.b, 0),
                              Direct(alpha.data(), static_cast<i32>(shape.width), 1, 0, 0, 0, 0xFF)};
      ASSERT_EQ(d.loader.DecodeToTargets(targets, 2), 0);
      // Bit 4 of the PNG colour type stands for alpha, which is set in types 4 and 6 alone.
      EXPECT_EQ(d.loader.HasAlpha(), (colorType & 4) != 0);
      for (u32 y = 0; y < shape.height; ++y)
        for (u32 x = 0; x < shape.width; ++x) {
          const Rgba c = SourcePixel(shape, y * shape.width + x);
          const u8* p = colour.data() + y * pitch + x * f.bpp;
          u32 want = f.expect(c);
          // Destination bits outside the masks keep their value.
          if (f.bpp == 4) want |= 0xCD000000u;
          // The fill byte 0xCD has its top bit set, and in 5-5-5 that bit belongs to no channel,
          // so it must survive in the result.
          if (f.bpp == 2 && f.g == 0x03E0) want |= 0x8000u;
          ASSERT_EQ(LoadPixel(p, f.bpp), want) << x << "," << y;
          ASSERT_EQ(alpha[y * shape.width + x], c.a) << x << "," << y;
        }
      // Bytes between the row end and the pitch are untouched.
      EXPECT_EQ(colour[pitch - 1], 0xCD);
    }
  }
}

TEST(PngLoader, AlphaIntoTheTopByteAndChannelSelect) {
  const fixture::PngShape rgba = Pattern(6, 3, 2);
  {
    Decoder d(fixture::EncodePng(rgba));
    std::vector<u8> px(4 * 6);
    // With a mask for the top byte the alpha lands in the same pixel as the colour, so no bit of
    // the 32 is left over.
    PngTarget t = Direct(px.data(), 12, 4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    ASSERT_EQ(d.loader.DecodeToTargets(&t, 1), 0);
    for (u32 i = 0; i < 6; ++i) {
      const Rgba c = SourcePixel(rgba, i);
      EXPECT_EQ(LoadPixel(px.data() + 4 * i, 4), (c.a << 24) | (c.r << 16) | (c.g << 8) | c.b);
    }
  }
  const fixture::PngShape gray = Pattern(0, 3, 2);
  Decoder d(fixture::EncodePng(gray));
  std::vector<u8> selected(6), alphaOnly(6);
  // The first plane takes source channel 0 directly. The second asks for the alpha of a picture
  // that has none and must receive 255.
  PngTarget t[2] = {Direct(selected.data(), 3, 1, 0xFF, 0, 0, 0, 0), Direct(alphaOnly.data(), 3, 1, 0, 0, 0, 0xFF)};
  ASSERT_EQ(d.loader.DecodeToTargets(t, 2), 0);
  for (u32 i = 0; i < 6; ++i) {
    EXPECT_EQ(selected[i], gray.samples[i]);
    EXPECT_EQ(alphaOnly[i], 255);
  }
  // The alpha of RGBA selected into a whole-byte plane (taken as it is) and
  // into a plane of the top four bits, which keeps the low four.
  Decoder d2(fixture::EncodePng(rgba));
  // The fill 0x5A shows which bits were written. An alpha of 0x37 gives 0x37 in the whole plane
  // and 0x3A in the other, where the low four bits of the fill remain.
  std::vector<u8> whole(6, 0x5A), top(6, 0x5A);
  PngTarget planes[2] = {Direct(whole.data(), 3, 1, 0, 0, 0, 0xFF, 3), Direct(top.data(), 3, 1, 0, 0, 0, 0xF0, 3)};
  ASSERT_EQ(d2.loader.DecodeToTargets(planes, 2), 0);
  for (u32 i = 0; i < 6; ++i) {
    const Rgba c = SourcePixel(rgba, i);
    EXPECT_EQ(whole[i], c.a) << i;
    EXPECT_EQ(top[i], (c.a & 0xF0) | 0x0A) << i;
  }
}

TEST(PngLoader, PaletteTargets) {
  const fixture::PngShape pal = Pattern(3, 4, 2);
  Decoder d(fixture::EncodePng(pal));
  std::vector<u8> indices(8), table(256 * 4, 0);
  // The second target receives the palette itself, one entry per four bytes in the layout of its
  // masks, and needs room for 256 entries.
  PngTarget t[2] = {Direct(indices.data(), 4, 1, 0, 0, 0, 0), Direct(table.data(), 4, 4, 0xFF0000, 0xFF00, 0xFF, 0)};
  t[0].kind = kTargetPaletteIndex;
  t[1].kind = kTargetPaletteTable;
  ASSERT_EQ(d.loader.DecodeToTargets(t, 2), 0);
  EXPECT_EQ(indices, pal.samples);
  // Entry 200 has red 200, green 55 and blue 1400 - 1280 = 120, stored as 0xC83778.
  for (u32 i : {0u, 1u, 200u, 255u}) EXPECT_EQ(LoadPixel(table.data() + 4 * i, 4), (i << 16) | ((255 - i) << 8) | u8(i * 7));

  // One loader serves the three decodes below. The second must work after the first was refused,
  // so a refusal may not use up the stream.
  Decoder rgb(fixture::PatternPng(4, 2, 2));
  EXPECT_EQ(rgb.loader.DecodeToTargets(t, 1), 32);  // indices of a stream without palette
  std::vector<u8> untouched(256 * 4, 0x77), colour(4 * 2 * 2);
  PngTarget u[2] = {Direct(untouched.data(), 4, 4, 0xFF0000, 0xFF00, 0xFF, 0),
                    Direct(colour.data(), 8, 2, 0xF800, 0x07E0, 0x1F, 0)};
  u[0].kind = kTargetPaletteTable;
  EXPECT_EQ(rgb.loader.DecodeToTargets(u, 2), 0);  // no palette: the table receives nothing
  EXPECT_EQ(untouched, std::vector<u8>(256 * 4, 0x77));
  u[0].kind = kTargetRefused;
  EXPECT_EQ(rgb.loader.DecodeToTargets(u, 1), 38);
}

TEST(PngLoader, LowBitDepthsAreUnpackedAndPaletteIndicesBounded) {
  fixture::PngShape gray1;
  gray1.width = 10;
  gray1.height = 1;
  gray1.colorType = 0;
  gray1.bitDepth = 1;
  gray1.samples = {1, 0, 1, 1, 0, 0, 0, 1, 0, 1};
  Decoder d(fixture::EncodePng(gray1));
  std::vector<u8> out(10);
  PngTarget t = Direct(out.data(), 10, 1, 0xFF, 0, 0, 0);
  ASSERT_EQ(d.loader.DecodeToTargets(&t, 1), 0);
  // A one-bit grey sample is stretched to the full range: 1 becomes 255, not 1.
  EXPECT_EQ(out, (std::vector<u8>{255, 0, 255, 255, 0, 0, 0, 255, 0, 255}));

  fixture::PngShape pal4;
  pal4.width = 5;
  pal4.height = 1;
  pal4.colorType = 3;
  pal4.bitDepth = 4;
  pal4.samples = {0, 1, 2, 15, 1};
  pal4.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};  // three entries: 15 lies beyond them
  Decoder p(fixture::EncodePng(pal4));
  // The 0xEE fill makes a pixel that was skipped differ from one that was written as black.
  std::vector<u8> rgb(15, 0xEE);
  PngTarget c = Direct(rgb.data(), 15, 3, 0xFF0000, 0xFF00, 0xFF, 0);
  ASSERT_EQ(p.loader.DecodeToTargets(&c, 1), 0);
  EXPECT_EQ(LoadPixel(rgb.data(), 3), (10u << 16) | (20u << 8) | 30u);
  EXPECT_EQ(LoadPixel(rgb.data() + 6, 3), (70u << 16) | (80u << 8) | 90u);
  // Pixel 3 carries index 15, beyond the three entries. It must come out black, without reading
  // past the palette.
  EXPECT_EQ(LoadPixel(rgb.data() + 9, 3), 0u);
}

TEST(PngLoader, StreamFaults) {
  fixture::PngShape deep = Pattern(2, 3, 2);
  deep.bitDepth = 16;
  Decoder d16(fixture::EncodePng(deep));
  ASSERT_EQ(d16.loader.ReadHeader(), 0);
  // The loader reports the depth of the stream, although the decoded channels below are eight bits
  // wide.
  EXPECT_EQ(d16.loader.GetBitDepth(), 16u);
  std::vector<u8> out(3 * 6);
  // Red sits in the lowest byte, so the output has the order of the samples and can be compared
  // index by index. Byte 4 is the green of the second pixel.
  PngTarget t = Direct(out.data(), 9, 3, 0xFF, 0xFF00, 0xFF0000, 0);
  ASSERT_EQ(d16.loader.DecodeToTargets(&t, 1), 0);
  EXPECT_EQ(out[0], deep.samples[0]);
  EXPECT_EQ(out[4], deep.samples[4]);

  fixture::PngShape laced = Pattern(2, 9, 9);
  laced.interlace = true;
  Decoder di(fixture::EncodePng(laced));
  std::vector<u8> big(9 * 9 * 3);
  PngTarget tb = Direct(big.data(), 27, 3, 0xFF, 0xFF00, 0xFF0000, 0);
  EXPECT_EQ(di.loader.DecodeToTargets(&tb, 1), 8);
  // A failed decode has to release the structures of the PNG decoder before it returns.
  EXPECT_FALSE(di.loader.HasReadStructs());

  std::vector<u8> cut = fixture::PatternPng(9, 9, 2);
  cut.resize(cut.size() / 2);
  Decoder dt(cut);
  EXPECT_EQ(dt.loader.DecodeToTargets(&tb, 1), 18);
  EXPECT_FALSE(dt.loader.HasReadStructs());
  // After the failure the phase is back at 0.
  EXPECT_EQ(dt.loader.GetPhase(), 0u);

  // Target checks.
  Decoder ok(fixture::PatternPng(2, 2, 2));
  // Each check starts from a fresh copy of a usable target with one field changed, so the code
  // belongs to that field.
  PngTarget bad = tb;
  bad.size = 59;
  EXPECT_EQ(ok.loader.DecodeToTargets(&bad, 1), 22);
  bad = tb;
  bad.bytesPerPixel = 5;
  EXPECT_EQ(ok.loader.DecodeToTargets(&bad, 1), 5);
  bad = tb;
  // An index plane has one byte per pixel and this target has three. The result is 5, not the 32
  // for a stream without palette, so the target is checked first.
  bad.kind = kTargetPaletteIndex;
  EXPECT_EQ(ok.loader.DecodeToTargets(&bad, 1), 5);
  bad = tb;
  bad.pitch = 0;
  EXPECT_EQ(ok.loader.DecodeToTargets(&bad, 1), 5);
  EXPECT_EQ(ok.loader.DecodeToTargets(nullptr, 1), 4);
  CPngLoader unopened;
  // Without a stream both calls return 16. Opening with a null read function is refused with 4.
  EXPECT_EQ(unopened.DecodeToTargets(&tb, 1), 16);
  EXPECT_EQ(unopened.ReadHeader(), 16);
  EXPECT_EQ(unopened.Open(nullptr, MemoryStream::Rewind, nullptr), 4);
}

// The undecoded check refuses a stream exactly when its chunks or their CRCs
// make the decoder refuse it; a bad CRC on an ancillary chunk is only a
// warning to the decoder, so the check lets it pass too.
TEST(PngLoader, TheChunkCheckRefusesWhatTheDecoderRefusesByItsChunks) {
  const std::vector<u8> base = fixture::PatternPng(9, 9, 6);
  // Signature 8, IHDR 25, then the first IDAT's length and type.
  const size_t idat = 8 + 25;
  // Changes one bit and leaves the stored CRC alone, so a change inside a chunk no longer agrees
  // with it.
  auto flip = [&](size_t at) {
    std::vector<u8> b = base;
    b[at] ^= 0x10;
    return b;
  };
  auto withChunkAfterHeader = [&](const char* type, bool goodCrc) {
    // The chunk starts with its length of 4, high byte first, then the type and four bytes of
    // data.
    std::vector<u8> chunk = {0, 0, 0, 4, u8(type[0]), u8(type[1]), u8(type[2]), u8(type[3]), 'a', 0, 'b', 'c'};
    // A PNG checksum covers the type and the data but not the length, hence the eight bytes from
    // offset 4.
    u32 crc = static_cast<u32>(crc32(0, chunk.data() + 4, 8));
    if (!goodCrc) crc ^= 1;
    // The CRC follows with its high byte first, as PNG stores its integers.
    for (int k = 3; k >= 0; --k) chunk.push_back(static_cast<u8>(crc >> (8 * k)));
    std::vector<u8> b = base;
    b.insert(b.begin() + idat, chunk.begin(), chunk.end());
    return b;
  };
  std::vector<u8> cut = base;
  // IEND takes 12 bytes, so half of it remains.
  cut.resize(base.size() - 6);
  // The offsets in the table count from the first IDAT: plus 3 is the low byte of its length, and
  // plus 9 is the second byte of its compressed data, after four bytes of length and four of type.
  // 8 + 8 + 2 falls in the width within IHDR.
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    bool refused;
  } cases[] = {
      {"whole", base, false},
      {"compressed byte flipped", flip(idat + 9), true},
      {"IDAT length changed", flip(idat + 3), true},
      {"signature byte changed", flip(1), true},
      {"header byte flipped", flip(8 + 8 + 2), true},
      {"IEND's CRC broken", flip(base.size() - 1), true},
      {"cut before IEND ends", cut, true},
      {"ancillary chunk with its CRC", withChunkAfterHeader("tEXt", true), false},
      {"ancillary chunk with a bad CRC", withChunkAfterHeader("tEXt", false), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two loaders on the same bytes, so that neither result depends on what the other call left
    // behind.
    Decoder check(c.bytes), decode(c.bytes);
    std::vector<u8> out(9 * 9 * 4);
    PngTarget t = Direct(out.data(), 36, 4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    EXPECT_EQ(decode.loader.DecodeToTargets(&t, 1) != 0, c.refused);
    EXPECT_EQ(check.loader.CheckChunks() != 0, c.refused);
    EXPECT_FALSE(check.loader.HasReadStructs());
  }
  CPngLoader unopened;
  EXPECT_EQ(unopened.CheckChunks(), 16);
}

TEST(PngLoader, ChannelShifts) {
  u8 l, r;
  // The left shift is the position of the lowest mask bit, the right shift the bits dropped from
  // an 8-bit value. For 0x7C00, five bits at position 10, a channel of 200 becomes (200 >> 3) <<
  // 10 = 0x6400.
  GetChannelShifts(0x7C00, 2, &l, &r);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(r, 3);
  // A mask of ten bits is wider than a channel, so nothing is dropped and the right shift stays 0.
  GetChannelShifts(0x3FF, 2, &l, &r);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 0);
  GetChannelShifts(0xFF000000u, 4, &l, &r);
  EXPECT_EQ(l, 24);
  EXPECT_EQ(r, 0);
  GetChannelShifts(0xFF000000u, 3, &l, &r);  // beyond the pixel: no channel
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 0);
}

TEST(PngLoader, PerPixelDecode) {
  const fixture::PngShape ga = Pattern(4, 5, 3);
  Decoder d(fixture::EncodePng(ga));
  std::vector<PngPixel> seen;
  // Copies the pixel into the vector that arrives through the user pointer. The lambda captures
  // nothing, so it can serve as a plain callback function.
  auto collect = [](const PngPixel* p, void* user) {
    static_cast<std::vector<PngPixel>*>(user)->push_back(*p);
    return 0;
  };
  ASSERT_EQ(d.loader.DecodePerPixel(collect, &seen), 0);
  ASSERT_EQ(seen.size(), 15u);
  for (size_t i = 0; i < seen.size(); ++i) {
    const Rgba c = SourcePixel(ga, i);
    // Pixels must arrive row by row from the left: with a width of 5, the one at index 7 is x 2, y
    // 1.
    EXPECT_EQ(seen[i].x, i % 5);
    EXPECT_EQ(seen[i].y, i / 5);
    EXPECT_EQ(seen[i].r, c.r);
    EXPECT_EQ(seen[i].b, c.b);
    EXPECT_EQ(seen[i].a, c.a);
  }
  EXPECT_EQ(d.loader.DecodePerPixel(nullptr, nullptr), 4);
}

TEST(CodecFactory, VersionsAndInstances) {
  // The upper 16 bits must equal 0x000A, or the result is 3. Then the next byte must not exceed 0,
  // or it is 25, while the lowest byte is free. 0x000B0100 breaks both rules and gives 3, so the
  // upper half is checked first.
  EXPECT_EQ(CheckCodecVersion(0x000A0001), 0);
  EXPECT_EQ(CheckCodecVersion(0x000A00FF), 0);
  EXPECT_EQ(CheckCodecVersion(0x000A0100), 25);
  EXPECT_EQ(CheckCodecVersion(0x000B0001), 3);
  EXPECT_EQ(CheckCodecVersion(0x000B0100), 3);
  ImageLoader* png = nullptr;
  EXPECT_EQ(CreatePngLoader(0x00090001, &png), 3);
  EXPECT_EQ(CreatePngLoader(kCodecVersion, nullptr), 5);
  ASSERT_EQ(CreatePngLoader(kCodecVersion, &png), 0);
  ASSERT_NE(png, nullptr);
  DestroyCodec(png);
  MultiFrameLoader* gaf = nullptr;
  ASSERT_EQ(CreateFrameContainerLoader(kCodecVersion, &gaf), 0);
  EXPECT_EQ(gaf->GetFrameCount(), 0u);
  DestroyCodec(gaf);
  ImageWriter* writer = nullptr;
  EXPECT_EQ(CreatePngWriter(0x000A0201, &writer), 25);
  ASSERT_EQ(CreatePngWriter(kCodecVersion, &writer), 0);
  DestroyCodec(writer);
  // The null must be accepted without effect. The cast gives it a codec type, which a bare nullptr
  // lacks.
  DestroyCodec(static_cast<ImageLoader*>(nullptr));
}

}  // namespace

namespace {

// Peak resident memory of the process since the last reset, in KiB.
long PeakKib() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  // Stays -1 when the file has no such line, the same answer as when it can't be opened.
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

bool ResetPeak() {
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  // On Linux, writing 5 to this file sets the peak resident size back to the current one.
  bool ok = std::fputs("5", f) >= 0;
  // The write is buffered, so a refusal by the kernel may appear only when the file is closed.
  // Closing comes first in the expression so that it happens even after a failed write.
  return std::fclose(f) == 0 && ok;
}

// A chunk that declares 1 GiB fails as a damaged stream, without the decode
// first taking that much memory.
TEST(PngLoader, HugeDeclaredChunksFailWithoutTheirMemory) {
  if (!ResetPeak()) GTEST_SKIP() << "no peak-memory reset here";
  for (const char* type : {"iTXt", "tEXt", "zTXt", "sPLT", "pCAL", "sCAL", "iCCP", "prIV"}) {
    SCOPED_TRACE(type);
    const std::vector<u8> png = fixture::PngWithHugeChunk(type);
    // The whole stream is 57 bytes long, so the declared size is backed by almost no data and the
    // decoder must run into the end.
    ASSERT_EQ(png.size(), 57u);
    // Reset for each type, otherwise the peak of an earlier round could hide the growth in this
    // one.
    ASSERT_TRUE(ResetPeak());
    const long before = PeakKib();
    Decoder d(png);
    std::vector<u8> out(4);
    PngTarget t = Direct(out.data(), 4, 4, 0xFF, 0xFF00, 0xFF0000, 0);
    EXPECT_EQ(d.loader.DecodeToTargets(&t, 1), 18);
    // The values are in KiB, so the limit is 64 MiB, far below the declared 1 GiB but with room
    // for the decoder's ordinary buffers.
    EXPECT_LT(PeakKib() - before, 64 * 1024);
  }
}

}  // namespace
