/*
 * Decodes icon, cursor and animated cursor bytes into ARGB frames and picks the frame for a point
 * in time. ParseAnimatedCursor walks the RIFF chunks and passes each "icon" chunk to
 * ParseCursorResource, which locates the first directory image and leaves its pixels to DecodeDib.
 * The sequence and rates built at the end are the input of CursorFrameAt. A failing parser returns
 * false and stores a reason if the caller gave a string for it.
 */
#include "Platform/AniCursor.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a
  // signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

constexpr int32_t kMaxSide = 256;
constexpr uint32_t kMaxFrames = 1024;

// One bitmap image of a resource: header, palette, colour rows, mask rows.
bool DecodeDib(const uint8_t* data, size_t size, CursorFrame* out, std::string* why) {
  if (size < 40) return Fail(why, "image header truncated");
  if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) return Fail(why, "compressed image frame");
  const uint32_t headerSize = U32(data);
  if (headerSize < 40 || headerSize > size) return Fail(why, "bad image header size");
  const int32_t width = I32(data + 4);
  const int32_t doubleHeight = I32(data + 8);
  const uint16_t bits = U16(data + 14);
  const uint32_t compression = U32(data + 16);
  uint32_t colours = U32(data + 32);
  // The stored height counts the colour rows and the mask rows together, so a 32 pixel high cursor
  // says 64 and an odd value cannot be split.
  if (width <= 0 || width > kMaxSide || doubleHeight <= 0 || doubleHeight > 2 * kMaxSide || (doubleHeight & 1))
    return Fail(why, "bad image size");
  if (compression != 0) return Fail(why, "compressed image frame");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return Fail(why, "unsupported colour depth");
  const int32_t height = doubleHeight / 2;
  if (bits <= 8) {
    // A count of 0, or one too large for the depth, means the full palette: 256 entries, or 1024
    // bytes, at 8 bits.
    if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
  } else {
    colours = 0;
  }
  const size_t paletteAt = headerSize;
  const size_t colourAt = paletteAt + static_cast<size_t>(colours) * 4;
  // Rows are padded to whole 4-byte units: 10 pixels at 24 bits are 240 bits, which take 32 bytes
  // rather than 30.
  const size_t colourPitch = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  const size_t maskPitch = ((static_cast<size_t>(width) + 31) / 32) * 4;
  const size_t maskAt = colourAt + colourPitch * height;
  if (maskAt > size) return Fail(why, "image rows truncated");
  // A 32-bit image may come without its mask; any other needs it.
  const bool hasMask = maskAt + maskPitch * height <= size;
  if (!hasMask && bits != 32) return Fail(why, "image mask truncated");
  out->width = width;
  out->height = height;
  out->argb.assign(static_cast<size_t>(width) * height, 0);
  // If all alpha bytes of a 32-bit image are zero, using them would make it invisible. Its pixels
  // then count as opaque and the mask, if present, cuts out the shape.
  bool anyAlpha = false;
  if (bits == 32)
    for (int32_t y = 0; y < height && !anyAlpha; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (data[colourAt + colourPitch * y + x * 4 + 3] != 0) {
          anyAlpha = true;
          break;
        }
  for (int32_t y = 0; y < height; ++y) {
    // Bitmap rows are stored bottom to top, while the frame is filled top to bottom.
    const uint8_t* row = data + colourAt + colourPitch * (height - 1 - y);
    const uint8_t* mask = hasMask ? data + maskAt + maskPitch * (height - 1 - y) : nullptr;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t rgb = 0, alpha = 0xFF;
      if (bits == 32) {
        rgb = static_cast<uint32_t>(row[x * 4]) | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16);
        if (anyAlpha) alpha = row[x * 4 + 3];
      } else if (bits == 24) {
        rgb = static_cast<uint32_t>(row[x * 3]) | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
      } else {
        const uint32_t perByte = 8 / bits;
        const uint32_t byte = row[x / perByte];
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 0 gives shift 4
        // and x = 1 gives shift 0.
        const uint32_t shift = 8 - bits * (x % perByte + 1);
        const uint32_t index = (byte >> shift) & ((1u << bits) - 1);
        // A palette may hold fewer entries than the depth can address, so the index is checked
        // before it is used to read a colour.
        if (index >= colours) return Fail(why, "palette index out of range");
        const uint8_t* c = data + paletteAt + index * 4;
        rgb = static_cast<uint32_t>(c[0]) | (c[1] << 8) | (c[2] << 16);
      }
      // A set mask bit means transparent. The mask is ignored once the image has alpha values of
      // its own.
      if (mask && !anyAlpha && ((mask[x / 8] >> (7 - x % 8)) & 1)) alpha = 0;
      out->argb[static_cast<size_t>(y) * width + x] = (alpha << 24) | rgb;
    }
  }
  return true;
}

}  // namespace

