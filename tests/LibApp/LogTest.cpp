/*
 * Tests the binary log: opening writes a header, and traces, dumps and appended texts each add one
 * record behind it. The tests write through the log calls and then parse the file with a separate
 * reader, or compare its size where a call must add nothing. The open log and its lock are shared
 * by the whole process, so the fixture sets up the lock, opens a new file for each test and closes
 * it afterwards. A second group damages valid logs to show that the reader notices, and the last
 * tests cover the doubling of percent signs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LibApp/Crc16.h"
#include "LibApp/Log.h"
#include "LibApp/LogFormat.h"
#include "LibApp/Trace.h"
#include "Platform/File.h"
#include "support/LogReader.h"
#include "support/TempDir.h"

using testsupport::LogContents;
using testsupport::LogRecord;

namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir / "Kelmar.log";
    // The lock is set up before the log is used; the tests below that do without the fixture keep
    // this order too.
    LogInitLock();
    ASSERT_TRUE(LogOpen(path.c_str()));
  }
  void TearDown() override { LogClose(); }

  // Parses the file while the log is still open, so a record has to be readable by the time the
  // logging call returns. A parse error is reported here, and the caller goes on with whatever was
  // read.
  LogContents Read() {
    LogContents log;
    std::string error;
    EXPECT_TRUE(testsupport::ReadLogFile(path, log, &error)) << error;
    return log;
  }
  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> bytes;
    plat::ReadWholeFile(path.c_str(), bytes);
    return bytes;
  }

  // path is filled in SetUp, and TearDown closes the log before dir is destroyed.
  testsupport::TempDir dir;
  std::string path;
};

// Argument handed through LogDump to WriteDump: how many bytes to write and what to answer
// afterwards.
struct DumpData {
  size_t size;
  bool succeed;
};

bool WriteDump(plat::File* file, void* arg) {
  auto* d = static_cast<DumpData*>(arg);
  std::vector<uint8_t> bytes(d->size);
  // The pattern can be recomputed from the index alone: byte 0 is 3, byte 36 is 255, and byte 37
  // is 262 cut to 6. The read-back test repeats the formula, so both must change together.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  if (!bytes.empty() && !WriteFileCrc(*file, bytes.data(), bytes.size(), nullptr)) return false;
  // A refusal comes after the bytes have been written, so the log has an unfinished record to take
  // back.
  return d->succeed;
}

TEST_F(LogTest, FreshLogHoldsOnlyItsHeader) {
  std::vector<uint8_t> bytes = Bytes();
  ASSERT_EQ(bytes.size(), kLogHeaderSize);
  LogContents log = Read();
  EXPECT_TRUE(log.records.empty());
  EXPECT_GE(log.created.year, 2000);
  EXPECT_GE(log.created.month, 1);
  EXPECT_LE(log.created.month, 12);
  EXPECT_LE(log.created.dayOfWeek, 6);
}

TEST_F(LogTest, TraceRecordsKeepPathLineLevelAndText) {
  SrcPos a{"src\\Game\\WinMain.cpp", 42};
  Trace(&a, 0, "error.");
  SrcPos b{"x.cpp", 7};
  Trace(&b, 1, "rate %d%% of %s", 50, "全部");
  LogContents log = Read();
  ASSERT_EQ(log.records.size(), 2u);
  EXPECT_EQ(log.records[0].kind, 0u);
  EXPECT_EQ(log.records[0].path, "src\\Game\\WinMain.cpp");
  EXPECT_EQ(log.records[0].line, 42u);
  EXPECT_EQ(log.records[0].message, "error.");
  // The level sits above the low 16 bits of the kind: level 0 gives 0, level 1 gives 0x10000.
  EXPECT_EQ(log.records[1].kind, 0x10000u);
  // The percent sign is stored as formatted, not doubled and not lost.
  EXPECT_EQ(log.records[1].message, "rate 50% of 全部");
  // The texts are scrambled on disk: the plain message is not in the file.
  std::vector<uint8_t> bytes = Bytes();
  // The file may contain zero bytes; building the string from a range keeps them, so the search
  // covers the whole file.
  std::string raw(bytes.begin(), bytes.end());
  EXPECT_EQ(raw.find("error."), std::string::npos);
}

// Found by fuzzing: file text with a lead byte before "%s" reached the
// record's formatting as a conversion and crashed the trace.
TEST_F(LogTest, TraceTextWithLeadBytePercentIsStoredAsItIs) {
  const std::string text = std::string("name \x81%s%n \x9f%") + "s end";
  SrcPos pos{"file.cpp", 3};
  // The text is an argument of %s, so this first formatting copies it unchanged. A later
  // formatting step must not take the %s or %n inside it for conversions.
  Trace(&pos, 0, "%s", text.c_str());
  LogContents log = Read();
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].message, text);
}

TEST_F(LogTest, LongTextsAreCutTo1024Bytes) {
  std::string longPath(1500, 'p');
  // Percent signs show where the limit counts: 1024 of them must survive, whereas cutting a text
  // with doubled signs to 1024 bytes would leave 512.
  std::string longMessage(1500, '%');
  SrcPos pos{longPath.c_str(), 1};
  Trace(&pos, 0, "%s", longMessage.c_str());
  LogContents log = Read();
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].path, std::string(1024, 'p'));
  EXPECT_EQ(log.records[0].message, std::string(1024, '%'));
}

TEST_F(LogTest, DumpRecordCarriesCallbackDataAcrossReadBackChunks) {
  SrcPos pos{"dump.cpp", 9};
  // 5000 bytes are read back in chunks of 2048, 2048 and 904; 2048 is exactly one chunk.
  for (size_t size : {size_t{0}, size_t{2048}, size_t{5000}}) {
    DumpData d{size, true};
    LogDump(&pos, kLogDumpStartup, WriteDump, &d);
  }
  LogContents log = Read();
  ASSERT_EQ(log.records.size(), 3u);
  const size_t sizes[] = {0, 2048, 5000};
  for (size_t i = 0; i < 3; ++i) {
    const LogRecord& r = log.records[i];
    EXPECT_TRUE(r.isDump);
    EXPECT_EQ(r.kind, kLogDumpStartup);
    EXPECT_EQ(r.path, "dump.cpp");
    EXPECT_EQ(r.line, 9u);
    ASSERT_EQ(r.data.size(), sizes[i]);
    for (size_t j = 0; j < r.data.size(); ++j) ASSERT_EQ(r.data[j], static_cast<uint8_t>(j * 7 + 3));
  }
}

TEST_F(LogTest, FailedDumpLeavesNoRecordBehind) {
  SrcPos pos{"a.cpp", 1};
  Trace(&pos, 1, "before");
  // The yardstick for the rollback: 300 bytes are written before the callback refuses, and the
  // file must be back at this length. The trace that follows shows that the next record can still
  // be found.
  size_t before = Bytes().size();
  DumpData d{300, false};
  LogDump(&pos, kLogDumpExit, WriteDump, &d);
  EXPECT_EQ(Bytes().size(), before);
  Trace(&pos, 1, "after");
  LogContents log = Read();
  ASSERT_EQ(log.records.size(), 2u);
  EXPECT_EQ(log.records[1].message, "after");
}

TEST_F(LogTest, AppendedTextIsALevelOneRecord) {
  // This call has no source position. Its record is kept at level 1, and the line feed stays part
  // of the message.
  LogAppendText("warning %u\n", 3u);
  LogContents log = Read();
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].kind, 0x10000u);
  EXPECT_EQ(log.records[0].message, "warning 3\n");
}

TEST_F(LogTest, LogDeletedWhileRunningIsRecreatedWithHeader) {
  SrcPos pos{"a.cpp", 1};
  Trace(&pos, 1, "one");
  // The record "one" goes with the file. The reader needs a header, so a successful Read shows
  // that the next trace made a complete new log.
  std::filesystem::remove(path);
  Trace(&pos, 1, "two");
  LogContents log = Read();
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].message, "two");
}

TEST_F(LogTest, NoRecordIsStartedOnceTheFileReachedTenMegabytes) {
  SrcPos pos{"a.cpp", 1};
  Trace(&pos, 1, "fits");
  // Grow the file to one byte below the limit: one more record still goes in.
  std::filesystem::resize_file(path, kLogMaxFileSize - 1);
  Trace(&pos, 1, "last");
  auto grown = std::filesystem::file_size(path);
  EXPECT_GT(grown, kLogMaxFileSize - 1);
  Trace(&pos, 1, "refused");
  DumpData d{10, true};
  LogDump(&pos, kLogDumpExit, WriteDump, &d);
  LogAppendText("refused too");
  EXPECT_EQ(std::filesystem::file_size(path), grown);
}

TEST_F(LogTest, ThreadsTracingTogetherLeaveOnlyWholeRecords) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // The thread number doubles as the line number, so the check can tell which thread wrote a
      // record without parsing its text.
      SrcPos pos{"thread.cpp", static_cast<u32>(t)};
      for (int i = 0; i < 150; ++i) Trace(&pos, 1, "thread %d line %d", t, i);
    });
  }
  for (auto& th : threads) th.join();
  LogContents log = Read();
  ASSERT_EQ(log.records.size(), 600u);
  // Records of different threads may interleave, but those of one thread must keep their order:
  // count holds the next number expected from each. 4 threads with 150 traces give the 600
  // records.
  int count[4] = {};
  for (const LogRecord& r : log.records) {
    ASSERT_LT(r.line, 4u);
    EXPECT_EQ(r.message, "thread " + std::to_string(r.line) + " line " + std::to_string(count[r.line]));
    ++count[r.line];
  }
}

TEST(LogWithoutPath, WritesNothing) {
  testsupport::TempDir dir;
  // The lock is ready but no log is open, so the calls must return without creating a file.
  LogInitLock();
  std::string path = dir / "Kelmar.log";
  SrcPos pos{"a.cpp", 1};
  Trace(&pos, 0, "error.");
  DumpData d{10, true};
  LogDump(&pos, kLogDumpStartup, WriteDump, &d);
  LogAppendText("text");
  EXPECT_FALSE(LogIsOpen());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(LogOpen, ReplacesAnOldLog) {
  testsupport::TempDir dir;
  std::string path = dir / "Kelmar.log";
  testsupport::WriteText(path, std::string(5000, 'x'));
  LogInitLock();
  ASSERT_TRUE(LogOpen(path.c_str()));
  EXPECT_EQ(std::filesystem::file_size(path), kLogHeaderSize);
  LogClose();
}

// The reader itself must refuse damaged logs, or the checks above prove nothing.
class LogReaderRejects : public LogTest {
 protected:
  // Holds a trace, a dump and another trace, so damage is tried in both kinds of record. The
  // length test depends on the last record being a trace with the path "r.cpp".
  std::vector<uint8_t> Sample() {
    SrcPos pos{"r.cpp", 5};
    Trace(&pos, 0, "first");
    DumpData d{100, true};
    LogDump(&pos, kLogDumpExit, WriteDump, &d);
    Trace(&pos, 1, "last");
    return Bytes();
  }
  bool Parses(const std::vector<uint8_t>& bytes, std::string* error) {
    LogContents log;
    return testsupport::ParseLog(bytes, log, error);
  }
};

TEST_F(LogReaderRejects, EveryFlippedByte) {
  std::vector<uint8_t> bytes = Sample();
  // The undamaged bytes must be accepted first; a reader that refuses everything would pass the
  // loop below.
  ASSERT_TRUE(Parses(bytes, nullptr));
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::vector<uint8_t> bad = bytes;
    bad[i] ^= 0x01;
    EXPECT_FALSE(Parses(bad, nullptr)) << "flipped byte " << i;
  }
}

TEST_F(LogReaderRejects, ALengthPastTheEnd) {
  std::vector<uint8_t> bytes = Sample();
  // The last record's message length: after magic, kind, time, path count, "r.cpp", line.
  LogContents log;
  ASSERT_TRUE(testsupport::ParseLog(bytes, log, nullptr));
  // The sum is 37 bytes from the record's start. The 5 is the length of "r.cpp" and must follow
  // any change of the path in Sample.
  size_t at = log.records.back().offset + 4 + 4 + 16 + 4 + 5 + 4;
  std::vector<uint8_t> bad = bytes;
  bad[at] = 200;  // 200 bytes claimed, far fewer remain
  std::string error;
  EXPECT_FALSE(Parses(bad, &error));
  EXPECT_NE(error.find("past the end"), std::string::npos) << error;
}

TEST_F(LogReaderRejects, ARecordCutShort) {
  std::vector<uint8_t> bytes = Sample();
  // The last record is longer than 37 bytes, so these cuts all fall inside it and leave the
  // earlier records whole.
  for (size_t cut : {size_t{1}, size_t{2}, size_t{7}}) {
    std::vector<uint8_t> bad(bytes.begin(), bytes.end() - static_cast<long>(cut));
    std::string error;
    EXPECT_FALSE(Parses(bad, &error)) << cut;
  }
}

TEST(EscapePercent, DoublesOnlyRealPercentSigns) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"%", "%%"},
      {"a%b%%c", "a%%b%%%%c"},
      {"表%", "表%%"},
  };
  for (const Case& c : cases) {
    // EscapePercent works in place, so the text is copied into a buffer with room to grow.
    char buf[64];
    std::strcpy(buf, c.in);
    EXPECT_TRUE(EscapePercent(buf, sizeof buf));
    EXPECT_STREQ(buf, c.out) << c.in;
  }
  // A lead byte followed by '%' is one (invalid) character: its '%' is not doubled.
  char lead[] = {static_cast<char>(0x81), '%', 0};
  char buf[8];
  std::memcpy(buf, lead, sizeof lead);
  EXPECT_TRUE(EscapePercent(buf, sizeof buf));
  EXPECT_EQ(std::string(buf), std::string(lead));
}

TEST(EscapePercent, RefusesToGrowPastItsBuffer) {
  // Four characters, two extra percent signs and the terminator make 7. A refusal must leave the
  // text as it was, not half doubled.
  char buf[6] = "a%b%";  // needs 7 bytes doubled
  EXPECT_FALSE(EscapePercent(buf, sizeof buf));
  EXPECT_STREQ(buf, "a%b%");
  char fits[7] = "a%b%";
  EXPECT_TRUE(EscapePercent(fits, sizeof fits));
  EXPECT_STREQ(fits, "a%%b%%");
}

}  // namespace
