/*
 * Packs the compiled-in version text into one 32-bit number, but only when the given path resolves
 * to the running executable. The parser has to accept the whole text as four numbers before each
 * is checked to fit its byte.
 */
#include "LibApp/Version.h"

#include <cctype>
#include <string>

#include "LibApp/Trace.h"
#include "Platform/File.h"

#ifndef KELMAR_FILE_VERSION
#error "KELMAR_FILE_VERSION must be defined by the build"
#endif

u32 GetFileVersionNumber(const char* path) {
  if (!path) {
    TRACE_ERROR();
    return 0xFFFFFFFF;
  }
  std::string copy(path, std::char_traits<char>::length(path) > 259 ? 259 : std::char_traits<char>::length(path));
  // Only the program itself carries a version: the one the build compiled in.
  std::string self = plat::ExecutablePath();
  if (self.empty() || plat::ResolvePath(copy.c_str()) != self) return 0xFFFFFFFF;
  u32 numbers[4];
  if (!ParseVersionText(KELMAR_FILE_VERSION, 4, numbers)) {
    TRACE_ERROR();
    return 0xFFFFFFFF;
  }
  for (u32 n : numbers) {
    if (n > 255) {
      TRACE_ERROR();
      return 0xFFFFFFFF;
    }
  }
  // The range check above keeps a number from spilling into its neighbour: "1, 2, 3, 4" gives
  // 0x01020304.
  return numbers[0] << 24 | numbers[1] << 16 | numbers[2] << 8 | numbers[3];
}

bool ParseVersionText(const char* text, u32 count, u32* out) {
  if (!text) return false;
  u32 read = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  bool afterComma = false;
  for (;;) {
    while (*p && std::isspace(*p)) ++p;
    if (*p == 0) break;
    if (!std::isdigit(*p)) return false;
    u64 value = 0;
    int digits = 0;
    while (std::isdigit(*p)) {
      // Ten digits, leading zeros included, cannot overflow the 64-bit value, so the 32-bit test
      // below sees the true number.
      if (++digits > 10) return false;
      value = value * 10 + static_cast<u64>(*p - '0');
      ++p;
    }
    if (value > 0xFFFFFFFFull) return false;
    if (read >= count) return false;
    // A null out only checks the syntax; after a failure out may hold the first numbers.
    if (out) out[read] = static_cast<u32>(value);
    ++read;
    afterComma = false;
    while (*p && std::isspace(*p)) ++p;
    if (*p == 0) break;
    if (*p != ',') return false;
    afterComma = true;
    ++p;
  }
  return read == count && !afterComma;
}
