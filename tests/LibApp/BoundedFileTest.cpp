#include "LibApp/BoundedFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/File.h"
#include "support/TempDir.h"

namespace {

// 200 KB, so that reads cross the handle's 64 KB buffer.
std::vector<u8> Pattern() {
  std::vector<u8> bytes(200 * 1024);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(i * 7 + (i >> 9));
  return bytes;
}

// The same walk over a handle: windows, exact and partial reads, seeks at and
// past the bounds. Every result goes into the log.
std::vector<i64> Walk(BoundedFile& f) {
  std::vector<i64> log;
  std::vector<u8> buffer(150 * 1024);
  auto sum = [&](size_t n) {
    u64 s = 0;
    for (size_t i = 0; i < n; ++i) s = s * 31 + buffer[i];
    return static_cast<i64>(s);
  };
  log.push_back(f.Size());
  log.push_back(f.Read(buffer.data(), 10));
  log.push_back(sum(10));
  log.push_back(f.Seek(70000));
  log.push_back(f.Read(buffer.data(), 140 * 1024));  // large read, straight through
  log.push_back(sum(140 * 1024));
  log.push_back(f.SetWindow(1000, 3000));
  log.push_back(f.Tell());  // moved into the window
  log.push_back(f.Seek(999));
  log.push_back(f.Seek(3000));
  log.push_back(f.Read(buffer.data(), 1));
  log.push_back(f.Seek(2990));
  log.push_back(f.Read(buffer.data(), 11));  // one byte too many: nothing read
  log.push_back(f.Tell());
  log.push_back(f.ReadSome(buffer.data(), 100));
  log.push_back(sum(10));
  log.push_back(f.SetWindow(0, f.Size() + 1));
  return log;
}

TEST(BoundedFile, BytesInMemoryReadLikeTheFileHoldingThem) {
  const std::vector<u8> bytes = Pattern();
  testsupport::TempDir dir;
  const std::string path = dir / "data.bin";
  ASSERT_TRUE(plat::ReplaceFileAtomic(path.c_str(), bytes.data(), bytes.size()));
  BoundedFile file, memory;
  ASSERT_TRUE(file.Open(path.c_str(), plat::OpenMode::Read));
  ASSERT_TRUE(memory.OpenMemory(bytes.data(), bytes.size()));
  const std::vector<i64> expected = Walk(file);
  EXPECT_EQ(Walk(memory), expected);
  EXPECT_EQ(expected[0], static_cast<i64>(bytes.size()));
  EXPECT_EQ(expected[12], 0);  // the over-long read failed on both
}

TEST(BoundedFile, MemoryRefusesWritesAndClosesClean) {
  const u8 bytes[4] = {1, 2, 3, 4};
  BoundedFile memory;
  EXPECT_FALSE(memory.OpenMemory(nullptr, 4));
  EXPECT_FALSE(memory.IsOpen());
  ASSERT_TRUE(memory.OpenMemory(bytes, sizeof bytes));
  EXPECT_FALSE(memory.Write(bytes, 1));
  u8 out[4] = {};
  EXPECT_TRUE(memory.Read(out, 4));
  EXPECT_EQ(out[3], 4);
  EXPECT_EQ(memory.ReadSome(out, 4), 0);
  memory.Close();
  EXPECT_FALSE(memory.IsOpen());
  EXPECT_EQ(memory.ReadSome(out, 4), -1);
  EXPECT_TRUE(memory.OpenMemory(nullptr, 0));  // an empty file
  EXPECT_EQ(memory.Size(), 0);
  EXPECT_FALSE(memory.Read(out, 1));
}

}  // namespace
