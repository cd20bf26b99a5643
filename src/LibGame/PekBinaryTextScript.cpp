/*
 * Keeps text records packed in one heap buffer and tracks offsets into it: m_used is the end of
 * the content, m_lastPos the record that a joining append extends. Appending grows the buffer
 * through EnsureRoom and Reserve. The mark holds a record count, a position and that record's
 * length; RestoreMark writes these back, so later text is dropped without being erased. Save
 * writes a header and the buffer, each with its own CRC, and Load replaces the content only after
 * both have passed. The display-length functions read the same records but need no container.
 */
#include "LibGame/PekBinaryTextScript.h"

#include <cstring>
#include <new>

#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"
#include "LibGame/LibGameContext.h"
#include "Platform/File.h"
#include "Platform/Text.h"

namespace {

const char kTag[4] = {'P', 'B', 'T', 'S'};
// Keeps every size computation far from the 32-bit limit.
constexpr u64 kMaxBufferSize = 0x7FFFFFFF;

// An operand above 2 is traced and counts as width 0, so the measuring goes on instead of failing.
u32 Code3Width(const u8* operands) {
  if (operands[0] > 2) {
    TRACE_ERROR();
    return 0;
  }
  return LibGame().pekCode3Widths[operands[0]];
}

// Per control code: operand byte count and display length; a function, when
// present, gives the display length from the operand bytes instead.
struct ControlCode {
  // Bytes that follow the control code; the code byte itself is not counted.
  u8 operands;
  u8 display;
  u32 (*displayOf)(const u8* operands);
};

// Codes without a case, 0 included, take no operands and no width, so such a byte is skipped
// alone.
constexpr ControlCode MakeCode(int code) {
  switch (code) {
    case 1:
      return {2, 1, nullptr};
    case 2:
      return {3, 1, nullptr};
    case 3:
      return {1, 0, Code3Width};
    default:
      return {0, 0, nullptr};
  }
}

const ControlCode kControlCodes[32] = {
    MakeCode(0),  MakeCode(1),  MakeCode(2),  MakeCode(3),  MakeCode(4),  MakeCode(5),  MakeCode(6),  MakeCode(7),
    MakeCode(8),  MakeCode(9),  MakeCode(10), MakeCode(11), MakeCode(12), MakeCode(13), MakeCode(14), MakeCode(15),
    MakeCode(16), MakeCode(17), MakeCode(18), MakeCode(19), MakeCode(20), MakeCode(21), MakeCode(22), MakeCode(23),
    MakeCode(24), MakeCode(25), MakeCode(26), MakeCode(27), MakeCode(28), MakeCode(29), MakeCode(30), MakeCode(31),
};

// Reads byte by byte because a record may start at any offset: a text of 3 bytes leaves the next
// length field unaligned.
u32 LoadU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
void StoreU32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
  p[2] = static_cast<u8>(v >> 16);
  p[3] = static_cast<u8>(v >> 24);
}

// Offset just past count packed records from offset 4, or 0 when they do not
// fit in limit bytes.
u32 WalkPacked(const u8* buffer, u32 count, u32 limit) {
  if (!buffer || limit < 4) return 0;
  // The 64-bit offset keeps a huge stored length from wrapping back below limit. With lengths 3
  // and 5 the walk goes 4, 11, 20.
  u64 offset = 4;
  for (u32 i = 0; i < count; ++i) {
    // The length field itself must lie inside the limit before it is read.
    if (offset + 4 > limit) return 0;
    offset += 4 + static_cast<u64>(LoadU32(buffer + offset));
    if (offset > limit) return 0;
  }
  return static_cast<u32>(offset);
}

}  // namespace

void SetPekCode3Widths(u32 width0, u32 width1, u32 width2) {
  LibGame().pekCode3Widths[0] = width0;
  LibGame().pekCode3Widths[1] = width1;
  LibGame().pekCode3Widths[2] = width2;
}

