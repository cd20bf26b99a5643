/*
 * Text helpers for strings that mix one- and two-byte characters: unscrambling stored records,
 * searching, replacing and counting. ExpandNamePlaceholders rests on ReplaceStrings, which finds
 * matches with FindString and cuts overlong output with CopyWhole. They keep no state between
 * calls.
 */
#include "Game/TextControl/TextUtility.h"

#include <cstring>

#include "LibApp/Trace.h"
#include "LibGame/ScenarioKeys.h"
#include "Platform/Text.h"

namespace {

// Up to room bytes of the n bytes at src, in whole characters; the count copied.
u32 CopyWhole(char* dest, const char* src, u32 n, u32 room) {
  // Stops before a character that does not fit: with room 3, two double-byte characters yield 2
  // bytes. No terminator is written.
  u32 i = 0;
  while (i < n) {
    const u32 step = (plat::IsLeadByte(static_cast<u8>(src[i])) && i + 1 < n) ? 2 : 1;
    if (i + step > room) break;
    i += step;
  }
  std::memcpy(dest, src, i);
  return i;
}

}  // namespace

bool UnscrambleTextRecords(void* dest, u32 destSize, const void* src, u32 srcSize, u32 count, bool terminate) {
  if (!dest || (!src && count > 0)) {
    TRACE_ERROR();
    return false;
  }
  auto* d = static_cast<u8*>(dest);
  const auto* s = static_cast<const u8*>(src);
  u64 room = destSize, left = srcSize;
  for (u32 r = 0; r < count; ++r) {
    if (left < 4) {
      TRACE_ERROR();
      return false;
    }
    const u32 length = s[0] | s[1] << 8 | s[2] << 16 | static_cast<u32>(s[3]) << 24;
    // 64-bit sums keep a length near 0xFFFFFFFF from wrapping past the checks.
    const u64 need = 4 + static_cast<u64>(length) + (terminate ? 1 : 0);
    if (need > room || 4 + static_cast<u64>(length) > left) {
      TRACE_ERROR();
      return false;
    }
    // The length prefix is stored plain and never counts the terminator, so a terminated output
    // record takes 5 + length bytes against 4 + length in the source.
    std::memcpy(d, s, 4);
    for (u32 i = 0; i < length; ++i) d[4 + i] = static_cast<u8>(s[4 + i] ^ scenario_keys::kTextRecordKey);
    if (terminate) d[4 + length] = 0;
    d += need;
    room -= need;
    s += 4 + static_cast<u64>(length);
    left -= 4 + static_cast<u64>(length);
  }
  return true;
}

const char* FindString(const char* text, const char* find) {
  if (!text || !find) return nullptr;
  const size_t n = std::strlen(find);
  if (n == 0) return text;
  // Steps by whole characters, so a match cannot begin on the second byte of a pair.
  for (const char* p = text; *p; p = plat::CharNext(p)) {
    if (std::strncmp(p, find, n) == 0) return p;
  }
  return nullptr;
}

void ReplaceStrings(char* dest, i32 size, const char* src, const ReplacePair* pairs, i32 count) {
  if (!dest || !src || (!pairs && count > 0)) {
    TRACE_ERROR();
    return;
  }
  i32 room = size - 1;
  if (room <= 0) {
    if (size == 1) dest[0] = 0;
    return;
  }
  char* out = dest;
  const char* rest = src;
  for (;;) {
    const char* best = nullptr;
    const ReplacePair* pair = nullptr;
    for (i32 i = 0; i < count; ++i) {
      // An empty search string would match at rest on every pass without moving forward.
      if (!pairs[i].find || !pairs[i].find[0]) continue;
      const char* at = FindString(rest, pairs[i].find);
      // The earliest match wins, and on a tie the pair listed first.
      if (at && (!best || at < best)) {
        best = at;
        pair = &pairs[i];
      }
    }
    if (!best) {
      out += CopyWhole(out, rest, static_cast<u32>(std::strlen(rest)), static_cast<u32>(room));
      *out = 0;
      return;
    }
    const u32 before = static_cast<u32>(best - rest);
    const u32 copied = CopyWhole(out, rest, before, static_cast<u32>(room));
    out += copied;
    room -= static_cast<i32>(copied);
    const char* replacement = pair->replace ? pair->replace : "";
    const u32 length = static_cast<u32>(std::strlen(replacement));
    // Out of room: the replacement is cut to fit, or left out if the text before it was already
    // cut.
    if (copied < before || length > static_cast<u32>(room)) {
      if (copied == before) out += CopyWhole(out, replacement, length, static_cast<u32>(room));
      *out = 0;
      return;
    }
    std::memcpy(out, replacement, length);
    out += length;
    room -= static_cast<i32>(length);
    // Continues after the match in the source, so inserted text is not searched again.
    rest = best + std::strlen(pair->find);
  }
}

// dest must hold kExpandedTextSize bytes, as no size is passed. Text beyond 1024 bytes is dropped
// before expansion.
void ExpandNamePlaceholders(char* dest, const char* text, i32 length, const char* namePart1, const char* namePart2) {
  if (!dest || !text || length < 0) {
    TRACE_ERROR();
    return;
  }
  if (length == 0) {
    dest[0] = 0;
    return;
  }
  char buffer[kExpandedTextSize] = {};
  std::memcpy(buffer, text, static_cast<size_t>(length > 1024 ? 1024 : length));
  const ReplacePair pairs[2] = {{kHeroName1Placeholder, namePart1 ? namePart1 : ""},
                                {kHeroName2Placeholder, namePart2 ? namePart2 : ""}};
  ReplaceStrings(dest, kExpandedTextSize, buffer, pairs, 2);
}

i32 CountChars(const char* text, i32 length) {
  if (!text || length <= 0) return 0;
  i32 n = 0;
  for (i32 i = 0; i < length; ++n) {
    // A lead byte at the end or before a zero counts as one character, so the scan never steps
    // past length; a pair followed by one single byte counts as 2.
    const bool pair = plat::IsLeadByte(static_cast<u8>(text[i])) && i + 1 < length && text[i + 1] != 0;
    i += pair ? 2 : 1;
  }
  return n;
}
