// The file handle the engine's readers work on: a file, or bytes in memory
// read like one, with an optional window [begin, end) that reads and seeks
// never leave, so a reader handed an archive entry cannot run into the next
// entry or past the file. Positions stay absolute file positions; reads go
// through a small buffer so that the many short reads of the container
// formats cost no system call each.
#pragma once
#include <memory>

#include "LibApp/Types.h"
#include "Platform/File.h"

class BoundedFile {
 public:
  BoundedFile() = default;
  ~BoundedFile();
  BoundedFile(const BoundedFile&) = delete;
  BoundedFile& operator=(const BoundedFile&) = delete;

  bool Open(const char* path, plat::OpenMode mode);
  // Reads the size bytes at data (which must outlive the handle) as a file;
  // writes fail.
  bool OpenMemory(const void* data, size_t size);
  void Close();
  bool IsOpen() const { return m_file.IsOpen() || m_memoryOpen; }

  // Confines reads and seeks to [begin, end) of the file; the position is
  // moved into the window when it lies outside.
  bool SetWindow(i64 begin, i64 end);
  i64 WindowBegin() const { return m_begin; }
  i64 WindowEnd() const { return m_end; }

  // Exact-length read: fails (reading nothing) when fewer bytes remain.
  bool Read(void* buffer, size_t size);
  // Up to size bytes within the window; the count, or -1 on error.
  long ReadSome(void* buffer, size_t size);
  // Writes at the position; a window, when set, bounds writes too.
  bool Write(const void* buffer, size_t size);

  bool Seek(i64 position);  // absolute, within [begin, end]
  i64 Tell() const { return IsOpen() ? m_pos : -1; }
  i64 Size() const { return IsOpen() ? m_size : -1; }

 private:
  bool Fill();

  static constexpr size_t kBufferSize = 64 * 1024;
  plat::File m_file;
  const u8* m_memory = nullptr;
  bool m_memoryOpen = false;
  std::unique_ptr<u8[]> m_buffer;
  i64 m_bufferStart = 0;  // file position of m_buffer[0]
  size_t m_bufferLength = 0;
  i64 m_pos = 0;
  i64 m_size = 0;
  i64 m_begin = 0;
  i64 m_end = 0;
};

// Exactly size bytes, run through the CRC (when given), or failure.
bool ReadFileCrc(BoundedFile& file, void* buffer, size_t size, u16* crc);
// The two CRC bytes that end a record: true when the record's CRC checks out.
bool ReadFileCrcTail(BoundedFile& file, u16* crc);
// Four tag bytes through the CRC: true when they are tag.
bool ReadFileTag(BoundedFile& file, const char tag[4], u16* crc);
