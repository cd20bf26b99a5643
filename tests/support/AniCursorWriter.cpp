/*
 * Builds animated cursor files in memory from the inside out. A picture becomes a cursor resource,
 * several resources become the frames of a RIFF file, and WriteProgramCursors saves two such
 * files. Sizes stand ahead of their data, so each inner part is finished in its own vector before
 * it is appended to the outer one.
 */
#include "support/AniCursorWriter.h"

#include <fstream>

namespace fixture {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
void PutChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body) {
  PutTag(out, tag);
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  // RIFF chunks start at even offsets, but the pad byte is not part of the stored size: a 3-byte
  // body is stored with size 3 and takes 4 bytes.
  if (body.size() & 1) out.push_back(0);
}

}  // namespace

// Row y is coloured from x = 0 to y / 2, so at size 32 the top row has 1 pixel and the bottom row
// 16. The tip at (0, 0) matches the default hot spot.
CursorImage ArrowCursorImage(int size, uint32_t colour) {
  CursorImage image;
  image.width = image.height = size;
  image.argb.assign(static_cast<size_t>(size) * size, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x <= y / 2 && x < size; ++x) image.argb[static_cast<size_t>(y) * size + x] = colour;
  return image;
}

std::vector<uint8_t> CursorResource(const CursorImage& image) {
  const int w = image.width, h = image.height, bits = image.bits;
  const uint32_t colours = bits <= 8 ? (1u << bits) : 0;
  // Bitmap rows are padded to whole 32-bit words. A width of 32 at 4 bits gives (128 + 31) / 32 =
  // 4 words, or 16 bytes, while its mask row takes 4 bytes.
  const size_t colourPitch = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  const size_t maskPitch = ((static_cast<size_t>(w) + 31) / 32) * 4;
  std::vector<uint8_t> dib;
  Put32(dib, 40);
  Put32(dib, static_cast<uint32_t>(w));
  // The height is doubled because a cursor's bitmap header counts the colour rows and the mask
  // rows together.
  Put32(dib, static_cast<uint32_t>(h * 2));
  Put16(dib, 1);
  Put16(dib, static_cast<uint32_t>(bits));
  Put32(dib, 0);
  Put32(dib, static_cast<uint32_t>((colourPitch + maskPitch) * h));
  Put32(dib, 0);
  Put32(dib, 0);
  Put32(dib, colours);
  Put32(dib, 0);
  // Palette: entry 0 black, entry 1 the first opaque colour, the rest grey.
  uint32_t ink = 0x00FFFFFF;
  // Any nonzero alpha counts as opaque here. With palettes, all such pixels take entry 1, so a
  // picture of several colours keeps just the first one found; a fully transparent picture leaves
  // the ink white.
  for (uint32_t p : image.argb)
    if (p >> 24) {
      ink = p & 0xFFFFFF;
      break;
    }
  for (uint32_t i = 0; i < colours; ++i) Put32(dib, i == 0 ? 0 : i == 1 ? ink : 0x808080);
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(colourPitch, 0);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = image.argb[static_cast<size_t>(y) * w + x];
      if (bits == 32) {
        // The lowest byte goes first, which gives the order blue, green, red, alpha.
        for (int c = 0; c < 4; ++c) row[x * 4 + c] = static_cast<uint8_t>(p >> (8 * c));
      } else {
        const uint32_t index = (p >> 24) ? 1 : 0;
        const int perByte = 8 / bits;
        // The leftmost pixel takes the highest bits: at 4 bits x = 0 shifts by 4 and x = 1 by 0.
        // Depths below 32 must divide 8, since perByte is used as a divisor.
        row[x / perByte] |= static_cast<uint8_t>(index << (8 - bits * (x % perByte + 1)));
      }
    }
    dib.insert(dib.end(), row.begin(), row.end());
  }
  for (int y = h - 1; y >= 0; --y) {
    // A set mask bit marks a transparent pixel.
    std::vector<uint8_t> row(maskPitch, 0);
    for (int x = 0; x < w; ++x)
      if (!(image.argb[static_cast<size_t>(y) * w + x] >> 24)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    dib.insert(dib.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> out;
  Put16(out, 0);
  // Type 2 marks a cursor, which makes the two words after the size bytes the hot spot.
  Put16(out, 2);
  Put16(out, 1);
  // The size fields are one byte each, and 0 stands for 256.
  out.push_back(static_cast<uint8_t>(w >= 256 ? 0 : w));
  out.push_back(static_cast<uint8_t>(h >= 256 ? 0 : h));
  out.push_back(0);
  out.push_back(0);
  Put16(out, static_cast<uint32_t>(image.hotX));
  Put16(out, static_cast<uint32_t>(image.hotY));
  Put32(out, static_cast<uint32_t>(dib.size()));
  // The bitmap starts at offset 22, after the 6-byte header and one 16-byte directory entry.
  Put32(out, 6 + 16);
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

std::vector<uint8_t> AnimatedCursor(const std::vector<std::vector<uint8_t>>& frames, const std::vector<uint32_t>& rates,
                                    const std::vector<uint32_t>& sequence, uint32_t defaultRate) {
  std::vector<uint8_t> body;
  PutTag(body, "ACON");
  std::vector<uint8_t> header;
  const uint32_t steps = sequence.empty() ? static_cast<uint32_t>(frames.size()) : static_cast<uint32_t>(sequence.size());
  // Nine 32-bit values make up the 36 bytes named first. In the last one, bit 0 says the frames
  // are cursor resources and bit 1 that a sequence chunk follows.
  for (uint32_t v : {36u, static_cast<uint32_t>(frames.size()), steps, 0u, 0u, 0u, 0u, defaultRate,
                     sequence.empty() ? 1u : 3u})
    Put32(header, v);
  PutChunk(body, "anih", header);
  if (!rates.empty()) {
    std::vector<uint8_t> r;
    for (uint32_t v : rates) Put32(r, v);
    PutChunk(body, "rate", r);
  }
  if (!sequence.empty()) {
    std::vector<uint8_t> s;
    for (uint32_t v : sequence) Put32(s, v);
    PutChunk(body, "seq ", s);
  }
  std::vector<uint8_t> list;
  PutTag(list, "fram");
  for (const auto& frame : frames) PutChunk(list, "icon", frame);
  PutChunk(body, "LIST", list);
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool WriteProgramCursors(const std::string& folder) {
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (int n = 1; n <= 2; ++n) {
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t colour : {0xFFFFFFFFu, 0xFFC0C0FFu}) {
      // The XOR leaves alpha alone, so the second file's frames stay opaque: 0xFFFFFFFF becomes
      // 0xFF0000FF.
      CursorImage image = ArrowCursorImage(32, n == 1 ? colour : (colour ^ 0x00FFFF00u));
      frames.push_back(CursorResource(image));
    }
    const std::vector<uint8_t> bytes = AnimatedCursor(frames, {10, 10}, {});
    std::ofstream out(base + (n == 1 ? "cur01.ani" : "cur02.ani"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The folder must exist already, as opening a stream creates none; a failed open or write ends
    // here.
    if (!out) return false;
  }
  return true;
}

}  // namespace fixture
