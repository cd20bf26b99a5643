/*
 * Checks ScenarioVariable, an array of u32 values of which some are bound to names, and the block
 * it saves and loads. Values travel by name: Save writes the named ones, and Load finds each
 * entry's name in the receiving object, whatever index it has there. The refusal tests also check
 * that a rejected block leaves the values untouched.
 */
#include <gtest/gtest.h>

#include "LibApp/BoundedFile.h"
#include "LibGame/ScenarioVariable.h"
#include "Platform/File.h"
#include "support/ScenarioWriter.h"

namespace {

class ScenarioVariableTest : public testing::Test {
 protected:
  void SetUp() override { m_dir = fixture::MakeTempFolder("svar"); }
  void TearDown() override { fixture::RemoveFolder(m_dir); }
  // Goes through a real file because Load takes a BoundedFile. False can also mean that the file
  // did not open.
  bool LoadFrom(ScenarioVariable& v, const fixture::Bytes& b, u32* size = nullptr) {
    fixture::WriteBytes(m_dir + "in.bin", b);
    BoundedFile f;
    return f.Open((m_dir + "in.bin").c_str(), plat::OpenMode::Read) && v.Load(f, size);
  }
  std::string m_dir;
};

TEST_F(ScenarioVariableTest, CreateAndNames) {
  ScenarioVariable v;
  EXPECT_FALSE(v.Create(0));
  EXPECT_FALSE(v.Create(0x10000001));
  ASSERT_TRUE(v.Create(20));
  for (u32 i = 0; i < 20; ++i) EXPECT_EQ(*v.At(i), 0u);
  EXPECT_EQ(v.At(20), nullptr);
  EXPECT_EQ(v.IndexOf("rv"), -1);
  ASSERT_TRUE(v.SetName("rv", 3));
  EXPECT_FALSE(v.SetName("rv", 4));  // bound already
  EXPECT_FALSE(v.SetName("x", 20));  // index equal to count
  EXPECT_EQ(v.IndexOf("rv"), 3);
  *v.Find("rv") = 77;
  EXPECT_EQ(*v.At(3), 77u);
  // Names and values are copied separately: w needs both before Find("rv") gives 77. CopyValues
  // refuses the object itself and one with another count, such as 5 against 20.
  ScenarioVariable w;
  ASSERT_TRUE(w.Create(20));
  ASSERT_TRUE(w.CopyNames(v));
  ASSERT_TRUE(w.CopyValues(v));
  EXPECT_EQ(*w.Find("rv"), 77u);
  EXPECT_FALSE(w.CopyValues(w));
  ScenarioVariable small;
  ASSERT_TRUE(small.Create(5));
  EXPECT_FALSE(small.CopyValues(v));
}

TEST_F(ScenarioVariableTest, SaveWritesTheBlockAndLoadRestores) {
  ScenarioVariable v;
  ASSERT_TRUE(v.Create(10));
  ASSERT_TRUE(v.SetName("zeta", 1));
  ASSERT_TRUE(v.SetName("alpha", 7));
  *v.At(1) = 0xFFFFFFFFu;
  *v.At(7) = 5;
  u32 size = 0;
  {
    // The inner scope closes the file before it is read back.
    plat::File f;
    ASSERT_TRUE(f.Open((m_dir + "out.bin").c_str(), plat::OpenMode::CreateAlways));
    ASSERT_TRUE(v.Save(f, &size));
  }
  // Entries are ordered by name: alpha comes first although zeta was bound earlier and has the
  // lower index. The eight unnamed variables are not written.
  const fixture::Bytes expected = fixture::BuildSvarBlock({{"alpha", 5}, {"zeta", 0xFFFFFFFFu}});
  EXPECT_EQ(fixture::ReadBytes(m_dir + "out.bin"), expected);
  EXPECT_EQ(size, expected.size());

  ScenarioVariable w;
  ASSERT_TRUE(w.Create(10));
  // Other indices than in v, so a load by position would put the values in the wrong places.
  ASSERT_TRUE(w.SetName("alpha", 2));
  ASSERT_TRUE(w.SetName("zeta", 3));
  ASSERT_TRUE(w.SetName("kept", 4));
  *w.At(4) = 99;
  u32 read = 0;
  ASSERT_TRUE(LoadFrom(w, expected, &read));
  EXPECT_EQ(read, expected.size());
  EXPECT_EQ(*w.At(2), 5u);
  EXPECT_EQ(*w.At(3), 0xFFFFFFFFu);
  EXPECT_EQ(*w.At(4), 99u);  // not in the block: unchanged
}

TEST_F(ScenarioVariableTest, LoadRefusals) {
  const fixture::Bytes good = fixture::BuildSvarBlock({{"a", 1}, {"b", 2}});
  fixture::Bytes badCrc = good;
  badCrc.back() ^= 0x01;
  fixture::Bytes longName = fixture::BuildSvarBlock({{std::string(1025, 'a'), 1}});
  fixture::Bytes hugeCount = good;
  // The count is little-endian in bytes 4 to 7. Setting the top byte turns 2 into 0x10000002, far
  // more entries than the block holds.
  hugeCount[7] = 0x10;  // 0x10000002 entries
  {
    ScenarioVariable v;
    ASSERT_TRUE(v.Create(4));
    ASSERT_TRUE(v.SetName("a", 0));
    // "a" comes first and is known, yet it must stay 0, so nothing may be stored until the whole
    // block has passed.
    EXPECT_FALSE(LoadFrom(v, good));  // "b" is unknown
    EXPECT_EQ(*v.At(0), 0u);          // nothing of a refused block is stored
  }
  for (const auto* b : {&badCrc, &longName, &hugeCount}) {
    ScenarioVariable v;
    ASSERT_TRUE(v.Create(4));
    ASSERT_TRUE(v.SetName("a", 0));
    ASSERT_TRUE(v.SetName("b", 1));
    EXPECT_FALSE(LoadFrom(v, *b));
  }
  ScenarioVariable v;
  ASSERT_TRUE(v.Create(4));
  ASSERT_TRUE(v.SetName("a", 0));
  ASSERT_TRUE(v.SetName("b", 1));
  *v.At(1) = 40;
  EXPECT_FALSE(LoadFrom(v, badCrc));
  EXPECT_EQ(*v.At(0), 0u);  // a block that fails its CRC changes nothing
  EXPECT_EQ(*v.At(1), 40u);
}

}  // namespace
