/*
 * Builds scenario images with known contents, writes them to a temporary folder and checks what
 * ScenarioFile and ScenarioCursor accept, refuse and report. The images come from Sample; a test
 * that patches raw bytes afterwards calls Reseal when something other than the digest should
 * decide the result. The fixture's Load reads an image twice, from the file and from memory, so
 * the tests that go through it cover both ways. The cursor tests open paths directly and watch the
 * cache, the position and the jump table.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "LibGame/Md5Hasher.h"
#include "LibGame/ScenarioCursor.h"
#include "LibGame/ScenarioFile.h"
#include "LibGame/ScenarioKeys.h"
#include "support/ScenarioWriter.h"
#include "support/TraceCapture.h"

namespace {

using fixture::Bytes;

// Opcodes run from 1 and a command takes 12 bytes, so three commands make 36 bytes of code, and
// the jumps to 12 and 24 land on the second and third. The content id depends on number alone, so
// two images with different commands can share one.
fixture::ScenarioImage Sample(u32 number, u32 commands = 3) {
  fixture::ScenarioImage img;
  img.fileNumber = number;
  img.name = "scenario\\sample.txt";
  for (u32 i = 0; i < commands; ++i) img.AddCommand(static_cast<u16>(i + 1), 0, i);
  img.AddJump(number, 7, 12);
  img.AddJump(number, 8, 24);
  img.AddData({1, 2, 3, 4});
  for (int i = 0; i < 16; ++i) img.contentId[i] = static_cast<u8>(number + i);
  return img;
}

// Rewrites the file digest after a change of the bytes before it.
void Reseal(Bytes& b) {
  u8 d[16];
  // The digest covers everything except its own 16 bytes at the end. b must hold at least 16
  // bytes, or the size wraps.
  Md5Hasher::Digest(b.data(), b.size() - 16, d);
  std::memcpy(b.data() + b.size() - 16, d, 16);
}

class ScenarioFileTest : public testing::Test {
 protected:
  void SetUp() override { m_dir = fixture::MakeTempFolder("scenario"); }
  void TearDown() override { fixture::RemoveFolder(m_dir); }
  // Adds no separator, so m_dir has to end in one. A second Put under the same name must replace
  // the file; the reopen test depends on that.
  std::string Put(const char* name, const Bytes& b) {
    const std::string p = m_dir + name;
    fixture::WriteBytes(p, b);
    return p;
  }
  // Loads from the file and, into a fresh object, from its bytes in memory:
  // both ways must agree.
  bool Load(ScenarioFile& f, const std::string& p, u32 n, const char* key = scenario_keys::kRunKey) {
    const bool fromFile = f.Load(p.c_str(), (p + ".sdb").c_str(), n, key);
    const Bytes bytes = fixture::ReadBytes(p);
    // Declared after bytes, so it is destroyed first and may keep pointers into them.
    ScenarioFile m;
    const bool fromMemory = m.LoadFromMemory(bytes.data(), bytes.size(), p.c_str(), n, key);
    // EXPECT, not ASSERT: a fatal assertion only compiles in a function that returns void.
    EXPECT_EQ(fromMemory, fromFile) << p;
    if (fromFile && fromMemory) {
      EXPECT_EQ(m.GetName(), f.GetName());
      EXPECT_EQ(m.GetPath(), f.GetPath());
      EXPECT_EQ(m.GetJumpCount(), f.GetJumpCount());
      EXPECT_EQ(m.GetCodeSize(), f.GetCodeSize());
      EXPECT_EQ(m.GetDataSize(), f.GetDataSize());
      EXPECT_EQ(std::memcmp(m.GetCode(), f.GetCode(), f.GetCodeSize()), 0);
    }
    return fromFile;
  }
  std::string m_dir;
};

}  // namespace

TEST_F(ScenarioFileTest, LoadsAndPointsIntoTheImage) {
  const std::string p = Put("0003.cd", Sample(3).Build());
  ScenarioFile f;
  ASSERT_TRUE(Load(f, p, 3));
  EXPECT_EQ(f.GetName(), "scenario\\sample.txt");
  EXPECT_EQ(f.GetJumpCount(), 2u);
  EXPECT_EQ(f.GetCodeSize(), 36u);
  EXPECT_EQ(f.GetDataSize(), 4u);
  EXPECT_EQ(f.GetData()[3], 4);
  JumpTableEntry e;
  ASSERT_TRUE(f.GetJumpEntry(1, &e));
  EXPECT_EQ(e.labelId, 8u);
  EXPECT_EQ(e.offset, 24u);
  // memcpy asks for no alignment. Byte 12 starts the second command, whose opcode is 2.
  u16 op;
  std::memcpy(&op, f.GetCode() + 12, 2);
  EXPECT_EQ(op, 2);
}

TEST_F(ScenarioFileTest, RefusesAnotherNumberOrRunKey) {
  const std::string p = Put("0003.cd", Sample(3).Build());
  ScenarioFile f;
  {
    fixture::TraceCapture t;
    // The key is the right one here, but the image was built for number 3: the check ties the key
    // to the number.
    EXPECT_FALSE(Load(f, p, 4));
    EXPECT_TRUE(t.Contains(u8"実行キーが異なります。 : FileID=4"));
  }
  EXPECT_FALSE(Load(f, p, 3, "another key"));
  const std::string q = Put("other.cd", Sample(3).Build("another key"));
  EXPECT_FALSE(Load(f, q, 3));
  EXPECT_TRUE(Load(f, q, 3, "another key"));
}

TEST_F(ScenarioFileTest, AnyChangedByteFailsTheDigest) {
  const Bytes good = Sample(5).Build();
  // size - 17 is the last byte the digest covers, size - 1 the last byte of the digest itself.
  for (size_t at : {size_t{0}, size_t{16}, size_t{100}, size_t{300}, good.size() - 17, good.size() - 1}) {
    Bytes b = good;
    b[at] ^= 0x01;
    const std::string p = Put("0005.cd", b);
    ScenarioFile f;
    fixture::TraceCapture t;
    EXPECT_FALSE(Load(f, p, 5)) << at;
    // For byte 0 only the refusal is required, not this message.
    if (at >= 16) {
      EXPECT_TRUE(t.Contains(u8"MD5 が一致しませんでした。データが破壊されています。")) << at;
    }
  }
  ScenarioFile f;
  // 15 bytes cannot hold even the digest.
  EXPECT_FALSE(Load(f, Put("short.cd", Bytes(good.begin(), good.begin() + 15)), 5));
}

TEST_F(ScenarioFileTest, RefusesCountsThatDoNotFitTheFile) {
  // Each case is sealed with a correct digest, so only the counts are wrong.
  const struct {
    // The image really has 2 jumps, 36 code bytes and 4 data bytes. Code size 0 holds no command,
    // 13 is no multiple of 12, and 48 needs 12 bytes where 4 are left. The last two aim at 32-bit
    // overflow: 0x15555556 x 12 is 2^32 + 8, which would wrap to a harmless-looking 8, and
    // 0xFFFFFFF0 wraps as soon as 16 or more is added.
    u32 jumps, code;
  } cases[] = {{2, 0}, {2, 13}, {2, 48}, {3, 36}, {0x15555556u, 36}, {2, 0xFFFFFFF0u}};
  for (const auto& c : cases) {
    Bytes b = Sample(2).Build();
    std::memcpy(b.data() + 292, &c.jumps, 4);
    std::memcpy(b.data() + 296, &c.code, 4);
    Reseal(b);
    ScenarioFile f;
    EXPECT_FALSE(Load(f, Put("0002.cd", b), 2)) << c.jumps << " " << c.code;
  }
  // Data area of zero bytes is fine: code ends right at the digest.
  fixture::ScenarioImage img = Sample(2);
  img.data.clear();
  ScenarioFile f;
  EXPECT_TRUE(Load(f, Put("0002.cd", img.Build()), 2));
  EXPECT_EQ(f.GetDataSize(), 0u);
}

TEST_F(ScenarioFileTest, NameWithoutTerminatorEndsAt259Bytes) {
  fixture::ScenarioImage img = Sample(1);
  img.name = std::string(300, 'n');
  Bytes b = img.Build();
  // The name field is bytes 32 to 291, and this is its last one. It is stored XORed with the name
  // key, so it reads back as 'n'; the digest covers it, hence the Reseal.
  b[32 + 259] = 'n' ^ scenario_keys::kScenarioNameKey;  // no zero anywhere in the 260 bytes
  Reseal(b);
  ScenarioFile f;
  ASSERT_TRUE(Load(f, Put("0001.cd", b), 1));
  EXPECT_EQ(f.GetName(), std::string(259, 'n'));
  // Room for 259 characters and the terminator.
  char name[260];
  ASSERT_TRUE(ScenarioFile::ReadName((m_dir + "0001.cd").c_str(), name));
  EXPECT_EQ(std::string(name), std::string(259, 'n'));
  char fromMemory[260];
  ASSERT_TRUE(ScenarioFile::ReadNameFromMemory(b.data(), b.size(), fromMemory));
  EXPECT_EQ(std::string(fromMemory), std::string(259, 'n'));
  EXPECT_FALSE(ScenarioFile::ReadNameFromMemory(b.data(), 32 + 259, fromMemory));  // the name cut short
}

TEST_F(ScenarioFileTest, CacheEvictsTheFileOpenedLongestAgo) {
  for (u32 n = 1; n <= 4; ++n) Put(("f" + std::to_string(n)).c_str(), Sample(n).Build());
  auto path = [&](u32 n) { return m_dir + "f" + std::to_string(n); };
  auto open = [&](ScenarioCursor& c, u32 n) { return c.Open(path(n).c_str(), "x.sdb", n, scenario_keys::kRunKey); };
  {
    ScenarioCursor c;
    for (u32 n = 1; n <= 4; ++n) ASSERT_TRUE(open(c, n));
    // Three files fit, so opening the fourth drops file 1.
    EXPECT_EQ(c.GetCachedCount(), 3u);
    EXPECT_FALSE(c.IsCached(path(1).c_str(), 1));
    EXPECT_TRUE(c.IsCached(path(2).c_str(), 2));
  }
  {
    ScenarioCursor c;
    // Opening 1 again makes it the newest, which leaves 2 as the oldest when 4 needs room. The &&
    // keeps the opens in this order.
    ASSERT_TRUE(open(c, 1) && open(c, 2) && open(c, 3) && open(c, 1) && open(c, 4));
    EXPECT_TRUE(c.IsCached(path(1).c_str(), 1));
    EXPECT_FALSE(c.IsCached(path(2).c_str(), 2));
    EXPECT_TRUE(c.IsCached(path(3).c_str(), 3));
  }
}

TEST_F(ScenarioFileTest, ReopenReadsAgainOnlyWhenTheContentIdChanged) {
  const std::string p = Put("0007.cd", Sample(7, 3).Build());
  ScenarioCursor c;
  ASSERT_TRUE(c.Open(p.c_str(), "d", 7, scenario_keys::kRunKey));
  EXPECT_EQ(c.GetCurrentFile()->GetCodeSize(), 36u);
  // Same content id, other commands: the cached image stays in use.
  Put("0007.cd", Sample(7, 5).Build());
  ASSERT_TRUE(c.Open(p.c_str(), "d", 7, scenario_keys::kRunKey));
  EXPECT_EQ(c.GetCurrentFile()->GetCodeSize(), 36u);
  fixture::ScenarioImage changed = Sample(7, 5);
  changed.contentId[0] ^= 0xFF;
  Put("0007.cd", changed.Build());
  ASSERT_TRUE(c.Open(p.c_str(), "d", 7, scenario_keys::kRunKey));
  // Five commands of 12 bytes: the file was read again. The new image took the old one's place, so
  // the count stays 1.
  EXPECT_EQ(c.GetCurrentFile()->GetCodeSize(), 60u);
  EXPECT_EQ(c.GetCachedCount(), 1u);
}

TEST_F(ScenarioFileTest, CursorNextWrapsAndSeekChecksItsOffset) {
  const std::string p = Put("0004.cd", Sample(4, 3).Build());
  ScenarioCursor c;
  EXPECT_FALSE(c.Next());  // no file
  EXPECT_FALSE(c.Seek(0));
  EXPECT_EQ(c.GetPreviousOpcode(), -1);
  ASSERT_TRUE(c.Open(p.c_str(), "d", 4, scenario_keys::kRunKey));
  EXPECT_EQ(c.GetPreviousOpcode(), 0);
  // False means a plain step here, not a failure; Next returns true when it wraps. Only without a
  // file does false mean that nothing moved.
  EXPECT_FALSE(c.Next());
  EXPECT_EQ(c.GetPreviousOpcode(), 1);
  EXPECT_EQ(c.GetCurrentOffset(), 12u);
  EXPECT_FALSE(c.Next());
  EXPECT_TRUE(c.Next());  // past the last command: back to the first
  EXPECT_EQ(c.GetCurrentOffset(), 0u);
  EXPECT_EQ(c.GetPreviousOpcode(), 0);

  // Seek uses its result the other way round: true means the offset was accepted, even if it
  // wrapped to 0.
  EXPECT_TRUE(c.Seek(24));
  EXPECT_EQ(c.GetCurrentOpcode(), 3);
  EXPECT_TRUE(c.Seek(36));  // beyond the last command
  EXPECT_EQ(c.GetCurrentOffset(), 0u);
  EXPECT_FALSE(c.Seek(-12));
  EXPECT_FALSE(c.Seek(13));  // between two commands
  EXPECT_EQ(c.GetSourceLine(), 0u);

  // Filled with nines so that the 0 in t[3] shows it was written.
  u32 t[5] = {9, 9, 9, 9, 9};
  ASSERT_TRUE(c.GetJumpTarget(1, t));
  EXPECT_EQ(t[0], 4u);
  EXPECT_EQ(t[1], 8u);
  EXPECT_EQ(t[2], 24u);
  EXPECT_EQ(t[3], 0u);
  {
    fixture::TraceCapture tc;
    EXPECT_FALSE(c.GetJumpTarget(2, t));
    EXPECT_TRUE(tc.Contains(u8"ラベルＩＤが無効です。id=2"));
  }
  EXPECT_FALSE(c.GetJumpTarget(-1, t));
  // The argument is an index into the jump table, not a label id: entry 0 has label 7 and offset
  // 12.
  ASSERT_TRUE(c.JumpToLabel(0));
  EXPECT_EQ(c.GetCurrentOffset(), 12u);

  // A failed open leaves no current file.
  EXPECT_FALSE(c.Open(p.c_str(), "d", 5, scenario_keys::kRunKey));
  EXPECT_FALSE(c.Next());
  EXPECT_EQ(c.GetScenarioName(), "");
}
