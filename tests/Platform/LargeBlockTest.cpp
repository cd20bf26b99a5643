// Large blocks: zeroed, on a cache line, usable to their last byte, and given
// back by the size they were taken with, from a few bytes to past a huge page.
#include "Platform/LargeBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(LargeBlock, BlocksOfEverySizeAreZeroedAlignedAndWholeToTheirEnd) {
  const size_t frame = 800u * 600u * 4u;
  for (size_t bytes : {size_t{1}, size_t{4096}, size_t{1} << 20, (size_t{2} << 20) - (size_t{2} << 20) / 8 - 1, frame,
                       size_t{2} << 20, (size_t{2} << 20) + 1, (size_t{5} << 20) + 12345}) {
    SCOPED_TRACE(bytes);
    auto* p = static_cast<uint8_t*>(plat::AllocateLargeBlock(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    size_t nonZero = 0;
    for (size_t i = 0; i < bytes; i += 509) nonZero += p[i] != 0;
    nonZero += p[bytes - 1] != 0;
    EXPECT_EQ(nonZero, 0u);
    p[0] = 1;
    p[bytes - 1] = 2;
    EXPECT_EQ(p[0], bytes == 1 ? 2 : 1);
    EXPECT_EQ(p[bytes - 1], 2);
    plat::FreeLargeBlock(p, bytes);
  }
  plat::FreeLargeBlock(nullptr, 100);
}

TEST(LargeBlock, VectorsTakeTheirElementsFromIt) {
  std::vector<uint32_t, plat::LargeBlockAllocator<uint32_t>> columns(600000, 7u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(columns.data()) % 64, 0u);
  columns.resize(900000);
  EXPECT_EQ(columns[599999], 7u);
  EXPECT_EQ(columns[899999], 0u);
}

}  // namespace
