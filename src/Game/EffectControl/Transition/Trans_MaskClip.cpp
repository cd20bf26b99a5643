// Clip definitions of the shape wipe: six numbers from "mask.arc" and the
// position codes they may hold.
#include <cstdio>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/Trace.h"
#include "LibGame/VarcArchive.h"

namespace {

// Reads a clip definition from the archive, parses its text into six integers and turns position
// codes into pixels. LoadClipDefinition parses into a copy, so a failed load leaves the caller's
// record as it was. ResolveClipRecord then lays an optional override over the record and replaces
// codes and unset values, for which the screen and mask sizes must be known.
bool IsSpace(u8 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// A lead byte of a double-byte character.
bool IsLeadByte(u8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
i32 HexDigit(u8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// For a size of 640 the codes 0xFFFF and 0x2FFFF give 320, 0x1FFFF gives 0 and 0x3FFFF gives 639.
// Other values pass through as pixels.
i32 ResolvePosition(i32 value, i32 size) {
  switch (value) {
    case 0xFFFF:
    case 0x2FFFF: return size / 2;
    case 0x1FFFF: return 0;
    case 0x3FFFF: return size - 1;
    default: return value;
  }
}

}  // namespace

bool ParseClipDefinition(const u8* text, u32 size, ClipRecord* record) {
  i32* fields[6] = {&record->scale, &record->angle, &record->screenX, &record->screenY, &record->maskX, &record->maskY};
  u32 pos = 0;
  for (i32* field : fields) {
    while (pos < size && IsSpace(text[pos])) {
      ++pos;
    }
    const u32 start = pos;
    while (pos < size && !IsSpace(text[pos])) {
      if (IsLeadByte(text[pos])) {
        TRACE_ERROR();
        return false;
      }
      ++pos;
    }
    const u32 length = pos - start;
    // Text that ends before the sixth number lands here. Text after the sixth number is not looked
    // at.
    if (length == 0) {
      TRACE_ERROR();
      return false;
    }
    const u8* t = text + start;
    u32 value = 0;
    // A minus sign is rejected, yet 0xFFFFFFFF becomes -1 in the cast below. Values beyond 32 bits
    // wrap, as the sum is unsigned.
    if (length >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
      for (u32 i = 2; i < length; ++i) {
        const i32 d = HexDigit(t[i]);
        if (d < 0) {
          TRACE_ERROR();
          return false;
        }
        value = value * 16 + static_cast<u32>(d);
      }
    } else {
      for (u32 i = 0; i < length; ++i) {
        if (t[i] < '0' || t[i] > '9') {
          TRACE_ERROR();
          return false;
        }
        value = value * 10 + (t[i] - '0');
      }
    }
    *field = static_cast<i32>(value);
  }
  return true;
}

bool LoadClipDefinition(u32 number, ClipRecord* record) {
  char archive[512], entry[32];
  std::snprintf(archive, sizeof archive, "%smask.arc", DataFolder());
  std::snprintf(entry, sizeof entry, "clip%04lu.def", static_cast<unsigned long>(number));
  BoundedFile file;
  u32 size = 0;
  if (VarcOpenEntry(&file, archive, entry, nullptr, nullptr, &size, nullptr, nullptr) != 0) {
    TRACE_ERROR();
    return false;
  }
  // Definitions are a few numbers; more than a page is not read.
  std::vector<u8> text(size < 4096 ? size : 4096);
  // An empty entry skips the read and then fails in the parser.
  const bool read = text.empty() || file.Read(text.data(), text.size());
  file.Close();
  if (!read) {
    TRACE_ERROR();
    return false;
  }
  ClipRecord parsed = *record;
  if (!ParseClipDefinition(text.data(), static_cast<u32>(text.size()), &parsed)) return false;
  *record = parsed;
  return true;
}

void ResolveClipRecord(ClipRecord* r, const ClipRecord* over, i32 screenWidth, i32 screenHeight, i32 maskWidth,
                       i32 maskHeight) {
  // The override goes in before the codes are resolved, so it may hold codes itself. In it a
  // position of 0xFFFF, an angle of 0xFFFFF or a scale of 0 keeps the record's value.
  if (over) {
    i32* const mine[4] = {&r->screenX, &r->screenY, &r->maskX, &r->maskY};
    const i32 theirs[4] = {over->screenX, over->screenY, over->maskX, over->maskY};
    for (u32 i = 0; i < 4; ++i)
      if (theirs[i] != 0xFFFF) *mine[i] = theirs[i];
    if (over->angle != 0xFFFFF) r->angle = over->angle;
    if (over->scale != 0) r->scale = over->scale;
  }
  r->screenX = ResolvePosition(r->screenX, screenWidth);
  r->screenY = ResolvePosition(r->screenY, screenHeight);
  r->maskX = ResolvePosition(r->maskX, maskWidth);
  r->maskY = ResolvePosition(r->maskY, maskHeight);
  // What neither record has set becomes no turn and 2000 percent, twenty times the mask's size.
  if (r->angle == 0xFFFFF) r->angle = 0;
  if (r->scale == 0) r->scale = 2000;
}
