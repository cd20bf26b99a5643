/*
 * Round-trips pictures through CPngWriter and CPngLoader and checks the codes returned for refused
 * or failed writes. Source stands in for the picture: the writer asks it for one pixel at a time,
 * its samples are computed from the position, and the encoded bytes land in a MemorySink.
 * DecodeAll reads those bytes back through a MemoryStream, so a test can recompute each expected
 * sample from the decoded position alone. The last test leaves the writer out and runs the loader
 * straight into the packed row sinks.
 */
#include "LibGaf/PngWriter.h"

#include <gtest/gtest.h>

#include "LibGaf/PngLoader.h"
#include "support/MemoryStream.h"
#include "support/PngFixture.h"

using fixture::MemorySink;
using fixture::MemoryStream;

namespace {

struct Source {
  u32 calls = 0;
  bool ordered = true;
  u32 lastX = 0, lastY = 0;
  static int Fill(PngPixelRequest* r, void* context) {
    auto* s = static_cast<Source*>(context);
    // The first request has no predecessor. After that, a request must be one pixel to the right
    // of the last, or at x 0 of the next row.
    if (s->calls > 0) {
      const bool next = (r->x == s->lastX + 1 && r->y == s->lastY) || (r->x == 0 && r->y == s->lastY + 1);
      s->ordered = s->ordered && next;
    }
    s->lastX = r->x;
    s->lastY = r->y;
    ++s->calls;
    // x and y count from the corner of the rectangle, so left and top are added to get picture
    // coordinates. For the rectangle {3, 2, 9, 7} the first pixel has sx 3 and sy 2, which gives
    // the samples 39, 14, 1 and 203.
    const u32 sx = r->x + static_cast<u32>(r->left), sy = r->y + static_cast<u32>(r->top);
    r->samples[0] = static_cast<u8>(sx * 13);
    r->samples[1] = static_cast<u8>(sy * 7);
    r->samples[2] = static_cast<u8>(sx ^ sy);
    r->samples[3] = static_cast<u8>(200 + sx);
    return 0;
  }
};

std::vector<PngPixel> DecodeAll(const std::vector<u8>& png, u32* colorType) {
  // The stream takes a pointer to a mutable vector, so the constant input is copied first.
  std::vector<u8> bytes = png;
  MemoryStream stream{&bytes, 0};
  CPngLoader loader;
  loader.Open(MemoryStream::Read, MemoryStream::Rewind, &stream);
  std::vector<PngPixel> out;
  EXPECT_EQ(loader.DecodePerPixel(
                [](const PngPixel* p, void* u) {
                  // The pixel is copied out during the callback; returning 0 lets the decoding go
                  // on.
                  static_cast<std::vector<PngPixel>*>(u)->push_back(*p);
                  return 0;
                },
                &out),
            0);
  *colorType = loader.GetColorType();
  return out;
}

TEST(PngWriter, RoundTripInEveryColourType) {
  // These are the PNG colour types gray, RGB, gray with alpha and RGB with alpha.
  for (u32 colorType : {0u, 2u, 4u, 6u}) {
    SCOPED_TRACE(colorType);
    CPngWriter writer;
    MemorySink sink;
    ASSERT_EQ(writer.Open(MemorySink::Write, MemorySink::Flush, &sink), 0);
    Source source;
    const Rect rect{3, 2, 9, 7};
    ASSERT_EQ(writer.Write(&rect, Source::Fill, &source, colorType), 0);
    // The rectangle is 9 - 3 = 6 wide and 7 - 2 = 5 high, so 30 pixels, each asked for once.
    EXPECT_EQ(source.calls, 30u);
    u32 type = 99;
    const std::vector<PngPixel> pixels = DecodeAll(sink.bytes, &type);
    EXPECT_EQ(type, colorType);
    ASSERT_EQ(pixels.size(), 30u);
    for (const PngPixel& p : pixels) {
      // Decoded positions start at 0, so the corner (3, 2) is added back to repeat the sums of
      // Fill.
      const u32 sx = p.x + 3, sy = p.y + 2;
      if (colorType == 0 || colorType == 4) {
        EXPECT_EQ(p.r, u8(sx * 13));  // gray is sample 0
        EXPECT_EQ(p.a, colorType == 4 ? u8(sy * 7) : 255);  // gray-alpha takes sample 1 as alpha
      } else {
        EXPECT_EQ(p.r, u8(sx * 13));
        EXPECT_EQ(p.g, u8(sy * 7));
        EXPECT_EQ(p.b, u8(sx ^ sy));
        EXPECT_EQ(p.a, colorType == 6 ? u8(200 + sx) : 255);
      }
    }
  }
}

TEST(PngWriter, RefusalsAndFailedWrites) {
  CPngWriter writer;
  Source source;
  const Rect one{0, 0, 1, 1};
  // Writing before a successful Open gives 16.
  EXPECT_EQ(writer.Write(&one, Source::Fill, &source, 6), 16);
  MemorySink sink;
  EXPECT_EQ(writer.Open(nullptr, MemorySink::Flush, &sink), 4);
  // The refused Open above does not spoil the writer: the same object opens here and serves all
  // the calls below.
  ASSERT_EQ(writer.Open(MemorySink::Write, MemorySink::Flush, &sink), 0);
  ASSERT_EQ(writer.Write(&one, Source::Fill, &source, 6), 0);
  u32 type;
  EXPECT_EQ(DecodeAll(sink.bytes, &type).size(), 1u);
  // Left equals right, so the width is 0 although the height is 4.
  const Rect empty{5, 0, 5, 4};
  EXPECT_EQ(writer.Write(&empty, Source::Fill, &source, 6), 17);
  // Colour type 3 is the palette type of PNG, which the writer refuses with 8.
  EXPECT_EQ(writer.Write(&one, Source::Fill, &source, 3), 8);
  EXPECT_EQ(writer.Write(nullptr, Source::Fill, &source, 6), 4);
  EXPECT_EQ(writer.Write(&one, nullptr, &source, 6), 4);
  sink.failWrites = true;
  EXPECT_EQ(writer.Write(&one, Source::Fill, &source, 6), 18);
}

TEST(PngWriter, FullScreenPictureAsksEveryPixelInOrder) {
  CPngWriter writer;
  MemorySink sink;
  ASSERT_EQ(writer.Open(MemorySink::Write, MemorySink::Flush, &sink), 0);
  Source source;
  const Rect rect{0, 0, 800, 600};
  ASSERT_EQ(writer.Write(&rect, Source::Fill, &source, 6), 0);
  EXPECT_EQ(source.calls, 480000u);
  EXPECT_TRUE(source.ordered);
}

TEST(PackedRowSinks, StoreRowsOfTheirLayout) {
  const fixture::PngShape shape = [] {
    fixture::PngShape s;
    s.width = 3;
    s.height = 2;
    s.colorType = 6;
    s.samples = fixture::PatternSamples(3, 2, 6, 9);
    return s;
  }();
  // The index into kPackRowSinks is the number of bytes per pixel: 1 is gray, 2 gray and alpha, 3
  // colour, 4 colour and alpha.
  for (u32 bytes = 1; bytes <= 4; ++bytes) {
    SCOPED_TRACE(bytes);
    std::vector<u8> png = fixture::EncodePng(shape);
    MemoryStream stream{&png, 0};
    CPngLoader loader;
    loader.Open(MemoryStream::Read, MemoryStream::Rewind, &stream);
    // Two rows of 16 bytes. Even at 4 bytes per pixel a row fills only 12, so filler is left
    // behind it to show an overrun.
    std::vector<u8> buffer(16 * 2, 0xEE);
    std::vector<u32> rows;
    PackedRowSink sink;
    sink.base = buffer.data();
    sink.pitch = 16;
    sink.user = &rows;
    sink.rowCallback = [](u32 y, u32 height, void* user) {
      // Packs both arguments into one number: row 0 of 2 gives 2, row 1 of 2 gives 102.
      static_cast<std::vector<u32>*>(user)->push_back(y * 100 + height);
      return 0;
    };
    ASSERT_EQ(loader.DecodePerPixel(kPackRowSinks[bytes], &sink), 0);
    EXPECT_EQ(rows, (std::vector<u32>{2, 102}));
    for (u32 y = 0; y < 2; ++y)
      for (u32 x = 0; x < 3; ++x) {
        const u8* s = shape.samples.data() + (y * 3 + x) * 4;
        const u8* d = buffer.data() + y * 16 + x * bytes;
        // The weights add up to 65536, so the shift by 16 divides by their sum and white stays
        // 255.
        const u8 luma = static_cast<u8>((19595u * s[0] + 38469u * s[1] + 7472u * s[2]) >> 16);
        if (bytes <= 2) {
          EXPECT_EQ(d[0], luma);
          if (bytes == 2) {
            EXPECT_EQ(d[1], s[3]);
          }
        } else {
          EXPECT_EQ(d[0], s[0]);
          EXPECT_EQ(d[2], s[2]);
          if (bytes == 4) {
            EXPECT_EQ(d[3], s[3]);
          }
        }
      }
    EXPECT_EQ(buffer[3 * bytes], 0xEE);  // nothing beyond the row
  }
}

}  // namespace
