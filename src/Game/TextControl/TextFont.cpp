/*
 * Keeps a page's font changes as a list, stores them as a block of CRC-guarded records, and turns
 * them into restyle requests for laid-out text. Add, Copy and Load fill m_entries, while Save and
 * Apply read it without changing it. Operands are stored unresolved, so Apply works out sizes and
 * colours from the run style and base font it is handed, and the same entries give new results
 * when those change. The two resolvers hold no state and can be called on their own.
 */
#include "Game/TextControl/TextFont.h"

#include <cstring>

#include "Game/TextControl/TextBlockIo.h"
#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"
#include "Platform/File.h"

namespace {

const char kTag[4] = {'F', 'O', 'N', 'T'};

void PutU16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
void PutU32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
u16 GetU16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
// The top byte is widened to u32 before its shift, since 0x80 << 24 would overflow a signed int.
u32 GetU32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

constexpr u32 kFieldBytes = kTextFontEntryBytes - 2;

// Reads the low ten bits as two's complement, -512 to 511: 0x032 gives 50, and 0x3CE (974) gives
// 974 - 1024 = -50.
i32 Signed10(u16 v) {
  const i32 s = v & 0x3FF;
  return (s & 0x200) ? s - 0x400 : s;
}

bool ReadFail(u32* outLength, u32 read) {
  if (outLength) *outLength = read;
  TRACE_ERROR();
  return false;
}

}  // namespace

bool TextFont::Add(const TextFontEntry* entry) {
  if (!entry) {
    TRACE_ERROR();
    return false;
  }
  TextFontEntry copy = *entry;
  // Termination is forced on the copy, so a name filling all 32 bytes loses its last one and the
  // caller's entry stays as it was.
  copy.faceName[sizeof copy.faceName - 1] = 0;
  m_entries.push_back(copy);
  return true;
}

void TextFont::Clear() { m_entries.clear(); }

bool TextFont::Copy(const TextFont* other) {
  if (!other || other == this) {
    TRACE_ERROR();
    return false;
  }
  m_entries = other->m_entries;
  return true;
}

