// AVX2 row kernels. Everything below the target pragma may use AVX2, so it is
// reached only through GetAvx2BlendRows, which the selection calls only when
// the processor reports AVX2; nothing here runs during static initialisation.
#include "LibApp/Types.h"
#include "LibDx/BlendParams.h"
#include "LibDx/BlendRows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(__x86_64__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif
#define KLANES 8
namespace {
#include "LibDx/BlendSimdBody.inc"
}  // namespace

const BlendRowTable* GetAvx2BlendRows() {
  static const BlendRowTable table = BuildRowTable();
  return &table;
}
#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
const BlendRowTable* GetAvx2BlendRows() { return nullptr; }
#endif
