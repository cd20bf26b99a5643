/*
 * Parses a log held in memory into a header time and a list of records. A Cursor walks the bytes,
 * and each of its readers checks the remaining length, decodes and advances, or else records a
 * reason and returns false. ParseLog chains these calls and stops at the first failure.
 * ReadLogFile only loads the bytes for it, and FindMessage searches the result.
 */
#include "support/LogReader.h"

#include <fstream>
#include <iterator>

#include "LibApp/Crc16.h"
#include "LibApp/LogFormat.h"

namespace testsupport {
namespace {

// Dump records carry their own kinds; trace records have level << 16.
bool IsDumpKind(uint32_t kind) { return (kind & 0xFFFF) != 0; }

// Keeps pos <= bytes.size(), so bytes.size() - pos never wraps. The error pointer may be null.
struct Cursor {
  const std::vector<uint8_t>& bytes;
  size_t pos;
  std::string* error;

  // Returns false so that callers can report and leave in one statement. The offset is that of the
  // field that failed, as pos moves only after a successful read.
  bool Fail(const std::string& why) {
    if (error) *error = why + " at offset " + std::to_string(pos);
    return false;
  }
  // Compares against the remaining bytes instead of computing pos + n, which could overflow for a
  // large n.
  bool Need(size_t n, const char* what) {
    if (bytes.size() - pos < n) return Fail(std::string("record cut short in ") + what);
    return true;
  }
  // Low byte first: E8 07 reads as 0x07E8 = 2024.
  bool U16(uint16_t& v, const char* what) {
    if (!Need(2, what)) return false;
    v = static_cast<uint16_t>(bytes[pos] | bytes[pos + 1] << 8);
    pos += 2;
    return true;
  }
  bool U32(uint32_t& v, const char* what) {
    if (!Need(4, what)) return false;
    v = static_cast<uint32_t>(bytes[pos]) | static_cast<uint32_t>(bytes[pos + 1]) << 8 |
        static_cast<uint32_t>(bytes[pos + 2]) << 16 | static_cast<uint32_t>(bytes[pos + 3]) << 24;
    pos += 4;
    return true;
  }
  // Takes 16 bytes. && evaluates left to right, so the operands must stay in stored order, with
  // the day of the week before the day.
  bool Time(LogTime& t, const char* what) {
    return U16(t.year, what) && U16(t.month, what) && U16(t.dayOfWeek, what) && U16(t.day, what) &&
           U16(t.hour, what) && U16(t.minute, what) && U16(t.second, what) && U16(t.milliseconds, what);
  }
  // Reads a length, then that many bytes, each XORed with kLogScrambleByte. A length of 1024 still
  // passes. The source bytes stay scrambled, and the CRC is computed over them in that form.
  bool Counted(std::string& out, const char* what) {
    uint32_t n;
    if (!U32(n, what)) return false;
    if (n > 1024) return Fail(std::string("length above 1024 in ") + what);
    if (bytes.size() - pos < n) return Fail(std::string("length past the end in ") + what);
    out.clear();
    for (uint32_t i = 0; i < n; ++i) out += static_cast<char>(bytes[pos + i] ^ kLogScrambleByte);
    pos += n;
    return true;
  }
  // The stored CRC, high byte first, must match the CRC of [start, pos).
  bool Crc(size_t start, const char* what) {
    if (!Need(2, what)) return false;
    uint16_t expect = Crc16(bytes.data() + start, pos - start, nullptr);
    uint16_t stored = static_cast<uint16_t>(bytes[pos] << 8 | bytes[pos + 1]);
    if (expect != stored) return Fail(std::string("CRC mismatch in ") + what);
    pos += 2;
    return true;
  }
};

}  // namespace

bool ParseLog(const std::vector<uint8_t>& bytes, LogContents& out, std::string* error) {
  // Clears earlier results. After a failure, out keeps the records that were completed before it.
  out = LogContents{};
  Cursor c{bytes, 0, error};
  // 26 = 4 magic + 4 zero word + 16 time + 2 CRC.
  if (!c.Need(26, "header")) return false;
  if (bytes[0] != 'L' || bytes[1] != 'O' || bytes[2] != 'G' || bytes[3] != ' ') return c.Fail("bad file magic");
  c.pos = 4;
  uint32_t zero;
  if (!c.U32(zero, "header")) return false;
  if (zero != 0) return c.Fail("header word not 0");
  if (!c.Time(out.created, "header") || !c.Crc(0, "header")) return false;
  // A log that ends right after its header is valid and has no records.
  while (c.pos < bytes.size()) {
    LogRecord r;
    r.offset = c.pos;
    if (!c.Need(4, "magic")) return false;
    if (bytes[c.pos] != 'D' || bytes[c.pos + 1] != 'A' || bytes[c.pos + 2] != 'T' || bytes[c.pos + 3] != 'A')
      return c.Fail("bad record magic");
    c.pos += 4;
    if (!c.U32(r.kind, "kind") || !c.Time(r.time, "time") || !c.Counted(r.path, "path") || !c.U32(r.line, "line"))
      return false;
    r.isDump = IsDumpKind(r.kind);
    if (r.isDump) {
      uint32_t d;
      if (!c.U32(d, "dump length")) return false;
      // d comes from the file, so it is checked before it is used to form an iterator.
      if (bytes.size() - c.pos < d) return c.Fail("length past the end in dump data");
      r.data.assign(bytes.begin() + static_cast<long>(c.pos), bytes.begin() + static_cast<long>(c.pos + d));
      c.pos += d;
    } else if (!c.Counted(r.message, "message")) {
      return false;
    }
    // The checked range starts at the record's magic. A record is stored only once its CRC
    // matches.
    if (!c.Crc(r.offset, "record")) return false;
    out.records.push_back(std::move(r));
  }
  return true;
}

bool ReadLogFile(const std::string& path, LogContents& out, std::string* error) {
  // Binary mode keeps line-end translation from changing bytes that the CRCs cover.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseLog(bytes, out, error);
}

// The result points into log.records and is valid only while that vector is unchanged. Dump
// records have an empty message, so without the isDump test an empty text would match them.
const LogRecord* FindMessage(const LogContents& log, const std::string& text) {
  for (const LogRecord& r : log.records)
    if (!r.isDump && r.message == text) return &r;
  return nullptr;
}

}  // namespace testsupport
