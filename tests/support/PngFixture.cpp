/*
 * Makes PNG images for tests, both well-formed ones and one with a false chunk length. PatternPng
 * fills a PngShape with generated samples and passes it to EncodePng, which looks it up in a cache
 * and runs libpng through EncodeWithLibpng. Samples are held one per byte whatever the bit depth,
 * and packed or widened when rows are written. PngWithHugeChunk writes its bytes by hand, without
 * libpng.
 */
#include "support/PngFixture.h"

#include <png.h>

#include <cstring>

#include "support/EncodeCache.h"

namespace fixture {

// Other colour types give 0, which makes PatternSamples return an empty vector.
u32 ChannelsOf(int colorType) {
  switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

std::vector<u8> PatternSamples(u32 width, u32 height, int colorType, u32 seed) {
  std::vector<u8> out(static_cast<size_t>(width) * height * ChannelsOf(colorType));
  u32 s = seed * 2654435761u;
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x)
      for (u32 c = 0; c < ChannelsOf(colorType); ++c) {
        // Unsigned wrap-around is intended, so a seed gives the same samples everywhere. Bits 16
        // to 18 supply noise from 0 to 7: at x = 10, y = 5, c = 1 the value is 60 + 15 plus noise,
        // so 75 to 82.
        s = s * 1103515245u + 12345u;
        // Smooth gradients plus a little noise, so the stream compresses like a picture.
        const u32 v = (x * (c + 1) * 3 + y * (2 + c) + ((s >> 16) & 7)) & 0xFF;
        out[(static_cast<size_t>(y) * width + x) * ChannelsOf(colorType) + c] = static_cast<u8>(v);
      }
  return out;
}

namespace {
// Returns the running value without the final inversion, so the caller must XOR it with
// 0xFFFFFFFF.
u32 Crc32(const u8* data, size_t size, u32 crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones or zero, which applies the polynomial only when the low bit was
    // set.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}
void PutBe32(std::vector<u8>& out, u32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(v >> shift));
}
}  // namespace

std::vector<u8> PngWithHugeChunk(const char* type, u32 declaredLength) {
  std::vector<u8> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The chunk type and a header for a 1x1, 8-bit grey image. The length written before it counts
  // only the 13 data bytes, while the CRC covers the type as well.
  const u8 ihdr[] = {'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0};
  PutBe32(out, 13);
  out.insert(out.end(), ihdr, ihdr + sizeof ihdr);
  PutBe32(out, Crc32(ihdr, sizeof ihdr) ^ 0xFFFFFFFFu);
  PutBe32(out, declaredLength);
  out.insert(out.end(), type, type + 4);
  // Just 16 data bytes follow, whatever length was declared, with no chunk CRC and no IEND.
  for (u8 i = 0; i < 16; ++i) out.push_back(static_cast<u8>('a' + i));
  return out;
}

namespace {
void Append(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<u8>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}

std::vector<u8> EncodeWithLibpng(const PngShape& shape) {
  std::vector<u8> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const u32 channels = ChannelsOf(shape.colorType);
  const size_t rowSamples = static_cast<size_t>(shape.width) * channels;
  // Two bytes per sample, enough for 16-bit depth.
  std::vector<u8> row(rowSamples * 2 + 8);
  // libpng reports errors by jumping back here; the result is then an empty vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, Append, NoFlush);
  png_set_IHDR(png, info, shape.width, shape.height, shape.bitDepth, shape.colorType,
               shape.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // An incomplete triple at the end is ignored.
  for (size_t i = 0; i + 2 < shape.palette.size(); i += 3)
    palette.push_back(png_color{shape.palette[i], shape.palette[i + 1], shape.palette[i + 2]});
  if (shape.colorType == 3) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  // With interlace handling on, libpng expects the whole image once per pass and picks the pixels
  // it needs, so each pass sends all rows.
  const int passes = shape.interlace ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (u32 y = 0; y < shape.height; ++y) {
      const u8* s = shape.samples.data() + y * rowSamples;
      // Packing below ORs bits into the row, so bits of the previous row must be cleared.
      std::fill(row.begin(), row.end(), 0);
      if (shape.bitDepth == 16) {
        // Doubling the byte gives 0xABAB for 0xAB, so byte order doesn't matter.
        for (size_t i = 0; i < rowSamples; ++i) row[2 * i] = row[2 * i + 1] = s[i];
      } else if (shape.bitDepth == 8) {
        std::memcpy(row.data(), s, rowSamples);
      } else {
        // The first sample takes the highest bits: at depth 2, samples 3 and 1 become 0xC0 | 0x10
        // = 0xD0. Samples must fit the bit depth, or they spill into their neighbours.
        const u32 perByte = 8 / shape.bitDepth;
        for (size_t i = 0; i < rowSamples; ++i)
          row[i / perByte] |= static_cast<u8>(s[i] << (8 - shape.bitDepth * (1 + i % perByte)));
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}
}  // namespace

std::vector<u8> EncodePng(const PngShape& shape) {
  // Shared by all calls. The key must cover each field that EncodeWithLibpng reads; a field left
  // out would let different shapes share one entry.
  static testsupport::EncodeCache cache;
  std::string key;
  testsupport::AppendKey(key, shape.width);
  testsupport::AppendKey(key, shape.height);
  testsupport::AppendKey(key, shape.colorType);
  testsupport::AppendKey(key, shape.bitDepth);
  testsupport::AppendKey(key, shape.interlace);
  testsupport::AppendKey(key, shape.samples);
  testsupport::AppendKey(key, shape.palette);
  return cache.Get(key, [&] { return EncodeWithLibpng(shape); });
}

std::vector<u8> PatternPng(u32 width, u32 height, int colorType, u32 seed) {
  PngShape shape;
  shape.width = width;
  shape.height = height;
  shape.colorType = colorType;
  shape.samples = PatternSamples(width, height, colorType, seed);
  if (colorType == 3) {
    // With 256 entries, any sample byte is a valid index. Entry 2 is (2, 253, 14); the third
    // component wraps at 256.
    for (u32 i = 0; i < 256; ++i) shape.palette.insert(shape.palette.end(), {u8(i), u8(255 - i), u8(i * 7)});
  }
  return EncodePng(shape);
}

}  // namespace fixture
