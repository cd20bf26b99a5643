/*
 * Checks the cache of surfaces: what an entry costs, which entries leave when the budget is short,
 * and which inserts are refused. Entries are built by the fixture and handed to the cache by
 * Insert; Lock and Unlock then decide whether and how soon they can be evicted. The age of an
 * entry comes from the virtual clock, so the tests set and advance the time themselves.
 */
#include "LibGame/DataCache.h"

#include <gtest/gtest.h>

#include <string>

#include "LibDx/DDS.h"
#include "LibDx/SurfaceFixture.h"
#include "Platform/Clock.h"

namespace {

class DataCacheTest : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    plat::SetVirtualTime(5000);
  }
  // An entry holding a w x h surface (32-bit: size 4w x h + 120).
  SurfaceCacheEntry* Entry(i32 w, i32 h, bool alpha = false) {
    SurfaceCacheEntry* e = CreateSurfaceCacheEntry();
    EXPECT_TRUE(e->GetSurface()->CreateSurface(w, h, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    if (alpha) {
      EXPECT_TRUE(e->GetSurface()->CreateAlpha(0));
    }
    return e;
  }
};

TEST_F(DataCacheTest, EntrySizeAndInfo) {
  SurfaceCacheEntry* e = Entry(800, 600, true);
  // 800 * 600 * 4 = 1920000 bytes of pixels, 480000 of alpha and 120 fixed.
  EXPECT_EQ(e->GetDataSize(), 2400120u);
  const MosaicArea area{0, 10, 10, 2, 2};
  e->GetSurface()->GetMosaicAreas().AddArea(&area);
  // One mosaic area adds 28 bytes.
  EXPECT_EQ(e->GetDataSize(), 2400148u);
  char info[64];
  ASSERT_TRUE(e->GetInfoString(info, sizeof info));
  EXPECT_STREQ(info, "w=800, h=600, alpha=exist, mozaic=1");
  EXPECT_STREQ(e->GetTypeName(), "CDDS");
  DataCache cache;
  ASSERT_TRUE(cache.Init(10u << 20, 4));
  ASSERT_TRUE(cache.Insert("big", e));
  // The cache charges 560 bytes per entry on top of the entry's own size.
  EXPECT_EQ(cache.GetUsed(), 2400148u + 560u);
}

TEST_F(DataCacheTest, EvictsLeastRecentlyReleasedAndStopsAtLockedEntries) {
  // Entries of 4 x 4 pixels: 64 + 120 = 184 bytes, 744 with the node.
  DataCache cache;
  // The budget holds exactly three small entries, so a fourth has to push one out.
  ASSERT_TRUE(cache.Init(3 * 744, 2));
  SurfaceCacheEntry* a = Entry(4, 4);
  SurfaceCacheEntry* b = Entry(4, 4);
  SurfaceCacheEntry* c = Entry(4, 4);
  ASSERT_TRUE(cache.Insert("a", a));
  ASSERT_TRUE(cache.Insert("b", b));
  ASSERT_TRUE(cache.Insert("c", c));
  EXPECT_EQ(cache.GetUsed(), 3u * 744u);
  // Use a later: b becomes the least recently released... and then a, c.
  plat::AdvanceVirtualTime(10);
  // Locking and unlocking counts as a use: a is now released 10 ms after b and c, which makes b
  // the oldest.
  ASSERT_NE(a->Lock(), nullptr);
  ASSERT_TRUE(a->Unlock(a->GetSurface()));
  ASSERT_TRUE(cache.Insert("d", Entry(4, 4)));
  EXPECT_EQ(cache.Find("b"), nullptr);
  // Names are found regardless of case.
  EXPECT_EQ(cache.Find("A"), a);
  EXPECT_EQ(cache.Find("c"), c);  // released at the same moment as b, but inserted later
  EXPECT_EQ(cache.GetCount(), 3u);

  // A locked entry is never evicted; eviction stops at it.
  void* held = c->Lock();
  ASSERT_NE(held, nullptr);
  ASSERT_NE(a->Lock(), nullptr);
  SurfaceCacheEntry* huge = Entry(64, 64);
  // huge costs 64 * 64 * 4 + 120 + 560 = 17064 bytes against a budget of 2232.
  ASSERT_TRUE(cache.Insert("huge", huge));  // inserted even though it alone exceeds the budget
  EXPECT_EQ(cache.Find("c"), c);
  EXPECT_EQ(cache.Find("a"), a);
  EXPECT_EQ(cache.Find("d"), nullptr);  // the only unlocked one went
  EXPECT_GT(cache.GetUsed(), cache.GetBudget());
  ASSERT_TRUE(c->Unlock(held));
  ASSERT_TRUE(a->Unlock(a->GetSurface()));
  EXPECT_FALSE(a->Unlock(a->GetSurface()));  // not locked any more
  // With huge gone, a, c and e come to 3 * 744 = 2232, which just fits the budget.
  ASSERT_TRUE(cache.Insert("e", Entry(4, 4)));
  EXPECT_EQ(cache.Find("huge"), nullptr);
  EXPECT_EQ(cache.Find("e") != nullptr, true);
}

TEST_F(DataCacheTest, Refusals) {
  DataCache off;
  // A budget of 0 is a valid setting that turns the cache off: Init succeeds, but there is no pool
  // and inserts are refused.
  ASSERT_TRUE(off.Init(0, 100));
  EXPECT_EQ(off.GetPoolCount(), 0u);
  SurfaceCacheEntry* e = Entry(2, 2);
  EXPECT_FALSE(off.Insert("x", e));
  DataCache cache;
  ASSERT_TRUE(cache.Init(1 << 20, 100));
  EXPECT_EQ(cache.GetPoolCount(), 100u);
  // 529 characters is the longest name accepted.
  EXPECT_FALSE(cache.Insert(std::string(530, 'n').c_str(), e));
  ASSERT_TRUE(cache.Insert(std::string(529, 'n').c_str(), e));
  EXPECT_FALSE(cache.Insert("other", e));  // already owned
  SurfaceCacheEntry* twin = Entry(2, 2);
  EXPECT_FALSE(cache.Insert(std::string(529, 'N').c_str(), twin));  // the name is known in another case
  EXPECT_FALSE(cache.Insert(nullptr, twin));
  EXPECT_FALSE(cache.Insert("y", nullptr));
  EXPECT_EQ(cache.Find(nullptr), nullptr);
  // Each Insert of twin was refused, so it still belongs to the test.
  delete twin;
  EXPECT_FALSE(cache.Touch(nullptr));
}

TEST_F(DataCacheTest, CopyTo) {
  SurfaceCacheEntry* e = Entry(3, 2);
  DataCache cache;
  ASSERT_TRUE(cache.Init(1 << 20, 4));
  ASSERT_TRUE(e->GetSurface()->Cls(0x00123456, nullptr));
  const MosaicArea area{0, 1, 1, 1, 1};
  e->GetSurface()->GetMosaicAreas().AddArea(&area);
  ASSERT_TRUE(cache.Insert("e", e));
  CDDS target;
  // The target starts with another size and a colour key, to show that the copy replaces both.
  ASSERT_TRUE(target.CreateSurface(9, 9, 0, 0x55));
  ASSERT_TRUE(e->CopyTo(&target, true));
  EXPECT_EQ(target.GetWidth(), 3);
  EXPECT_FALSE(target.HasColorKey());
  EXPECT_EQ(PixelAt(target, 2, 1) & 0xFFFFFF, 0x123456u);
  ASSERT_NE(target.GetAlpha(), nullptr);
  // The source has no alpha plane, yet the target gets one that is opaque. The index is row 1,
  // column 2.
  EXPECT_EQ(target.GetAlpha()[target.GetAlphaPitch() + 2], 255);
  EXPECT_EQ(target.GetMosaicAreas().GetCount(), 1u);
  // The copy leaves no lock behind, which would block eviction.
  EXPECT_EQ(e->GetLockCount(), 0u);
  EXPECT_FALSE(e->CopyTo(nullptr, false));
}

TEST(DataCacheBudget, SixtyFourBitsAndCapped) {
  EXPECT_EQ(ComputeDataCacheBudget(100u << 20), 0u);
  EXPECT_EQ(ComputeDataCacheBudget(1128ull << 20), 500ull << 20);
  // 16 GiB is 2^34, whose low 32 bits are all 0, so a 32-bit size would look like no memory.
  EXPECT_EQ(ComputeDataCacheBudget(16ull << 30), kDataCacheBudgetCap);  // no 32-bit wrap
}

TEST(DataCacheTick, KeepsCountingAcrossTheTickWrap) {
  plat::SetVirtualTime(0xFFFFFFF0u);
  const u64 before = DataCacheTick();
  // The 32-bit clock goes from 0xFFFFFFF0 to 0x10 here, while the 64-bit tick still moves on by
  // 0x20.
  plat::AdvanceVirtualTime(0x20);
  EXPECT_EQ(DataCacheTick() - before, 0x20u);
}

}  // namespace