// Counts display units, not bytes: a single-byte or a double-byte character is 1, a control code
// its table width. One letter, code 1 with its two operands and one double-byte character take 6
// bytes and give 3.
i32 PekTextDisplayLength(const char* text, u32 length) {
  if (!text) return length == 0 ? 0 : -1;
  const auto* p = reinterpret_cast<const u8*>(text);
  u32 total = 0;
  u32 i = 0;
  while (i < length) {
    u8 c = p[i];
    if (c >= 0x20) {
      u32 n = plat::IsLeadByte(c) ? 2 : 1;
      // Compares with the bytes left rather than adding to i, so the test can't overflow. It
      // catches a lead byte whose second byte is cut off.
      if (n > length - i) return -1;
      total += 1;
      i += n;
      continue;
    }
    const ControlCode& code = kControlCodes[c];
    // All operands must be present before displayOf reads them.
    if (1u + code.operands > length - i) return -1;
    total += code.displayOf ? code.displayOf(p + i + 1) : code.display;
    i += 1u + code.operands;
  }
  return static_cast<i32>(total);
}

// The length is taken from the record itself, so the caller must pass one that is complete in
// memory.
i32 PekRecordDisplayLength(const void* record) {
  if (!record) return 0;
  const auto* p = static_cast<const u8*>(record);
  return PekTextDisplayLength(reinterpret_cast<const char*>(p + 4), LoadU32(p));
}

PekBinaryTextScript::PekBinaryTextScript(u32 maxRecordLength) : m_maxRecordLength(maxRecordLength) {}

PekBinaryTextScript::~PekBinaryTextScript() { Release(); }

u32 PekBinaryTextScript::ReadU32(u32 offset) const { return LoadU32(m_buffer + offset); }
void PekBinaryTextScript::WriteU32(u32 offset, u32 value) { StoreU32(m_buffer + offset, value); }

u32 PekBinaryTextScript::GetCount() const { return m_buffer ? (ReadU32(0) & 0xFF) : 0; }

u32 PekBinaryTextScript::WalkRecords(u32 count, u32 limit) const { return WalkPacked(m_buffer, count, limit); }

// Records have no index table, so this walks over the earlier ones each time. The pointer goes
// stale once the buffer is replaced, which an append can do through Reserve.
const u8* PekBinaryTextScript::GetRecord(u32 index) const {
  if (index >= GetCount()) return nullptr;
  u32 offset = WalkRecords(index, m_used);
  if (offset == 0 || offset + 4 > m_used) return nullptr;
  return m_buffer + offset;
}

const u8* PekBinaryTextScript::GetLastRecord() const {
  if (GetCount() == 0 || m_lastPos + 4 > m_used) return nullptr;
  return m_buffer + m_lastPos;
}

// The mark goes with the buffer, but m_maxRecordLength stays, so the container can be filled
// again.
bool PekBinaryTextScript::Release() {
  Clear();
  delete[] m_buffer;
  m_buffer = nullptr;
  m_capacity = 0;
  m_used = 0;
  m_markPos = 0;
  m_lastPos = 0;
  return true;
}

// Keeps the allocation. Empty means 4 used bytes, the zero count, when there is a buffer and 0
// used bytes when there is none.
bool PekBinaryTextScript::Clear() {
  m_markCount = 0;
  m_markLength = 0;
  if (m_buffer) {
    WriteU32(0, 0);
    m_used = 4;
    m_markPos = 4;
    m_lastPos = 4;
  } else {
    m_used = 0;
    m_markPos = 0;
    m_lastPos = 0;
  }
  return true;
}

// Makes the capacity exactly size, which may shrink it but not below the used bytes. The old
// buffer is freed only after the new one exists, so a failed allocation loses nothing.
bool PekBinaryTextScript::Reserve(u32 size) {
  if (size < 4 || size < m_used) {
    TRACE_ERROR();
    return false;
  }
  u8* buffer = new (std::nothrow) u8[size];
  if (!buffer) {
    TRACE_ERROR();
    return false;
  }
  // A first buffer has nothing to copy and needs its zero record count written before anything can
  // be appended.
  bool first = m_buffer == nullptr;
  if (!first) std::memcpy(buffer, m_buffer, m_used);
  delete[] m_buffer;
  m_buffer = buffer;
  m_capacity = size;
  if (first) {
    WriteU32(0, 0);
    m_used = 4;
    m_markPos = 4;
    m_lastPos = 4;
  }
  return true;
}

bool PekBinaryTextScript::EnsureRoom(u32 more) {
  // Without a buffer the 4 bytes of the record count have to be paid for as well.
  u64 needed = (m_buffer ? static_cast<u64>(m_used) : 4u) + more;
  if (m_buffer && needed <= m_capacity) return true;
  // Rounds up to a multiple of 256 so that small appends don't reallocate each time: 300 more
  // bytes without a buffer need 304 and reserve 512.
  u64 rounded = (needed + 255) & ~static_cast<u64>(255);
  if (rounded > kMaxBufferSize) {
    TRACE_ERROR();
    return false;
  }
  return Reserve(static_cast<u32>(rounded));
}

