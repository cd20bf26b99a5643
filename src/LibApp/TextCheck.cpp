/*
 * Examines text character by character through the platform's stepping functions, because in a
 * double-byte code page a trail byte can equal a backslash or a letter. The string checks share
 * AllChars, and HexValue serves both the check and the parser.
 */
#include "LibApp/TextCheck.h"

#include <cstring>

#include "Platform/Text.h"

const char* GetFileNamePart(const char* path) {
  if (!path) return path;
  const char* end = path + std::strlen(path);
  for (const char* p = end; p > path;) {
    p = plat::CharPrev(path, p);
    // "a/b.txt" gives "b.txt", and a path ending in a separator gives the empty string at its end.
    if (*p == '\\' || *p == '/') return p + 1;
  }
  return path;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <typename Accept>
bool AllChars(const char* text, Accept accept) {
  if (!text) return false;
  // Empty text passes, as no character is refused.
  for (const char* p = text; *p; p = plat::CharNext(p)) {
    if (plat::IsLeadByte(static_cast<u8>(*p)) || !accept(*p)) return false;
  }
  return true;
}

}  // namespace

bool IsHexString(const char* text) {
  return AllChars(text, [](char c) { return HexValue(c) >= 0; });
}

bool IsDecimalString(const char* text) {
  return AllChars(text, [](char c) { return c >= '0' && c <= '9'; });
}

u32 ParseHex(const char* text) {
  if (!text) return 0;
  const char* end = text + std::strlen(text);
  u32 value = 0;
  u32 shift = 0;
  // Works from the last digit up: "1F" gives 15, then 1 << 4 is added for 31. A bad character
  // gives 0, the same as "0", so callers that must tell them apart need IsHexString.
  for (const char* p = end; p > text;) {
    p = plat::CharPrev(text, p);
    if (plat::IsLeadByte(static_cast<u8>(*p))) return 0;
    int digit = HexValue(*p);
    if (digit < 0) return 0;
    // Digits past the eighth would shift out of 32 bits.
    if (shift < 32) value |= static_cast<u32>(digit) << shift;
    shift += 4;
  }
  return value;
}
