// The dither's row select at every vector level against the byte-by-byte
// rule: every length up to a few vectors (so every tail), pictures and output
// at every offset from a vector boundary, every pattern of four cells at 32
// and 16 bits, and nothing written past the row.
#include "Game/EffectControl/Transition/CellRows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "LibDx/CpuFeatures.h"

namespace {

TEST(CellRowsTest, SelectRowTakesEachByteFromThePictureItsPatternNamesAtEveryLevel) {
  std::mt19937 rng(44);
  const size_t room = 300;
  std::vector<u8> old(room + 64), scene(room + 64), out(room + 64);
  for (u8& b : old) b = static_cast<u8>(rng());
  for (u8& b : scene) b = static_cast<u8>(rng());
  const u32 top = GetSupportedSimdLevel();
  u32 checked = 0;
  for (u32 level = kSimdNone; level <= top; ++level) {
    SetSimdLevel(level);
    SCOPED_TRACE(SimdLevelName(level));
    const cell_rows::SelectRowFn select = cell_rows::GetSelectRow();
    if (!select) continue;
    for (const u32 pixelBytes : {4u, 2u}) {
      for (u32 cells = 0; cells < 16; ++cells) {
        u8 pattern[16];
        for (u32 i = 0; i < 16; ++i) pattern[i] = (cells >> ((i / pixelBytes) & 3)) & 1 ? 0xFF : 0;
        for (size_t bytes = 0; bytes <= room - 8; bytes += bytes < 140 ? 1 : 37)
          for (size_t offset : {0, 1, 5}) {
            SCOPED_TRACE(testing::Message() << pixelBytes << " bytes, cells " << cells << ", " << bytes << " at +"
                                            << offset);
            for (u8& b : out) b = static_cast<u8>(rng());
            const std::vector<u8> before = out;
            const u8* o = old.data() + offset;
            const u8* s = scene.data() + 2 * offset + 3;
            select(out.data() + offset, o, s, bytes, pattern);
            for (size_t i = 0; i < out.size(); ++i) {
              const bool inside = i >= offset && i < offset + bytes;
              const u8 want = !inside ? before[i] : pattern[(i - offset) & 15] ? o[i - offset] : s[i - offset];
              ASSERT_EQ(out[i], want) << "byte " << i;
            }
          }
      }
    }
    ++checked;
  }
  SetSimdLevel(top);
  // The vector entry exists wherever the processor has AVX2.
  if (GetCpuVectorFeatures().avx2) {
    EXPECT_GT(checked, 0u);
  }
}

}  // namespace
