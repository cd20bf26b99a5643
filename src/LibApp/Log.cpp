#include "LibApp/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "LibApp/Crc16.h"
#include "LibApp/LibAppContext.h"
#include "LibApp/LogFormat.h"
#include "Platform/Clock.h"
#include "Platform/File.h"
#include "Platform/Text.h"

namespace {

// One lock for every log operation: the sound stream threads trace too.
LibAppContext::LogFile& LogState() { return LibApp().log; }

void PutU16(std::vector<u8>& out, u16 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}

void PutU32(std::vector<u8>& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

void PutTime(std::vector<u8>& out) {
  plat::LocalTime t = plat::GetLocalTime();
  for (u16 v : {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds}) PutU16(out, v);
}

void PutCounted(std::vector<u8>& out, const char* text, size_t length) {
  u32 n = static_cast<u32>(length > kLogMaxText ? kLogMaxText : length);
  PutU32(out, n);
  for (u32 i = 0; i < n; ++i) out.push_back(static_cast<u8>(text[i]) ^ kLogScrambleByte);
}

void PutCrc(std::vector<u8>& out, u16 crc) {
  out.push_back(static_cast<u8>(crc >> 8));
  out.push_back(static_cast<u8>(crc));
}

std::vector<u8> Header() {
  std::vector<u8> out(kLogFileMagic, kLogFileMagic + 4);
  PutU32(out, 0);
  PutTime(out);
  PutCrc(out, Crc16(out.data(), out.size(), nullptr));
  return out;
}

// Record head up to and including the line: magic, kind, time, counted path, line.
std::vector<u8> RecordHead(u32 kind, const char* path, u32 line) {
  std::vector<u8> out(kLogRecordMagic, kLogRecordMagic + 4);
  PutU32(out, kind);
  PutTime(out);
  if (!path) path = "";
  PutCounted(out, path, std::strlen(path));
  PutU32(out, line);
  return out;
}

// Opens the log for appending; a file that is new (or was deleted meanwhile)
// gets its header first. False when there is no log, it cannot be opened or
// it has reached its size limit. Caller holds the lock.
bool OpenForRecord(plat::File& file) {
  if (!LogState().hasPath) return false;
  if (!file.Open(LogState().path.c_str(), plat::OpenMode::OpenAlways)) return false;
  int64_t size = file.Size();
  if (size < 0 || size >= static_cast<int64_t>(kLogMaxFileSize)) return false;
  if (size == 0) {
    std::vector<u8> header = Header();
    if (!file.Write(header.data(), header.size())) {
      file.Truncate(0);
      return false;
    }
  }
  return file.SeekEnd();
}

// A record that could not be finished is cut off again, so the file never
// holds a broken record.
void CutBack(plat::File& file, int64_t start) {
  if (start >= 0) file.Truncate(start);
}

void WriteRecordLocked(const char* path, u32 line, u32 level, const char* message, size_t length) {
  plat::File file;
  if (!OpenForRecord(file)) return;
  int64_t start = file.Tell();
  std::vector<u8> record = RecordHead(level << 16, path, line);
  PutCounted(record, message, length);
  PutCrc(record, Crc16(record.data(), record.size(), nullptr));
  if (!file.Write(record.data(), record.size())) CutBack(file, start);
}

// Formats the message (cut to kLogMaxText bytes) and writes its record.
__attribute__((format(printf, 4, 0))) void WriteFormattedRecord(const char* path, u32 line, u32 level,
                                                                const char* format, va_list args) {
  char message[kLogMaxText + 1];
  int n = std::vsnprintf(message, sizeof message, format, args);
  size_t length = n < 0 ? 0 : std::strlen(message);
  std::lock_guard<std::mutex> lock(LogState().lock);
  WriteRecordLocked(path, line, level, message, length);
}

}  // namespace

void LogInitLock() {
  std::lock_guard<std::mutex> lock(LogState().lock);
  LogState().hasPath = false;
  LogState().path.clear();
}

void LogClose() {
  std::lock_guard<std::mutex> lock(LogState().lock);
  LogState().hasPath = false;
  LogState().path.clear();
}

bool LogIsOpen() {
  std::lock_guard<std::mutex> lock(LogState().lock);
  return LogState().hasPath;
}

bool LogOpen(const char* path) {
  std::lock_guard<std::mutex> lock(LogState().lock);
  if (!path) {
    LogState().hasPath = false;
    return false;
  }
  LogState().path = path;
  LogState().hasPath = true;
  plat::DeleteFile(path);
  plat::File file;
  if (!file.Open(path, plat::OpenMode::CreateAlways)) return false;
  std::vector<u8> header = Header();
  if (!file.Write(header.data(), header.size())) {
    file.Truncate(0);
    return false;
  }
  return true;
}

void LogWriteRecord(const char* path, u32 line, u32 level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormattedRecord(path, line, level, format, args);
  va_end(args);
}

void LogDump(const SrcPos* pos, u32 kind, LogDumpCallback callback, void* arg) {
  std::lock_guard<std::mutex> lock(LogState().lock);
  if (!callback) return;
  plat::File file;
  if (!OpenForRecord(file)) return;
  int64_t start = file.Tell();
  u16 crc = 0;
  std::vector<u8> head = RecordHead(kind, pos ? pos->path : "", pos ? pos->line : 0);
  if (!WriteFileCrc(file, head.data(), head.size(), &crc)) return CutBack(file, start);
  int64_t lengthPos = file.Tell();
  const u8 zero[4] = {0, 0, 0, 0};
  if (lengthPos < 0 || !file.Write(zero, 4)) return CutBack(file, start);
  if (!callback(&file, arg)) return CutBack(file, start);
  int64_t end = file.Tell();
  if (end < lengthPos + 4 || end - lengthPos - 4 > 0xFFFFFFFFll) return CutBack(file, start);
  u32 d = static_cast<u32>(end - lengthPos - 4);
  u8 length[4] = {static_cast<u8>(d), static_cast<u8>(d >> 8), static_cast<u8>(d >> 16), static_cast<u8>(d >> 24)};
  if (!file.Seek(lengthPos) || !WriteFileCrc(file, length, 4, &crc)) return CutBack(file, start);
  // The data went to the file unseen; read it back for the CRC.
  u8 chunk[kLogReadBackChunk];
  for (u32 left = d; left > 0;) {
    u32 size = left < kLogReadBackChunk ? left : kLogReadBackChunk;
    if (!ReadFileCrc(file, chunk, size, &crc)) return CutBack(file, start);
    left -= size;
  }
  if (!WriteFileCrcTail(file, crc)) CutBack(file, start);
}

void LogAppendText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormattedRecord("", 0, 1, format, args);
  va_end(args);
}

bool EscapePercent(char* text, size_t capacity) {
  if (!text) return false;
  // Walk by characters so a trail byte is never taken for '%'; build the
  // result aside and copy it back only when it fits.
  std::string out;
  for (const char* p = text; *p;) {
    const char* next = plat::CharNext(p);
    if (*p == '%' && next == p + 1) out += '%';
    out.append(p, static_cast<size_t>(next - p));
    p = next;
  }
  if (out.size() + 1 > capacity) return false;
  std::memcpy(text, out.c_str(), out.size() + 1);
  return true;
}