bool TextFont::Save(plat::File& file, u32* outLength) const {
  if (outLength) *outLength = 0;
  u8 head[8];
  std::memcpy(head, kTag, 4);
  PutU32(head + 4, static_cast<u32>(m_entries.size()));
  u16 crc = 0;
  u32 written = 0;
  if (!WriteFileCrc(file, head, sizeof head, &crc) || !WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  written += 10;
  for (const TextFontEntry& e : m_entries) {
    // 32 name bytes, four u16 and two u32 make 48; the record's own CRC brings it to
    // kTextFontEntryBytes.
    u8 b[kFieldBytes];
    std::memcpy(b, e.faceName, 32);
    b[31] = 0;
    PutU16(b + 32, e.line);
    PutU16(b + 34, e.column);
    PutU16(b + 36, e.count);
    PutU16(b + 38, e.sizeOperand);
    PutU32(b + 40, e.colourOperand);
    PutU32(b + 44, e.decorationOperand);
    crc = 0;
    if (!WriteFileCrc(file, b, sizeof b, &crc) || !WriteFileCrcTail(file, crc)) {
      // Counts whole records: a failure on the third entry reports 10 + 2 * 50 = 110.
      if (outLength) *outLength = written;
      TRACE_ERROR();
      return false;
    }
    written += kTextFontEntryBytes;
  }
  if (outLength) *outLength = written;
  return true;
}

namespace {
bool ReadTailOf(BoundedFile& file, u16* crc) { return textblock::ReadTail(file, crc); }
int64_t LeftOf(BoundedFile& file) { return file.WindowEnd() - file.Tell(); }

template <typename File>
bool LoadFontEntries(std::vector<TextFontEntry>& entries, File& file, u32* outLength) {
  auto Clear = [&] { entries.clear(); };
  Clear();
  if (outLength) *outLength = 0;
  u8 head[8];
  u16 crc = 0;
  if (!ReadFileCrc(file, head, sizeof head, &crc) || std::memcmp(head, kTag, 4) != 0 || !ReadTailOf(file, &crc))
    return ReadFail(outLength, 0);
  u32 read = 10;
  const u32 count = GetU32(head + 4);
  // A count the rest of the file cannot hold is refused before anything is read.
  const int64_t left = LeftOf(file);
  // The product is taken in 64 bits because a damaged count could wrap 32; a count of 3 needs 150
  // bytes left in the window.
  if (left < 0 || static_cast<u64>(count) * kTextFontEntryBytes > static_cast<u64>(left))
    return ReadFail(outLength, read);
  for (u32 i = 0; i < count; ++i) {
    u8 b[kFieldBytes];
    crc = 0;
    if (!ReadFileCrc(file, b, sizeof b, &crc) || !ReadTailOf(file, &crc)) {
      // A bad record drops the entries read before it, so the caller gets the whole list or none,
      // though outLength still tells how far reading got.
      Clear();
      return ReadFail(outLength, read);
    }
    read += kTextFontEntryBytes;
    TextFontEntry e{};
    std::memcpy(e.faceName, b, 32);
    e.faceName[31] = 0;
    e.line = GetU16(b + 32);
    e.column = GetU16(b + 34);
    e.count = GetU16(b + 36);
    e.sizeOperand = GetU16(b + 38);
    e.colourOperand = GetU32(b + 40);
    e.decorationOperand = GetU32(b + 44);
    entries.push_back(e);
  }
  if (outLength) *outLength = read;
  return true;
}

}  // namespace

bool TextFont::Load(BoundedFile& file, u32* outLength) { return LoadFontEntries(m_entries, file, outLength); }

bool TextFont::Apply(TextRestyleTarget* field, u16 startLine, u16 startColumn, const TextRunStyle& run,
                     const TextFontBase& base) const {
  if (!field) {
    TRACE_ERROR();
    return false;
  }
  for (const TextFontEntry& e : m_entries) {
    if (e.line < startLine || (e.line == startLine && e.column < startColumn)) continue;
    TextRestyle r;
    r.line = e.line;
    r.character = e.column;
    r.count = e.count;
    i32 size = 0;
    u32 colour = 0, decoration = 0;
    // Operands are resolved before anything is sent, so an invalid one stops the loop without
    // restyling its own span; spans sent earlier stay restyled.
    if (!TextFontResolveSize(&size, run.fontSize, base.fontSize, e.sizeOperand) ||
        !TextFontResolveColor(&colour, run.textColour, base.colour, e.colourOperand) ||
        !TextFontResolveColor(&decoration, run.decorationColour, base.colour, e.decorationOperand)) {
      TRACE_ERROR();
      return false;
    }
    // A size change also sets face 0, weight 600 and the run's quality; the mask bits name the
    // fields the target is to take, so a field set without its bit has no say.
    if (size != 0) {
      r.height = static_cast<u16>(size);
      r.faceId = 0;
      r.weight = 600;
      r.style.quality = run.quality;
      r.mask |= kRestyleFace | kRestyleHeight | kRestyleWeight | kRestyleQuality;
    }
    if (colour != 0xFFFFFFFFu) {
      r.style.colour = colour;
      r.mask |= kRestyleColour;
    }
    if (decoration != 0xFFFFFFFFu) {
      r.style.shadowColour = decoration;
      r.style.outlineColour = decoration;
      r.mask |= kRestyleShadowColour | kRestyleOutlineColour;
    }
    if (!field->Restyle(&r)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

// The top four bits choose the rule. Kind 0 is a signed percentage of r, added to r when bit 11 is
// set: with r = 24, 0x0032 gives 12, 0x0832 gives 36 and 0x0BCE (-50) gives 12. Results under 5
// become 5.
bool TextFontResolveSize(i32* out, i32 r, i32 b, u16 operand) {
  if (!out) {
    TRACE_ERROR();
    return false;
  }
  const u32 kind = operand >> 12;
  const bool bit11 = (operand & 0x800) != 0;
  switch (kind) {
    case 0: {
      i32 size = static_cast<i32>(static_cast<i64>(r) * Signed10(operand) / 100) + (bit11 ? r : 0);
      *out = size < 5 ? 5 : size;
      return true;
    }
    case 1: {
      // Kind 1 picks a step from 1 to 7. With r = 24, 0x1002 takes 50% and gives 12, 0x1802 adds
      // it for 36, and 0x1BFE (-2) subtracts it for 12.
      static const i32 kSteps[7] = {25, 50, 75, 100, 125, 150, 175};
      i32 s = Signed10(operand);
      bool smaller = false;
      if (bit11 && s < 0) {
        smaller = true;
        s = -s;
      }
      // Clamped to keep the table index in range; zero, or a negative step without bit 11, ends up
      // as step 1.
      s = s < 1 ? 1 : s > 7 ? 7 : s;
      const i32 part = static_cast<i32>(static_cast<i64>(r) * kSteps[s - 1] / 100);
      if (!bit11) {
        *out = part;
      } else if (smaller) {
        const i32 size = r - part;
        *out = size < 5 ? 5 : size;
      } else {
        *out = r + part;
      }
      return true;
    }
    case 0xF:
      switch (operand & 0xFFF) {
        case 0:
          *out = 0;
          return true;
        case 1:
          *out = r;
          return true;
        case 2:
          *out = b;
          return true;
        default: {
          SrcPos pos = SRCPOS;
          Trace(&pos, 0, "invalid size operand : 0x%04x", operand);
          return false;
        }
      }
    // Kinds 2 to 14 succeed and leave the size unchanged.
    default:
      *out = 0;
      return true;
  }
}

// A zero top byte marks a literal colour, which therefore can't collide with the 0xFFFFFFFF
// result. 0xFF000000 asks for no change, 0xFF000001 gives d1 and 0xFF000002 gives d2; other
// operands are traced and fail with *out untouched.
bool TextFontResolveColor(u32* out, u32 d1, u32 d2, u32 operand) {
  if (!out) {
    TRACE_ERROR();
    return false;
  }
  const u32 top = operand >> 24;
  if (top == 0) {
    *out = operand;
    return true;
  }
  if (top == 0xFF) {
    switch (operand & 0xFFFFFF) {
      case 0:
        *out = 0xFFFFFFFFu;
        return true;
      case 1:
        *out = d1;
        return true;
      case 2:
        *out = d2;
        return true;
      default:
        break;
    }
  }
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "invalid colour operand : 0x%08x", operand);
  return false;
}
