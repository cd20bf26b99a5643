// The text a message window shows: a growable buffer of text records, one
// per line, with a mark between committed text and text appended since.
// Buffer layout (little-endian, the same in memory and in the "PBTS" block):
// u32 record count, then records {u32 byte length, bytes} back to back.
#pragma once
#include "LibApp/Types.h"

class BoundedFile;
namespace plat {
class File;
}

// One record handed to the container: length bytes of Shift-JIS text with
// control codes below 0x20.
struct PekTextRecord {
  u32 length;
  const char* bytes;
};

// The display widths of control code 3 for its operand values 0, 1 and 2.
void SetPekCode3Widths(u32 width0, u32 width1, u32 width2);
// Display length of a byte run; -1 when the last unit runs past the end.
i32 PekTextDisplayLength(const char* text, u32 length);
// The same for one packed {u32 length, bytes} record; 0 for none.
i32 PekRecordDisplayLength(const void* record);

class PekBinaryTextScript {
 public:
  static constexpr u32 kMaxRecords = 255;

  explicit PekBinaryTextScript(u32 maxRecordLength);
  ~PekBinaryTextScript();
  PekBinaryTextScript(const PekBinaryTextScript&) = delete;
  PekBinaryTextScript& operator=(const PekBinaryTextScript&) = delete;

  bool Release();
  bool Clear();
  bool Reserve(u32 size);
  // Restarts from the mark: the first record joins the last committed line,
  // every further record starts a new one.
  bool AppendRecords(u32 count, const PekTextRecord* records);
  bool NewRecord();
  bool SetMark();
  bool RestoreMark();
  bool Save(plat::File& file) const;
  // Reads through the engine's reader handle: a save file or its bytes in memory.
  bool Load(BoundedFile& file);
  bool Copy(const PekBinaryTextScript* other);

  u32 GetCount() const;  // records in the buffer
  u32 GetCapacity() const { return m_capacity; }
  u32 GetUsedSize() const { return m_used; }
  u32 GetMarkCount() const { return m_markCount; }
  u32 GetMarkLength() const { return m_markLength; }
  u32 GetMaxRecordLength() const { return m_maxRecordLength; }
  const u8* GetBuffer() const { return m_buffer; }
  // The packed record with the given index, or null.
  const u8* GetRecord(u32 index) const;
  // The last record (the one the next joining append extends), or null.
  const u8* GetLastRecord() const;

 private:
  bool Append(const PekTextRecord& record, bool newRecord);
  bool EnsureRoom(u32 more);
  // Offset just past count records walked from the start, or 0 when they do
  // not fit in limit bytes.
  u32 WalkRecords(u32 count, u32 limit) const;
  u32 ReadU32(u32 offset) const;
  void WriteU32(u32 offset, u32 value);

  u32 m_capacity = 0;
  u32 m_used = 0;
  u8* m_buffer = nullptr;
  u32 m_markCount = 0;
  u32 m_markLength = 0;
  u32 m_markPos = 0;
  u32 m_lastPos = 0;
  u32 m_maxRecordLength = 0;
};
