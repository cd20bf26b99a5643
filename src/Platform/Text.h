// Shift-JIS (code page 932) text helpers. Game text is CP932 bytes; host text
// (file names, window captions, stderr) is UTF-8.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// Lead bytes 0x81-0x9F and 0xE0-0xFC.
inline bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Next character: a lead byte followed by a non-zero trail takes two bytes;
// a lead byte at the end of the text is one (invalid) character.
inline const char* CharNext(const char* p) {
  if (*p == 0) return p;
  if (IsLeadByte(static_cast<uint8_t>(p[0])) && p[1] != 0) return p + 2;
  return p + 1;
}
// Start of the character before p (walks from start to stay in step).
const char* CharPrev(const char* start, const char* p);

// Host text (a path, UTF-8) placed inside a CP932 message: the two marks
// around it keep the conversion below from reading it as CP932. Neither mark
// is a CP932 lead or trail byte.
constexpr char kHostTextBegin = '\x1E';
constexpr char kHostTextEnd = '\x1F';
std::string HostText(const char* utf8);
// The text without the marks (for records that keep the bytes as they are).
std::string StripHostMarks(const char* text);

// CP932 to UTF-8 through one table built once from iconv "CP932". Unmappable
// characters become U+FFFD. Host text between the marks is copied unchanged.
std::string Cp932ToUtf8(const char* text);
std::string Cp932ToUtf8(const char* text, size_t size);
// UTF-8 to CP932; characters CP932 lacks become '?'.
std::string Utf8ToCp932(const char* text);
// Code point of the CP932 character at p (0xFFFD when unmapped); *length gets its byte count.
uint32_t Cp932CodePoint(const char* p, int* length);

}  // namespace plat
