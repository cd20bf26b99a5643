// Reads "Kelmar.log" from its layout: the header, then trace and dump
// records, checking every CRC and every length against the bytes there are.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct LogTime {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

struct LogRecord {
  uint32_t kind = 0;
  LogTime time{};
  std::string path;
  uint32_t line = 0;
  bool isDump = false;
  std::string message;        // trace records
  std::vector<uint8_t> data;  // dump records
  size_t offset = 0;          // where the record starts in the file
};

struct LogContents {
  LogTime created{};
  std::vector<LogRecord> records;
};

// False with a reason in *error when anything does not match the layout.
bool ParseLog(const std::vector<uint8_t>& bytes, LogContents& out, std::string* error);
bool ReadLogFile(const std::string& path, LogContents& out, std::string* error);

// The first trace record whose message equals text, or null.
const LogRecord* FindMessage(const LogContents& log, const std::string& text);

}  // namespace testsupport
