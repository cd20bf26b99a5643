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
#pragma GCC target("avx2")
#define KLANES 8
namespace {
#include "LibDx/BlendSimdBody.inc"
}  // namespace

const BlendRowTable* GetAvx2BlendRows() {
  static const BlendRowTable table = BuildRowTable();
  return &table;
}
#else
const BlendRowTable* GetAvx2BlendRows() { return nullptr; }
#endif