uint32_t CursorFrameAt(const std::vector<uint32_t>& sequence, const std::vector<uint32_t>& rates, uint32_t elapsedMs,
                       uint32_t* untilNextMs) {
  if (untilNextMs) *untilNextMs = 0;
  const size_t steps = std::min(sequence.size(), rates.size());
  if (steps == 0) return 0;
  if (steps == 1) return sequence[0];
  // In 1/60000 s, so that steps of whole sixtieths add up without rounding.
  uint64_t total = 0;
  // One sixtieth of a second is 1000 units and one millisecond is 60. With rates 6 and 6 the total
  // is 12000; 150 ms becomes 9000, which lies in the second step with 3000 units, or 50 ms, left.
  for (size_t i = 0; i < steps; ++i) total += static_cast<uint64_t>(rates[i]) * 1000;
  if (total == 0) return sequence[0];
  const uint64_t at = static_cast<uint64_t>(elapsedMs) * 60 % total;
  uint64_t end = 0;
  for (size_t i = 0; i < steps; ++i) {
    end += static_cast<uint64_t>(rates[i]) * 1000;
    if (at < end) {
      // Rounded up, so that a caller waiting this long reaches the next step instead of waking
      // just before it.
      if (untilNextMs) *untilNextMs = static_cast<uint32_t>((end - at + 59) / 60);
      return sequence[i];
    }
  }
  return sequence[steps - 1];
}

bool ParseCursorResource(const uint8_t* data, size_t size, CursorFrame* out, std::string* why) {
  if (!data || size < 6 + 16) return Fail(why, "resource truncated");
  const uint16_t type = U16(data + 2);
  const uint16_t count = U16(data + 4);
  if (U16(data) != 0 || (type != 1 && type != 2) || count == 0) return Fail(why, "not an icon or cursor resource");
  if (6 + static_cast<size_t>(count) * 16 > size) return Fail(why, "resource directory truncated");
  const uint8_t* entry = data + 6;
  const uint32_t length = U32(entry + 8);
  const uint32_t offset = U32(entry + 12);
  // Written as a subtraction because offset + length could wrap around in 32 bits and pass.
  if (offset > size || length > size - offset) return Fail(why, "image outside the resource");
  if (!DecodeDib(data + offset, length, out, why)) return false;
  // Cursors carry the hot spot where icons carry planes and depth.
  out->hotX = type == 2 ? U16(entry + 4) : 0;
  out->hotY = type == 2 ? U16(entry + 6) : 0;
  // A hot spot outside the picture moves to its last column or row. DecodeDib accepts only
  // positive sizes, so the result is never negative.
  if (out->hotX >= out->width) out->hotX = out->width - 1;
  if (out->hotY >= out->height) out->hotY = out->height - 1;
  return true;
}

