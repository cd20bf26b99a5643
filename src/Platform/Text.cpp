/*
 * Converts between CP932 and UTF-8 and walks CP932 text by character. Both directions use one
 * table that is built through iconv on first use and only read afterwards: arrays indexed by the
 * code lead to code points, and a hash map leads back. Host text wrapped in marks by HostText
 * passes through Cp932ToUtf8 byte for byte, which lets a UTF-8 path travel inside a CP932 message.
 */
#include "Platform/Text.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

// Code points of every one- and two-byte CP932 code, built once from iconv.
struct Cp932Table {
  std::array<uint32_t, 256> single{};
  std::array<uint32_t, 65536> pair{};  // indexed by lead << 8 | trail
  std::unordered_map<uint32_t, uint16_t> reverse;

  Cp932Table() {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    auto convert = [cd](const char* in, size_t inLen) -> uint32_t {
      if (cd == reinterpret_cast<iconv_t>(-1)) return 0xFFFD;
      // A call with null buffers resets the converter, so a failed conversion leaves no state
      // behind for the next code.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char out[8];
      char* inPtr = const_cast<char*>(in);
      char* outPtr = out;
      size_t outLeft = sizeof out;
      // Exactly one code point must come out: 4 of the 8 bytes used. Anything else counts as
      // unmapped.
      if (iconv(cd, &inPtr, &inLen, &outPtr, &outLeft) == static_cast<size_t>(-1) || outLeft != 4) return 0xFFFD;
      uint32_t cp;
      std::memcpy(&cp, out, 4);
      return cp;
    };
    for (int c = 0; c < 256; ++c) {
      char b = static_cast<char>(c);
      single[c] = IsLeadByte(static_cast<uint8_t>(c)) ? 0xFFFD : (c == 0 ? 0 : convert(&b, 1));
      // emplace keeps the first entry, so when several codes share a character the lowest one is
      // used on the way back, and single bytes go before pairs.
      if (single[c] != 0xFFFD && c != 0) reverse.emplace(single[c], static_cast<uint16_t>(c));
    }
    // Pairs the loop does not visit, such as those with a trail below 0x40, must read as unmapped,
    // not as code point 0.
    pair.fill(0xFFFD);
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsLeadByte(static_cast<uint8_t>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        uint32_t cp = convert(b, 2);
        pair[lead << 8 | trail] = cp;
        if (cp != 0xFFFD) reverse.emplace(cp, static_cast<uint16_t>(lead << 8 | trail));
      }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

// A function-local static is built once even when several threads arrive together.
const Cp932Table& Table() {
  static const Cp932Table table;
  return table;
}

// Writes 1 to 4 bytes by the size of the code point. U+3042 takes the three-byte branch and gives
// E3 81 82.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// Going back one byte would not do, since a trail byte can look like a character of its own: in 83
// 5C the second byte equals a backslash. For p inside a character the start of that character is
// returned.
const char* CharPrev(const char* start, const char* p) {
  if (p <= start) return start;
  const char* prev = start;
  for (const char* q = start; q < p && *q;) {
    prev = q;
    q = CharNext(q);
  }
  return prev;
}

uint32_t Cp932CodePoint(const char* p, int* length) {
  const auto* u = reinterpret_cast<const uint8_t*>(p);
  const Cp932Table& t = Table();
  if (IsLeadByte(u[0])) {
    // A lead byte right before the terminator counts as one byte, so a caller that adds the length
    // does not step over the end.
    if (u[1] == 0) {
      if (length) *length = 1;
      return 0xFFFD;
    }
    if (length) *length = 2;
    return t.pair[u[0] << 8 | u[1]];
  }
  if (length) *length = 1;
  return t.single[u[0]];
}

// Marks already in the text are dropped, as an inner end mark would close the host part early.
// Null gives an empty marked part.
std::string HostText(const char* utf8) {
  std::string out(1, kHostTextBegin);
  for (const char* p = utf8 ? utf8 : ""; *p; ++p)
    if (*p != kHostTextBegin && *p != kHostTextEnd) out += *p;
  out += kHostTextEnd;
  return out;
}

std::string StripHostMarks(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != kHostTextBegin && *p != kHostTextEnd) out += *p;
  return out;
}

std::string Cp932ToUtf8(const char* text, size_t size) {
  std::string out;
  out.reserve(size);
  const char* end = text + size;
  for (const char* p = text; p < end;) {
    const auto c = static_cast<uint8_t>(*p);
    if (*p == kHostTextBegin) {
      // Without an end mark, everything up to the end of the text is taken as host text.
      for (++p; p < end && *p != kHostTextEnd; ++p) out += *p;
      if (p < end) ++p;
      continue;
    }
    if (*p == kHostTextEnd) {
      ++p;
      continue;
    }
    if (c < 0x80) {
      out += *p++;
      continue;
    }
    int length = 1;
    uint32_t cp;
    // A lead byte that ends the text has no trail to read and becomes U+FFFD alone.
    if (IsLeadByte(c) && p + 1 < end) {
      cp = Table().pair[c << 8 | static_cast<uint8_t>(p[1])];
      length = 2;
    } else {
      cp = IsLeadByte(c) ? 0xFFFD : Table().single[c];
    }
    AppendUtf8(out, cp);
    p += length;
  }
  return out;
}

std::string Cp932ToUtf8(const char* text) { return Cp932ToUtf8(text, std::strlen(text)); }

std::string Utf8ToCp932(const char* text) {
  std::string out;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  while (*p) {
    uint32_t cp;
    int n;
    if (*p < 0x80) { cp = *p; n = 1; }
    else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; n = 2; }
    else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; n = 3; }
    else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; n = 4; }
    else { out += '?'; ++p; continue; }
    int i = 1;
    // Stops at the first byte that is not a continuation, the terminator included, so a cut
    // sequence is not read past its end. It yields one '?' and decoding resumes at the byte that
    // broke it.
    for (; i < n && (p[i] & 0xC0) == 0x80; ++i) cp = cp << 6 | (p[i] & 0x3F);
    p += i;
    if (i != n) { out += '?'; continue; }
    if (cp < 0x80) { out += static_cast<char>(cp); continue; }
    auto it = Table().reverse.find(cp);
    if (it == Table().reverse.end()) { out += '?'; continue; }
    // Codes above 0xFF are pairs, lead byte first: U+3042 is 0x82A0 and gives 82 A0.
    if (it->second > 0xFF) out += static_cast<char>(it->second >> 8);
    out += static_cast<char>(it->second & 0xFF);
  }
  return out;
}

}  // namespace plat
