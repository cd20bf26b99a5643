#include "LibDx/CpuFeatures.h"

#include <cstdio>
#include <cstring>

#include "LibDx/BlendRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

u32 CpuFeatureWord = 0;

namespace {
char g_summary[160] = "";
}

bool ReadCpuId(CpuIdInfo* info) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return false;
  std::memcpy(info->vendor + 0, &b, 4);
  std::memcpy(info->vendor + 4, &d, 4);
  std::memcpy(info->vendor + 8, &c, 4);
  info->vendor[12] = 0;
  if (a >= 1) {
    __get_cpuid(1, &a, &b, &c, &d);
  } else {
    a = d = 0;
  }
  info->model = (a >> 4) & 15;
  info->family = (a >> 8) & 15;
  info->type = (a >> 12) & 3;
  info->features = d;
  return true;
#else
  (void)info;
  return false;
#endif
}

u32 CpuFeatures(u32* word) {
  CpuIdInfo info{};
  if (!ReadCpuId(&info)) return 0;
  u32 w = info.features;
  // MMX needs no confirming here: on x86-64 it is part of the base instruction set,
  // and elsewhere the identification instruction is missing.
  w &= ~((1u << 25) | (1u << 26) | (1u << 30) | (1u << 31));
  *word = w;
  auto mark = [&](u32 bit) { return (info.features >> bit) & 1 ? 'o' : 'x'; };
  std::snprintf(g_summary, sizeof g_summary,
                "cpu feature :\n%c - MMX\n%c - SSE\n%c - SSE2\n%c - 3D Now!\n%c - Enhanced 3D Now!\n", mark(23),
                mark(25), mark(26), mark(31), mark(30));
  return 1;
}

const char* GetCpuFeatureSummary() { return g_summary; }

// Vector row kernels: chosen once, from what the processor reports.
namespace {
u32 g_simdLevel = kSimdNone;
const BlendRowTable* g_rows = nullptr;
bool g_simdChosen = false;

void EnsureSimdChosen() {
  if (!g_simdChosen) SetBlendSimdLevel(GetSupportedBlendSimdLevel());
}
}  // namespace

u32 GetSupportedBlendSimdLevel() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return kSimdAvx2;
  return kSimdSse2;
#else
  return kSimdNone;
#endif
}

u32 SetBlendSimdLevel(u32 level) {
  u32 top = GetSupportedBlendSimdLevel();
  if (level > top) level = top;
  g_simdChosen = true;
  g_simdLevel = level;
  g_rows = level == kSimdAvx2 ? GetAvx2BlendRows() : level == kSimdSse2 ? GetSse2BlendRows() : nullptr;
  if (!g_rows) g_simdLevel = kSimdNone;
  return g_simdLevel;
}

u32 GetBlendSimdLevel() {
  EnsureSimdChosen();
  return g_simdLevel;
}

BlendRowFn GetBlendRow(bool fast, u32 mode, u32 bytesPerPixel, u32 kind) {
  EnsureSimdChosen();
  if (!g_rows || mode >= kBlendModeCount || bytesPerPixel < 2 || bytesPerPixel > 4 || kind >= kRowKindCount)
    return nullptr;
  return g_rows->fn[fast ? 1 : 0][mode][bytesPerPixel - 2][kind];
}