bool ParseAnimatedCursor(const uint8_t* data, size_t size, AnimatedCursor* out, std::string* why) {
  *out = AnimatedCursor{};
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "ACON", 4) != 0)
    return Fail(why, "not an animated cursor");
  // The RIFF length does not count its own first 8 bytes. It may only shorten the range walked,
  // never extend it past the data.
  size_t end = 8 + static_cast<size_t>(U32(data + 4));
  if (end > size) end = size;
  bool haveHeader = false;
  uint32_t frameCount = 0, stepCount = 0, defaultRate = 0, flags = 0;
  std::vector<uint32_t> rates, sequence;
  bool framesSkipped = false;
  size_t at = 12;
  while (at + 8 <= end) {
    const uint8_t* id = data + at;
    const uint32_t length = U32(data + at + 4);
    const size_t body = at + 8;
    if (length > end - body) return Fail(why, "chunk past the end of the file");
    if (std::memcmp(id, "anih", 4) == 0) {
      if (length < 36) return Fail(why, "header chunk truncated");
      frameCount = U32(data + body + 4);
      stepCount = U32(data + body + 8);
      defaultRate = U32(data + body + 28);
      flags = U32(data + body + 32);
      if (frameCount == 0 || frameCount > kMaxFrames || stepCount > kMaxFrames) return Fail(why, "bad frame count");
      haveHeader = true;
    } else if (std::memcmp(id, "rate", 4) == 0 || std::memcmp(id, "seq ", 4) == 0) {
      std::vector<uint32_t>& list = id[0] == 'r' ? rates : sequence;
      list.clear();
      for (uint32_t i = 0; i + 4 <= length && list.size() < kMaxFrames; i += 4) list.push_back(U32(data + body + i));
    } else if (std::memcmp(id, "LIST", 4) == 0 && length >= 4 && std::memcmp(data + body, "fram", 4) == 0) {
      if (!haveHeader) return Fail(why, "frames before the header");
      if (!(flags & 1)) return Fail(why, "raw frames are not supported");
      // The chunks of the list begin after its 4-byte type.
      size_t inner = body + 4;
      const size_t listEnd = body + length;
      uint32_t seen = 0;
      while (inner + 8 <= listEnd && seen < frameCount) {
        const uint32_t frameLength = U32(data + inner + 4);
        if (frameLength > listEnd - inner - 8) return Fail(why, "frame past the end of its list");
        if (std::memcmp(data + inner, "icon", 4) == 0) {
          ++seen;
          CursorFrame frame;
          std::string frameWhy;
          if (ParseCursorResource(data + inner + 8, frameLength, &frame, &frameWhy)) {
            // After one undecodable frame no later one is stored, since its index would no longer
            // match the sequence.
            if (!framesSkipped) out->frames.push_back(std::move(frame));
          } else if (out->frames.empty()) {
            return Fail(why, ("first frame: " + frameWhy).c_str());
          } else {
            framesSkipped = true;
          }
        }
        // Chunks start at even offsets, so an odd length is followed by a pad byte: a 5-byte body
        // takes 6.
        inner += 8 + frameLength + (frameLength & 1);
      }
    }
    at = body + length + (length & 1);
  }
  if (!haveHeader) return Fail(why, "no header chunk");
  if (out->frames.empty()) return Fail(why, "no frames");
  out->allFramesShown = !framesSkipped && out->frames.size() == frameCount;
  if (!out->allFramesShown) {
    // The sequence and rates stay empty here, and CursorFrameAt answers those with frame 0 and no
    // next step.
    out->frames.resize(1);
    return true;
  }
  const uint32_t steps = stepCount ? stepCount : frameCount;
  for (uint32_t i = 0; i < steps; ++i) {
    // Steps without a sequence entry show the frame of their own number, and an index past the
    // frames falls back to 0. Three frames with five steps and no sequence give 0, 1, 2, 0, 0.
    uint32_t frame = i < sequence.size() ? sequence[i] : i;
    if (frame >= out->frames.size()) frame = 0;
    out->sequence.push_back(frame);
    uint32_t rate = i < rates.size() ? rates[i] : defaultRate;
    // A rate of 0 becomes 1, so that each step lasts some time and the total is not zero.
    out->rates.push_back(rate ? rate : 1);
  }
  return true;
}

}  // namespace plat
