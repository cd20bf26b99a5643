// SSE2 row kernels (every x86-64 processor has SSE2).
#include "LibApp/Types.h"
#include "LibDx/BlendParams.h"
#include "LibDx/BlendRows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(__x86_64__)
#define KLANES 4
namespace {
#include "LibDx/BlendSimdBody.inc"
}  // namespace

const BlendRowTable* GetSse2BlendRows() {
  static const BlendRowTable table = BuildRowTable();
  return &table;
}
#else
const BlendRowTable* GetSse2BlendRows() { return nullptr; }
#endif