// Joins the text to the record at m_lastPos, or starts a new one when asked to or when there is
// none yet.
bool PekBinaryTextScript::Append(const PekTextRecord& record, bool newRecord) {
  if (record.length != 0 && !record.bytes) {
    TRACE_ERROR();
    return false;
  }
  u32 count = GetCount();
  if (!newRecord && count != 0) {
    if (!EnsureRoom(record.length)) return false;
    // Growing the length in place works because the last record ends at m_used, where the new
    // bytes go.
    WriteU32(m_lastPos, ReadU32(m_lastPos) + record.length);
    if (record.length) std::memcpy(m_buffer + m_used, record.bytes, record.length);
    m_used += record.length;
  } else {
    // The count's readers see only its low byte: a 256th record is refused.
    if (count >= kMaxRecords) {
      TRACE_ERROR();
      return false;
    }
    // The sum is checked in 64 bits first; in 32 bits a length close to the maximum would wrap to
    // a small request.
    if (static_cast<u64>(record.length) + 4 > kMaxBufferSize || !EnsureRoom(record.length + 4)) {
      TRACE_ERROR();
      return false;
    }
    WriteU32(m_used, record.length);
    if (record.length) std::memcpy(m_buffer + m_used + 4, record.bytes, record.length);
    // Must be taken before m_used moves on, as the new record begins at the old end.
    m_lastPos = m_used;
    m_used += record.length + 4;
    WriteU32(0, ReadU32(0) + 1);
  }
  // Tests the joined length, after the bytes are in. On failure they stay in the buffer until the
  // mark is restored or the content cleared.
  if (ReadU32(m_lastPos) > m_maxRecordLength) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool PekBinaryTextScript::AppendRecords(u32 count, const PekTextRecord* records) {
  if (!RestoreMark()) return false;
  if (count != 0 && !records) {
    TRACE_ERROR();
    return false;
  }
  for (u32 i = 0; i < count; ++i) {
    if (!Append(records[i], i != 0)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

bool PekBinaryTextScript::NewRecord() { return Append(PekTextRecord{0, nullptr}, true); }

// Commits the present text: the last record's position and length are noted, the buffer is not
// touched.
bool PekBinaryTextScript::SetMark() {
  if (!m_buffer) {
    TRACE_ERROR();
    return false;
  }
  m_markCount = GetCount();
  m_markPos = m_lastPos;
  m_markLength = (m_markCount != 0 && m_lastPos + 4 <= m_used) ? ReadU32(m_lastPos) : 0;
  return true;
}

// Undoes appends by writing back the marked count and length; the bytes beyond are simply no
// longer counted.
bool PekBinaryTextScript::RestoreMark() {
  if (!m_buffer) {
    if (m_used == 0 || m_markLength == 0 || m_markCount == 0) return true;
    TRACE_ERROR();
    return false;
  }
  if (m_markCount != 0 && m_markPos + 4 > m_capacity) {
    TRACE_ERROR();
    return false;
  }
  m_lastPos = m_markPos;
  WriteU32(0, m_markCount);
  // Has to precede the walk, since joined text may have lengthened this record and the walk would
  // end too far on.
  if (m_markCount != 0) WriteU32(m_lastPos, m_markLength);
  // Bounded by the capacity because m_used is the value being worked out here.
  u32 used = WalkRecords(m_markCount, m_capacity);
  if (used == 0) {
    TRACE_ERROR();
    return false;
  }
  m_used = used;
  return true;
}

bool PekBinaryTextScript::Save(plat::File& file) const {
  // The size written is checked against the records it must hold.
  if (m_used != 0 && WalkRecords(GetCount(), m_used) != m_used) {
    TRACE_ERROR();
    return false;
  }
  u8 header[16];
  std::memcpy(header, kTag, 4);
  StoreU32(header + 4, m_used);
  StoreU32(header + 8, m_markCount);
  StoreU32(header + 12, m_markLength);
  u16 crc = 0;
  if (!WriteFileCrc(file, header, 4, &crc) || !WriteFileCrc(file, header + 4, 4, &crc) ||
      !WriteFileCrc(file, header + 8, 4, &crc) || !WriteFileCrc(file, header + 12, 4, &crc) || !WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  // An empty container consists of the header block alone; Load expects no second block when the
  // stored size is 0.
  if (m_used == 0) return true;
  crc = 0;
  if (!WriteFileCrc(file, m_buffer, m_used, &crc) || !WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool PekBinaryTextScript::Load(BoundedFile& file) {
  // 16 header bytes and the 2 CRC bytes after them. The stored CRC runs through the sum too, so an
  // intact header ends at 0.
  u8 header[18];
  u16 crc = 0;
  if (!ReadFileCrc(file, header, sizeof header, &crc)) {
    TRACE_ERROR();
    return false;
  }
  if (std::memcmp(header, kTag, 4) != 0) {
    TRACE_ERROR();
    return false;
  }
  if (crc != 0) {
    TRACE_ERROR();
    return false;
  }
  u32 used = LoadU32(header + 4);
  u32 markCount = LoadU32(header + 8);
  u32 markLength = LoadU32(header + 12);

  // The block is read into a scratch buffer and taken over only when it checks out.
  u8* data = nullptr;
  // Frees the block on every early return. It refers to data itself, so setting data to null
  // passes the ownership on.
  struct Scratch {
    u8*& p;
    ~Scratch() { delete[] p; }
  } scratch{data};
  if (used != 0) {
    // At most 255 records of the longest record this container takes.
    u64 limit = 4 + static_cast<u64>(kMaxRecords) * (4 + static_cast<u64>(m_maxRecordLength));
    // Bounds the size before it is allocated: with a longest record of 100 bytes the limit is 4 +
    // 255 * 104 = 26524.
    if (used < 4 || used > limit || used > kMaxBufferSize) {
      TRACE_ERROR();
      return false;
    }
    data = new (std::nothrow) u8[used];
    if (!data) {
      TRACE_ERROR();
      return false;
    }
    u8 stored[2];
    crc = 0;
    if (!ReadFileCrc(file, data, used, &crc) || !ReadFileCrc(file, stored, 2, &crc)) {
      TRACE_ERROR();
      return false;
    }
    if (crc != 0) {
      TRACE_ERROR();
      return false;
    }
  }

  if (markCount == 0 && markLength != 0) {
    TRACE_ERROR();
    return false;
  }
  u32 markPos = 4;
  if (!data) {
    if (markCount != 0 || markLength != 0) {
      TRACE_ERROR();
      return false;
    }
    markPos = 0;
  } else {
    u32 count = LoadU32(data);
    // The records must end exactly at the stored size, so no stray bytes follow the last one.
    if (count > kMaxRecords || WalkPacked(data, count, used) != used) {
      TRACE_ERROR();
      return false;
    }
    if (count < markCount) {
      TRACE_ERROR();
      return false;
    }
    if (markCount != 0) {
      // Walking one record fewer than the mark count gives the start of the marked record.
      markPos = WalkPacked(data, markCount - 1, used);
      // Text only grows after the mark, so the marked record can't be shorter than the length
      // noted for it.
      if (LoadU32(data + markPos) < markLength) {
        TRACE_ERROR();
        return false;
      }
    }
  }

  // Nothing below can fail, so the old content is given up only here.
  delete[] m_buffer;
  m_buffer = data;
  data = nullptr;
  m_capacity = used;
  m_used = used;
  m_markCount = markCount;
  m_markLength = markLength;
  m_markPos = markPos;
  m_lastPos = markPos;
  return true;
}

// Takes over the mark and the record limit too. The capacity becomes just the used size, so the
// next append that adds bytes reallocates.
bool PekBinaryTextScript::Copy(const PekBinaryTextScript* other) {
  if (!other || other == this) {
    TRACE_ERROR();
    return false;
  }
  // The copy replaces the whole content, whatever this container held before.
  u8* buffer = nullptr;
  if (other->m_used != 0) {
    buffer = new (std::nothrow) u8[other->m_used];
    if (!buffer) {
      TRACE_ERROR();
      return false;
    }
    std::memcpy(buffer, other->m_buffer, other->m_used);
  }
  delete[] m_buffer;
  m_buffer = buffer;
  m_capacity = other->m_used;
  m_used = other->m_used;
  m_markCount = other->m_markCount;
  m_markLength = other->m_markLength;
  m_markPos = other->m_markPos;
  m_lastPos = other->m_lastPos;
  m_maxRecordLength = other->m_maxRecordLength;
  return true;
}
