/*
 * Asks the processor what it can run and turns the answer into one level number that selects the
 * row kernels. Two probes stand apart: CpuFeatures fills a feature word and a printable summary
 * when it is called, while the vector probe runs once, inside the first call of Setup, and its
 * result then stays fixed. The current level is an atomic that starts unset and takes the
 * supported level on first read. GetBlendRow reads it on every valid lookup, so SetSimdLevel
 * changes what the next lookup returns.
 */
#include "LibDx/CpuFeatures.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "LibDx/BlendRows.h"
#include "Platform/Backend.h"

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
  // The vendor text comes back in the order EBX, EDX, ECX, four characters each.
  std::memcpy(info->vendor + 0, &b, 4);
  std::memcpy(info->vendor + 4, &d, 4);
  std::memcpy(info->vendor + 8, &c, 4);
  info->vendor[12] = 0;
  if (a >= 1) {
    __get_cpuid(1, &a, &b, &c, &d);
  } else {
    // Without leaf 1, a and d still hold leaf 0's answer, which would pass for a signature and
    // feature bits.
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
  // The marks come from the raw feature bits, so the summary can show SSE as present while *word
  // has that bit cleared.
  auto mark = [&](u32 bit) { return (info.features >> bit) & 1 ? 'o' : 'x'; };
  std::snprintf(g_summary, sizeof g_summary,
                "cpu feature :\n%c - MMX\n%c - SSE\n%c - SSE2\n%c - 3D Now!\n%c - Enhanced 3D Now!\n", mark(23),
                mark(25), mark(26), mark(31), mark(30));
  return 1;
}

const char* GetCpuFeatureSummary() { return g_summary; }

namespace {

CpuVectorFeatures ProbeVectorFeatures() {
  CpuVectorFeatures f{};
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return f;
  const unsigned maxLeaf = a;
  if (maxLeaf < 1) return f;
  __get_cpuid(1, &a, &b, &c, &d);
  f.sse2 = (d >> 26) & 1;
  f.ssse3 = (c >> 9) & 1;
  // The wide registers count only when the system saves them: XCR0 bits 1
  // and 2 for 256 bits, and 5 to 7 besides for the 512-bit and mask state.
  const bool osxsave = (c >> 27) & 1, avx = (c >> 28) & 1;
  // Stays 0 without OSXSAVE, because xgetbv faults when the system has not enabled it.
  unsigned xcr0 = 0;
  if (osxsave) {
    unsigned hi = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(hi) : "c"(0));
  }
  // With XCR0 = 0x7 the 256-bit state is saved but not the 512-bit one, so AVX2 can count and no
  // AVX-512 flag can; 0xE7 allows both.
  const bool ymm = avx && (xcr0 & 0x6) == 0x6;
  const bool zmm = ymm && (xcr0 & 0xE0) == 0xE0;
  if (maxLeaf < 7) return f;
  __get_cpuid_count(7, 0, &a, &b, &c, &d);
  f.avx2 = ymm && ((b >> 5) & 1);
  f.avx512f = zmm && ((b >> 16) & 1);
  f.avx512dq = zmm && ((b >> 17) & 1);
  f.avx512bw = zmm && ((b >> 30) & 1);
  f.avx512vl = zmm && ((b >> 31) & 1);
  f.avx512vbmi = zmm && ((c >> 1) & 1);
#endif
  return f;
}

u32 TopLevel(const CpuVectorFeatures& f) {
#if defined(__x86_64__)
  // Each level needs all of the one below.
  if (!f.sse2) return kSimdNone;
  if (!f.ssse3) return kSimdSse2;
  if (!f.avx2) return kSimdSsse3;
  if (!(f.avx512f && f.avx512bw && f.avx512dq && f.avx512vl)) return kSimdAvx2;
  if (!f.avx512vbmi) return kSimdAvx512;
  return kSimdAvx512Vbmi;
#else
  (void)f;
  return kSimdNone;
#endif
}

const char* const kLevelNames[kSimdLevelCount] = {"none", "sse2", "ssse3", "avx2", "avx512", "avx512vbmi"};

