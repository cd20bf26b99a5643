/*
 * Builds small archives, writes them to a temporary folder and checks that one entry can be looked
 * up by name and read. A lookup leaves the handle at the entry's data and limited to its size; a
 * failed one closes the handle and returns a code for the reason. The same lookup runs from a path
 * through VarcOpenEntry and on an already open file through VarcSelectEntry. The name order is
 * tested last.
 */
#include "LibGame/VarcArchive.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/Bytes.h"
#include "support/TempDir.h"
#include "support/VarcWriter.h"

using fixture::BuildVarc;
using fixture::VarcEntry;

namespace {

std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

class VarcArchiveTest : public ::testing::Test {
 protected:
  std::string Write(const fixture::VarcLayout& layout, const char* name = "data.arc") {
    const std::string path = (dir / name);
    fixture::WriteBytes(path, layout.bytes);
    return path;
  }
  int Open(const std::string& path, const char* name) {
    return VarcOpenEntry(&handle, path.c_str(), name, &count, &index, &size, &attribute, &time);
  }
  testsupport::TempDir dir;
  BoundedFile handle;
  u32 count = 0, index = 0, size = 0, attribute = 0;
  VarcTime time{};
};

TEST_F(VarcArchiveTest, FindsEveryEntryInAnyCaseAndReadsExactlyItsData) {
  std::vector<VarcEntry> entries;
  const char* names[] = {"Bg001.4ag", "bust_a.4ag", "Face01.4ag", "MessageDialog.4ag", "zz.def"};
  // The payload names its own entry: eight characters of prefix, then the stored name, which
  // substr(8) picks out below for comparison with the query.
  for (const char* n : names) entries.push_back({n, Bytes(std::string("data of ") + n), 7, {}});
  const std::string path = Write(BuildVarc(entries));
  const char* queries[] = {"BG001.4AG", "bust_A.4ag", "face01.4ag", "messagedialog.4AG", "ZZ.DEF"};
  for (const char* q : queries) {
    SCOPED_TRACE(q);
    ASSERT_EQ(Open(path, q), kVarcOk);
    EXPECT_EQ(count, 5u);
    std::vector<u8> got(size);
    ASSERT_TRUE(handle.Read(got.data(), size));
    const std::string text(got.begin(), got.end());
    EXPECT_EQ(VarcCompareNames(text.substr(8).c_str(), q), 0);
    // The handle ends at the entry: nothing of the next record is readable.
    u8 extra;
    EXPECT_FALSE(handle.Read(&extra, 1));
    EXPECT_EQ(handle.ReadSome(&extra, 1), 0);
    EXPECT_FALSE(handle.Seek(handle.Tell() + 1));
    EXPECT_EQ(attribute, 7u);
  }
}

TEST_F(VarcArchiveTest, OneEntryArchiveAndOutputs) {
  VarcEntry e{"Only.bin", Bytes("xyz"), 0x21, {2001, 2, 3, 4, 5, 6, 7, 8}};
  const std::string path = Write(BuildVarc({e}));
  ASSERT_EQ(Open(path, "ONLY.BIN"), kVarcOk);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(attribute, 0x21u);
  EXPECT_EQ(time.year, 2001);
  EXPECT_EQ(time.milliseconds, 8);
  EXPECT_EQ(VarcOpenEntry(&handle, path.c_str(), "only.bin", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // The handle is still open from the call above, so the failing lookup has to close it.
  EXPECT_EQ(Open(path, "other.bin"), kVarcNotFound);
  EXPECT_FALSE(handle.IsOpen());
}

TEST_F(VarcArchiveTest, FindsEntriesOfAnArchiveSortedByAnotherCollation) {
  // Hyphen and underscore sort differently in other collations; the lookup
  // still finds every entry.
  std::vector<VarcEntry> entries = {
      {"a_b", Bytes("1"), 0, {}}, {"a-c", Bytes("2"), 0, {}}, {"ab", Bytes("3"), 0, {}}, {"a0", Bytes("4"), 0, {}}};
  // By VarcCompareNames these names run a_b, a0, ab, a-c, so the order listed here breaks it, and
  // a search that relied on that order alone could miss an entry.
  const std::string path = Write(BuildVarc(entries, true));
  for (const char* q : {"A_B", "a-C", "AB", "a0"}) {
    SCOPED_TRACE(q);
    EXPECT_EQ(Open(path, q), kVarcOk);
  }
  EXPECT_EQ(Open(path, "a-b-"), kVarcNotFound);
}

TEST_F(VarcArchiveTest, ErrorCodes) {
  const std::vector<VarcEntry> entries = {{"alpha", Bytes("AAAA"), 0, {}}, {"beta", Bytes("BB"), 0, {}}};
  const fixture::VarcLayout good = BuildVarc(entries);
  struct Case {
    const char* what;
    std::function<void(std::vector<u8>&)> damage;
    const char* name;
    int code;
  };
  // Damage goes into the second record because beta is the entry looked up.
  const u32 rec1 = good.recordOffsets[1];
  // With two entries the header is 16 bytes and a CRC: magic, the count at 4, record offsets at 8
  // and 12, low byte first. So count bytes 1, 0, 1, 0 read as 65537, one above the limit, and an
  // offset of 3 points into the header. Name length bytes 5 and 1 give 5 + 256 = 261. Dropping the
  // last byte cuts into the entry's data, which the lookup reports before anything is read from
  // it.
  const Case cases[] = {
      {"bad magic", [](std::vector<u8>& b) { b[0] = 'W'; }, "beta", kVarcBadFormat},
      {"count 0", [](std::vector<u8>& b) { b[4] = 0; }, "beta", kVarcBadFormat},
      {"count above 65536", [](std::vector<u8>& b) { b[4] = 1; b[6] = 1; }, "beta", kVarcBadFormat},
      {"offset inside header", [](std::vector<u8>& b) { b[8] = 3; b[9] = 0; }, "beta", kVarcBadFormat},
      {"header byte flipped", [](std::vector<u8>& b) { b[13] ^= 0x40; }, "beta", kVarcBadCrc},
      {"header CRC flipped", [](std::vector<u8>& b) { b[16] ^= 1; }, "beta", kVarcBadCrc},
      {"record magic", [rec1](std::vector<u8>& b) { b[rec1] = 'X'; }, "beta", kVarcBadFormat},
      {"record time flipped", [rec1](std::vector<u8>& b) { b[rec1 + 10] ^= 1; }, "beta", kVarcBadCrc},
      {"record name flipped", [rec1](std::vector<u8>& b) { b[rec1 + 33] ^= 1; }, "beta", kVarcBadCrc},
      {"name of 261 bytes", [rec1](std::vector<u8>& b) { b[rec1 + 24] = 5; b[rec1 + 25] = 1; }, "beta",
       kVarcNameTooLong},
      {"truncated header", [](std::vector<u8>& b) { b.resize(10); }, "beta", kVarcShortRead},
      {"truncated record", [rec1](std::vector<u8>& b) { b.resize(rec1 + 20); }, "beta", kVarcShortRead},
      {"data beyond file", [](std::vector<u8>& b) { b.pop_back(); }, "beta", kVarcShortRead},
      // The header CRC is repaired, so the offset itself is what fails.
      {"record offset beyond file",
       [](std::vector<u8>& b) {
         // Low byte first, this is 0x7FFFFFFF, far past the end of the file.
         b[12] = 0xFF, b[13] = 0xFF, b[14] = 0xFF, b[15] = 0x7F;
         const u16 crc = fixture::CrcOf(b.data(), 16);
         // The CRC is stored high byte first, unlike the offsets.
         b[16] = static_cast<u8>(crc >> 8), b[17] = static_cast<u8>(crc);
       },
       "beta", kVarcSeekFailed},
      {"missing", [](std::vector<u8>&) {}, "gamma", kVarcNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages its own copy, so no change carries over to the next.
    fixture::VarcLayout damaged = good;
    c.damage(damaged.bytes);
    const std::string path = Write(damaged);
    EXPECT_EQ(Open(path, c.name), c.code);
    EXPECT_FALSE(handle.IsOpen());
    // The same bytes in memory fail the same way.
    BoundedFile memory;
    ASSERT_TRUE(memory.OpenMemory(damaged.bytes.data(), damaged.bytes.size()));
    EXPECT_EQ(VarcSelectEntry(&memory, c.name, nullptr, nullptr, nullptr, nullptr, nullptr), c.code);
    EXPECT_FALSE(memory.IsOpen());
  }
  BoundedFile memory;
  ASSERT_TRUE(memory.OpenMemory(good.bytes.data(), good.bytes.size()));
  ASSERT_EQ(VarcSelectEntry(&memory, "BETA", &count, &index, &size, nullptr, nullptr), kVarcOk);
  EXPECT_EQ(index, 1u);
  // Three zeroed bytes leave a terminator after the two that are read, so data works as a C
  // string.
  char data[3] = {};
  EXPECT_EQ(memory.ReadSome(data, 3), 2);  // confined to the entry
  EXPECT_EQ(std::string(data), "BB");
  const std::string path = Write(good);
  EXPECT_EQ(VarcOpenEntry(nullptr, path.c_str(), "beta", nullptr, nullptr, nullptr, nullptr, nullptr), kVarcBadArgument);
  EXPECT_EQ(VarcOpenEntry(&handle, path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), kVarcBadArgument);
  EXPECT_EQ(Open((dir / "none.arc"), "beta"), kVarcOpenFailed);
}

// Only the sign of a result counts. Hyphens are left out at first, so ab against a-c is decided by
// b before c; they matter when the rest is equal, which keeps a-b and ab apart.
TEST_F(VarcArchiveTest, NameOrder) {
  EXPECT_EQ(VarcCompareNames("ABC", "abc"), 0);
  EXPECT_LT(VarcCompareNames("a", "b"), 0);
  EXPECT_LT(VarcCompareNames("a1", "aa"), 0);   // digits before letters
  EXPECT_LT(VarcCompareNames("a_", "a1"), 0);   // symbols before digits
  EXPECT_LT(VarcCompareNames("ab", "a-c"), 0);  // hyphen weighed last
  EXPECT_NE(VarcCompareNames("a-b", "ab"), 0);
  EXPECT_LT(VarcCompareNames("ab", "abc"), 0);
}

}  // namespace
