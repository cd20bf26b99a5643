/*
 * Turns a name into a key of repeatable length and content. A first pass over the name's bytes
 * fixes the length, a second changes the running sum that seeds the key bytes. The path variant
 * reduces a path to its lower-case file name first, so folder and letter case don't matter.
 */
#include "LibGame/PictureKey.h"

#include <cstring>
#include <string>

#include "LibApp/Trace.h"
#include "LibGaf/GafFormat.h"
#include "Platform/Text.h"

namespace {

void TraceFail(u32 line) {
  const SrcPos pos{"LibGame/Picture004", line};
  Trace(&pos, 0, "error.");
}

}  // namespace

u32 MakePictureKey(const char* name, u8* key) {
  // The derivation indexes the name modulo its length: an empty name has no key.
  if (!name || !*name) {
    TraceFail(__LINE__);
    return 0;
  }
  const u32 length = static_cast<u32>(std::strlen(name));
  const auto* b = reinterpret_cast<const u8*>(name);
  // Bytes from 0x80 up count as negative, so double-byte names depend on this sign extension.
  auto sx = [](u8 v) { return static_cast<u16>(static_cast<i16>(static_cast<i8>(v))); };
  u16 s = 0;
  for (u32 i = 0; i < length; ++i) s = static_cast<u16>(((sx(b[i]) + i) ^ s) + length);
  // For the name "a" the first pass gives (97 ^ 0) + 1 = 98, so the key is 98 + 64 = 162 bytes
  // long.
  const u32 k = (s & 255u) + gaf::kMinKeyLength;
  if (!key) return k;
  for (u32 i = 0; i < length; ++i) s = static_cast<u16>(s + sx(b[i]));
  key[0] = static_cast<u8>(s & gaf::kKeyByte0Mask);
  key[1] = static_cast<u8>(s >> 8);
  key[2] = gaf::kKeyByte2;
  key[3] = gaf::kKeyByte3;
  u32 c = key[0];
  // Each byte builds on the one before. The loop ends at k - 2, as the last byte is set to 0
  // below.
  for (u32 i = 4; i + 2 <= k; ++i) {
    c = (c + (i & 255u) + (b[i % length] ^ c)) & 255u;
    key[i] = static_cast<u8>(c);
  }
  key[k - 1] = 0;
  return k;
}

u32 MakePictureKeyFromPath(const char* path, u8* key) {
  if (!path) {
    TraceFail(__LINE__);
    return 0;
  }
  const char* lastBackslash = nullptr;
  const char* lastSlash = nullptr;
  // Steps by character, so a double-byte character whose second byte equals a backslash is not
  // taken for a separator.
  for (const char* p = path; *p; p = plat::CharNext(p)) {
    if (*p == '\\') lastBackslash = p;
    else if (*p == '/') lastSlash = p;
  }
  // A backslash wins even over a later slash: "a\b/c" gives "b/c".
  const char* sep = lastBackslash ? lastBackslash : lastSlash;
  std::string name = sep ? sep + 1 : path;
  // CharLowerBuffA under code page 932: single-byte letters only.
  for (size_t i = 0; i < name.size();) {
    const char* p = name.c_str() + i;
    const size_t step = static_cast<size_t>(plat::CharNext(p) - p);
    if (step == 1 && name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] + 32);
    i += step ? step : 1;
  }
  return MakePictureKey(name.c_str(), key);
}
