/*
 * Reads a file or a block of memory through one interface, keeping the position inside a window.
 * ReadSome does the work: it trims the request to the window, then copies from memory or from a
 * buffer that Fill loads at the current position. Read adds the all-or-nothing rule, and the CRC
 * helpers build on Read. The position is tracked here, so the file is sought again before each
 * access to it.
 */
#include "LibApp/BoundedFile.h"

#include <algorithm>
#include <cstring>

#include "LibApp/Crc16.h"

BoundedFile::~BoundedFile() { Close(); }

bool BoundedFile::Open(const char* path, plat::OpenMode mode) {
  Close();
  if (!m_file.Open(path, mode)) return false;
  m_size = m_file.Size();
  if (m_size < 0) {
    m_file.Close();
    return false;
  }
  m_begin = 0;
  m_end = m_size;
  // Appending starts at the end; the other modes start at 0.
  m_pos = (mode == plat::OpenMode::Append) ? m_size : 0;
  m_bufferLength = 0;
  return true;
}

bool BoundedFile::OpenMemory(const void* data, size_t size) {
  Close();
  // Null data is accepted for an empty block, which is why m_memoryOpen and not the pointer tells
  // whether memory is open.
  if (!data && size != 0) return false;
  m_memory = static_cast<const u8*>(data);
  m_memoryOpen = true;
  m_size = m_end = static_cast<i64>(size);
  m_begin = m_pos = 0;
  m_bufferLength = 0;
  return true;
}

void BoundedFile::Close() {
  m_file.Close();
  m_memory = nullptr;
  m_memoryOpen = false;
  m_bufferLength = 0;
  m_pos = m_size = m_begin = m_end = 0;
}

bool BoundedFile::SetWindow(i64 begin, i64 end) {
  if (!IsOpen() || begin < 0 || end < begin || end > m_size) return false;
  m_begin = begin;
  m_end = end;
  m_pos = std::clamp(m_pos, m_begin, m_end);
  return true;
}

bool BoundedFile::Fill() {
  if (!m_buffer) m_buffer = std::make_unique<u8[]>(kBufferSize);
  // Emptied before the seek, so a failure cannot leave old bytes that seem to belong to the new
  // position. At the end of the file the result is true with a length of 0.
  m_bufferLength = 0;
  m_bufferStart = m_pos;
  if (!m_file.Seek(m_pos)) return false;
  const long got = m_file.ReadSome(m_buffer.get(), kBufferSize);
  if (got < 0) return false;
  m_bufferLength = static_cast<size_t>(got);
  return true;
}

long BoundedFile::ReadSome(void* buffer, size_t size) {
  if (!IsOpen()) return -1;
  const i64 left = m_end - m_pos;
  if (left <= 0 || size == 0) return 0;
  // With the window ending at 100 and the position at 96, a request for 10 bytes becomes 4.
  size = static_cast<size_t>(std::min<i64>(static_cast<i64>(size), left));
  auto* out = static_cast<u8*>(buffer);
  if (m_memoryOpen) {
    std::memcpy(out, m_memory + m_pos, size);
    m_pos += static_cast<i64>(size);
    return static_cast<long>(size);
  }
  size_t done = 0;
  while (done < size) {
    if (m_pos < m_bufferStart || m_pos >= m_bufferStart + static_cast<i64>(m_bufferLength)) {
      if (size - done >= kBufferSize) {
        // Large reads go straight to the caller's memory.
        if (!m_file.Seek(m_pos)) return done ? static_cast<long>(done) : -1;
        const long got = m_file.ReadSome(out + done, size - done);
        if (got < 0) return done ? static_cast<long>(done) : -1;
        done += static_cast<size_t>(got);
        m_pos += got;
        break;
      }
      if (!Fill()) return done ? static_cast<long>(done) : -1;
      if (m_bufferLength == 0) break;
    }
    const size_t offset = static_cast<size_t>(m_pos - m_bufferStart);
    const size_t n = std::min(size - done, m_bufferLength - offset);
    std::memcpy(out + done, m_buffer.get() + offset, n);
    done += n;
    m_pos += static_cast<i64>(n);
  }
  return static_cast<long>(done);
}

bool BoundedFile::Read(void* buffer, size_t size) {
  if (!IsOpen()) return false;
  if (static_cast<i64>(size) > m_end - m_pos) return false;
  // A short read puts the position back, so the caller can try something else from the same place.
  const i64 start = m_pos;
  if (ReadSome(buffer, size) != static_cast<long>(size)) {
    m_pos = start;
    return false;
  }
  return true;
}

bool BoundedFile::Write(const void* buffer, size_t size) {
  if (!IsOpen() || m_memoryOpen) return false;
  // A window smaller than the file is a hard limit for writing. Without one, writing past the end
  // enlarges the file and moves m_end along.
  const bool windowed = m_begin != 0 || m_end != m_size;
  if (windowed && static_cast<i64>(size) > m_end - m_pos) return false;
  // The buffer may hold the bytes about to be overwritten.
  m_bufferLength = 0;
  if (!m_file.Seek(m_pos) || !m_file.Write(buffer, size)) return false;
  m_pos += static_cast<i64>(size);
  if (m_pos > m_size) {
    if (!windowed) m_end = m_pos;
    m_size = m_pos;
  }
  return true;
}

bool BoundedFile::Seek(i64 position) {
  if (!IsOpen() || position < m_begin || position > m_end) return false;
  m_pos = position;
  return true;
}

bool ReadFileCrc(BoundedFile& file, void* buffer, size_t size, u16* crc) {
  if (!file.Read(buffer, size)) return false;
  if (crc) Crc16(buffer, size, crc);
  return true;
}

// Running a CRC over data and then over its own stored value leaves 0, so no separate comparison
// is needed. Without crc the sum starts at 0 and covers just these two bytes.
bool ReadFileCrcTail(BoundedFile& file, u16* crc) {
  u16 local = crc ? *crc : 0;
  u8 bytes[2];
  if (!ReadFileCrc(file, bytes, 2, &local)) return false;
  if (crc) *crc = local;
  return local == 0;
}

// A wrong tag has still been consumed: the position is four bytes further and the CRC includes
// them.
bool ReadFileTag(BoundedFile& file, const char tag[4], u16* crc) {
  char got[4];
  if (!ReadFileCrc(file, got, 4, crc)) return false;
  return got[0] == tag[0] && got[1] == tag[1] && got[2] == tag[2] && got[3] == tag[3];
}
