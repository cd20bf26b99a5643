/*
 * Tests AVX2 before SSE2, so the widest table the SIMD level allows wins.
 */
#include "LibDx/TransformRows.h"

#include "LibDx/CpuFeatures.h"

const TransformRowTable* GetTransformRows() {
  const u32 level = GetSimdLevel();
  if (level >= kSimdAvx2) return GetAvx2TransformRows();
  if (level >= kSimdSse2) return GetSse2TransformRows();
  return nullptr;
}