// The row kernels of every level this processor runs, each entry resolved
// once: a null entry takes the level below's.
struct LevelSetup {
  CpuVectorFeatures features;
  u32 top;
  BlendRowTable rows[kSimdLevelCount];
};

LevelSetup MakeLevelSetup() {
  LevelSetup s{};
  s.features = ProbeVectorFeatures();
  s.top = TopLevel(s.features);
  // The control makes the process run as on a processor that has no more.
  if (const char* name = plat::GetControl("KELMAR_SIMD")) {
    // An unknown name gives -1 and is ignored, and so is a higher level: with top 3, "sse2" lowers
    // it to 1 while "avx512" leaves it at 3.
    const i32 cap = ParseSimdLevel(name);
    if (cap >= 0 && static_cast<u32>(cap) < s.top) s.top = static_cast<u32>(cap);
  }
  const BlendRowTable* own[kSimdLevelCount] = {};
  // A level's set is asked for only when the processor runs it.
  if (s.top >= kSimdSse2) own[kSimdSse2] = GetSse2BlendRows();
  if (s.top >= kSimdAvx2) own[kSimdAvx2] = GetAvx2BlendRows();
  // SSSE3 and both AVX-512 levels have no set in own, so they become copies of the level below.
  // Row 0 stays all null, so GetBlendRow returns null at kSimdNone.
  for (u32 level = 1; level <= s.top; ++level) {
    s.rows[level] = s.rows[level - 1];
    if (!own[level]) continue;
    const BlendRowFn* from = &own[level]->fn[0][0][0][0];
    BlendRowFn* to = &s.rows[level].fn[0][0][0][0];
    for (size_t k = 0; k < sizeof(BlendRowTable) / sizeof(BlendRowFn); ++k)
      if (from[k]) to[k] = from[k];
  }
  return s;
}

// The static is built once even when threads race here, so the control is read a single time per
// process.
const LevelSetup& Setup() {
  static const LevelSetup s = MakeLevelSetup();
  return s;
}

constexpr u32 kLevelUnset = ~0u;
std::atomic<u32> g_level{kLevelUnset};
std::atomic<u32> g_levelChanges{0};

}  // namespace

const CpuVectorFeatures& GetCpuVectorFeatures() { return Setup().features; }

u32 GetSupportedSimdLevel() { return Setup().top; }

u32 SetSimdLevel(u32 level) {
  const u32 top = Setup().top;
  if (level > top) level = top;
  // The level is stored before the counter moves, so a reader that sees the new count also sees
  // the new level. Setting the same level again still counts.
  g_level.store(level, std::memory_order_release);
  g_levelChanges.fetch_add(1, std::memory_order_acq_rel);
  return level;
}

u32 GetSimdLevel() {
  u32 level = g_level.load(std::memory_order_acquire);
  if (level == kLevelUnset) {
    const u32 start = Setup().top;
    // If another thread set the level meanwhile, the exchange fails and loads that value into
    // level, which is then returned.
    if (g_level.compare_exchange_strong(level, start, std::memory_order_acq_rel)) level = start;
  }
  return level;
}

u32 GetSimdLevelChanges() { return g_levelChanges.load(std::memory_order_acquire); }

const char* SimdLevelName(u32 level) { return level < kSimdLevelCount ? kLevelNames[level] : "?"; }

i32 ParseSimdLevel(const char* name) {
  if (!name) return -1;
  for (u32 level = 0; level < kSimdLevelCount; ++level)
    if (std::strcmp(name, kLevelNames[level]) == 0) return static_cast<i32>(level);
  return -1;
}

// Null means either arguments out of range or no kernel at this level.
BlendRowFn GetBlendRow(bool fast, u32 mode, u32 bytesPerPixel, u32 kind) {
  if (mode >= kBlendModeCount || bytesPerPixel < 2 || bytesPerPixel > 4 || kind >= kRowKindCount) return nullptr;
  return Setup().rows[GetSimdLevel()].fn[fast ? 1 : 0][mode][bytesPerPixel - 2][kind];
}
