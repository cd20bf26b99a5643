/*
 * Turns a settings image into the bytes of a settings file and back, for tests that need good or
 * deliberately wrong files. One table of rows and widths drives both directions: the places worked
 * out from it tell the builder how much to write and the parser where to cut. The builder closes
 * each section with a CRC over that section, and the parser walks the sections in the same order,
 * stopping at the first mismatch. A change to a width moves the fixed offsets 174, 178 and 184 in
 * the parser too.
 */
#include "support/SettingsFileWriter.h"

#include <algorithm>
#include <cstring>

namespace fixture {
namespace {

// Rows of the record table and their widths, in the order the file stores them.
const int kFileOrder[][2] = {
    {1, 4},  {2, 4},  {3, 1},  {4, 1},  {5, 1},  {6, 2},  {7, 4},  {8, 4},  {9, 4},  {27, 1}, {28, 1}, {10, 4},
    {11, 20}, {12, 4}, {13, 14}, {14, 4}, {15, 1}, {16, 1}, {19, 1}, {20, 1}, {21, 1}, {17, 4}, {18, 4}, {22, 1},
    {23, 1}, {24, 1}, {25, 1}, {26, 28}, {29, 4}, {30, 4}, {31, 1}, {32, 1}, {33, 1}, {34, 4}, {35, 1}, {36, 1},
    {37, 1}, {38, 1}, {39, 4}, {40, 1}, {41, 1}, {42, 1}, {43, 1}, {44, 1}, {45, 1}, {46, 1}, {47, 1}, {48, 1},
    {52, 1}, {53, 1}, {54, 1}, {55, 1}, {56, 1}, {57, 1}, {58, 1}, {59, 1}, {49, 1}, {50, 1}, {51, 1}, {60, 1},
};

// The caller must make sure that at + 4 lies within b. The top byte is widened first because a
// value of 0x80 or more shifted by 24 would not fit a signed int.
u32 GetU32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

bool CrcChecks(const Bytes& b, size_t from, size_t to) {
  // The CRC over the protected bytes and the two stored ones comes out 0.
  return CrcOf(b.data() + from, to - from) == 0;
}

}  // namespace

const std::vector<SettingsFieldPlace>& SettingsFieldPlaces() {
  static const std::vector<SettingsFieldPlace> places = [] {
    std::vector<SettingsFieldPlace> out;
    // The fields begin behind the 10-byte head (tag 4, word 4, CRC 2). Offsets follow file order,
    // not row numbers: row 9 lies at 31, rows 27 and 28 at 35 and 36, and row 10 only then at 37.
    u32 offset = 10;
    for (const auto& f : kFileOrder) {
      out.push_back({f[0], offset, static_cast<u32>(f[1])});
      offset += static_cast<u32>(f[1]);
    }
    return out;
  }();
  return places;
}

const SettingsFieldPlace& SettingsFieldOf(int row) {
  for (const SettingsFieldPlace& p : SettingsFieldPlaces())
    if (p.row == row) return p;
  // An unknown row gives a place of width 0; it is static so that the returned reference stays
  // valid.
  static const SettingsFieldPlace none{0, 0, 0};
  return none;
}

// Low byte first, so Le(2500, 4) gives C4 09 00 00. Higher bytes that don't fit are dropped, and
// width must not exceed 8, the size of the shifted value.
Bytes Le(u64 value, u32 width) {
  Bytes out;
  for (u32 i = 0; i < width; ++i) out.push_back(static_cast<u8>(value >> (8 * i)));
  return out;
}

Bytes LeArray(const std::vector<i64>& values, u32 width) {
  Bytes out;
  for (i64 v : values) {
    // The cast keeps the two's complement bits, so -1 in width 2 becomes FF FF.
    Bytes one = Le(static_cast<u64>(v), width);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

SettingsFileImage DefaultSettingsImage() {
  SettingsFileImage image;
  auto& f = image.fields;
  f[1] = Le(0, 4);
  f[2] = Le(0, 4);
  f[3] = {2};
  f[4] = {1};
  f[5] = {1};
  f[6] = Le(102, 2);
  f[7] = Le(1, 4);
  f[8] = Le(0xFFFFFFFF, 4);
  f[9] = Le(0xFFFFF9FF, 4);
  f[10] = Le(0x1F, 4);
  // Count times width must match the row's width in kFileOrder: here 5 x 4 = 20, for row 13 7 x 2
  // = 14 and for row 26 7 x 4 = 28.
  f[11] = LeArray({130, 140, 240, 100, 100}, 4);
  f[12] = Le(0xFFFFFFFF, 4);
  f[13] = LeArray({255, 255, 255, 255, 255, 255, 255}, 2);
  f[14] = Le(1000, 4);
  f[15] = {0};
  f[16] = {1};
  f[17] = Le(20, 4);
  f[18] = Le(2500, 4);
  f[19] = {6};
  for (int row : {20, 21, 22, 23, 24, 25}) f[row] = {1};
  f[26] = LeArray({0xD0FFFF, 0xFFE0E0, 0xE0E0E0, 0xD0D0FF, 0xA0C0FF, 0xC0F0C0, 0xFFFFD0}, 4);
  f[27] = {7};
  f[28] = {1};
  f[29] = Le(0, 4);
  f[30] = Le(0xFFFFFFFF, 4);
  f[31] = {0};
  f[32] = {0};
  f[33] = {0};
  f[34] = Le(500, 4);
  f[35] = {1};
  f[36] = {1};
  f[37] = {1};
  f[38] = {1};
  f[39] = Le(0x01001388, 4);
  for (int row : {40, 41, 42, 43, 44, 45, 46, 47}) f[row] = {0};
  f[48] = {1};
  f[49] = {1};
  f[50] = {0};
  f[51] = {1};
  f[52] = {1};
  f[53] = {0};
  f[54] = {0};
  f[55] = {0};
  f[56] = {1};
  for (int row : {57, 58, 59, 60}) f[row] = {0};
  return image;
}

std::vector<SettingsKeyRecord> DefaultKeyRecords() {
  auto kb = [](u32 action, u32 vk) { return SettingsKeyRecord{action, vk}; };
  // The 1 above the low byte is the device, so pad(0x10, 1) stores key 0x101. An action may have
  // several records, as 0x80 has two keys and a pad code.
  auto pad = [](u32 action, u32 code) { return SettingsKeyRecord{action, (1u << 8) | code}; };
  return {kb(0x8, 0x26),      pad(0x8, 0),   kb(0x10, 0x28),    pad(0x10, 1),      kb(0x20, 0x25),
          pad(0x20, 2),       kb(0x40, 0x27), pad(0x40, 3),     kb(0x80, 0x0D),    kb(0x80, 0x20),
          pad(0x80, 4),       kb(0x100, 0x1B), pad(0x100, 5),   kb(0x4000, 0x10),  kb(0x800, 'A'),
          kb(0x400, 'S'),     kb(0x200, 0x11), pad(0x200, 6),   kb(0x1000, 0x08),  kb(0x1000, 'D'),
          kb(0x2000, 0x5D),   kb(0x2000, 'M'), kb(0x40000, 'X'), kb(0x80000, 'C'), kb(0x20000, 'E'),
          pad(0x80000000, 7), kb(0x80000000, 'O'), kb(0x8000, 0x09), kb(0x10000, '1'), kb(0x40000000, 0x13)};
}

Bytes BuildSettingsFile(const SettingsFileImage& image) {
  Bytes out = {'S', 'Y', 'S', 'M'};
  PutU32(out, image.headerWord);
  PutCrc(out, 0);
  for (const SettingsFieldPlace& p : SettingsFieldPlaces()) {
    // The value is padded with zeros or cut to the row's width, so a wrongly sized field cannot
    // shift the ones behind it.
    Bytes value(p.width, 0);
    auto it = image.fields.find(p.row);
    if (it != image.fields.end()) std::memcpy(value.data(), it->second.data(), std::min<size_t>(p.width, it->second.size()));
    out.insert(out.end(), value.begin(), value.end());
  }
  PutCrc(out, 10);
  const size_t head = out.size();
  out.insert(out.end(), {'K', 'y', 'A', 'I'});
  // A keyCount of 0 or more is written as it stands, whatever the number of records. The CRC is
  // taken afterwards, so it fits even a wrong count and the parser gets as far as the records.
  PutU32(out, static_cast<u32>(image.keyCount < 0 ? image.keys.size() : static_cast<size_t>(image.keyCount)));
  PutCrc(out, head);
  for (const SettingsKeyRecord& k : image.keys) {
    const size_t from = out.size();
    out.insert(out.end(), {'A', 's', '@', ':'});
    PutU32(out, k.action);
    PutU32(out, k.key);
    out.insert(out.end(), {k.ctrl, k.shift, k.alt});
    PutCrc(out, from);
  }
  return out;
}

// out is reset first and filled along the way, so after a failure it holds the parts read until
// then. error must not be null.
bool ParseSettingsFile(const Bytes& b, SettingsFileImage* out, std::string* error) {
  *out = SettingsFileImage{};
  auto fail = [error](const char* why) {
    *error = why;
    return false;
  };
  // Covers the reads up to byte 184, which have no length checks of their own.
  if (b.size() < 184) return fail("shorter than the head and the key block head");
  if (std::memcmp(b.data(), "SYSM", 4) != 0) return fail("tag");
  if (!CrcChecks(b, 0, 10)) return fail("head CRC");
  out->headerWord = GetU32(b, 4);
  if (!CrcChecks(b, 10, 174)) return fail("field CRC");
  for (const SettingsFieldPlace& p : SettingsFieldPlaces())
    out->fields[p.row] = Bytes(b.begin() + p.offset, b.begin() + p.offset + p.width);
  if (std::memcmp(b.data() + 174, "KyAI", 4) != 0) return fail("key block tag");
  if (!CrcChecks(b, 174, 184)) return fail("key block CRC");
  const u32 count = GetU32(b, 178);
  // A parsed image carries an explicit count, so set keyCount back to -1 before adding or removing
  // keys and building again.
  out->keyCount = count;
  size_t at = 184;
  for (u32 i = 0; i < count; ++i, at += 17) {
    // Checked before the record is touched, so a huge count ends at the first record that is not
    // there. Two records need 184 + 34 = 218 bytes.
    if (at + 17 > b.size()) return fail("key record beyond the end");
    if (std::memcmp(b.data() + at, "As@:", 4) != 0) return fail("key record tag");
    if (!CrcChecks(b, at, at + 17)) return fail("key record CRC");
    out->keys.push_back({GetU32(b, at + 4), GetU32(b, at + 8), b[at + 12], b[at + 13], b[at + 14]});
  }
  if (at != b.size()) return fail("bytes after the last key record");
  return true;
}

}  // namespace fixture
