// Processor probe and the one switch of vector levels every kernel family
// follows.
#pragma once
#include "LibApp/Types.h"

// Feature bits of identification leaf 1 (EDX); 0 until CpuFeatures runs.
extern u32 CpuFeatureWord;

struct CpuIdInfo {
  char vendor[13];
  u32 model;
  u32 family;
  u32 type;
  u32 features;
};

// Reads leaves 0 and 1; false when the processor has no identification instruction.
bool ReadCpuId(CpuIdInfo* info);
// Probes the processor into *word (MMX confirmed; SSE, SSE2 and the 3D Now! bits cleared).
// 0 when there is no identification instruction (the word stays unchanged), else 1.
u32 CpuFeatures(u32* word);
// The summary text of the last probe ("cpu feature :\n..."), empty before it.
const char* GetCpuFeatureSummary();

// The vector instruction sets the kernels use, as the processor and the
// operating system (the register state it saves) allow them. Probed once.
struct CpuVectorFeatures {
  bool sse2, ssse3, avx2, avx512f, avx512bw, avx512dq, avx512vl, avx512vbmi;
};
const CpuVectorFeatures& GetCpuVectorFeatures();

// The levels, each a superset of the one below. kSimdNone runs the scalar
// loops everywhere.
enum SimdLevel : u32 {
  kSimdNone = 0,
  kSimdSse2 = 1,
  kSimdSsse3 = 2,
  kSimdAvx2 = 3,
  kSimdAvx512 = 4,      // F, BW, DQ and VL
  kSimdAvx512Vbmi = 5,  // and the byte permutes
  kSimdLevelCount = 6
};

// The highest level this processor runs, lowered to the KELMAR_SIMD
// control's ("none", "sse2", "ssse3", "avx2", "avx512", "avx512vbmi") when
// that is set and lower.
u32 GetSupportedSimdLevel();
// Sets the level every kernel family runs at, clamped to the supported one;
// returns the level set. The first use starts at the supported level.
u32 SetSimdLevel(u32 level);
u32 GetSimdLevel();
// Counts the level changes, so a family that keeps resolved kernels knows to
// resolve again.
u32 GetSimdLevelChanges();
// "none", "sse2", ...; "?" past the last level.
const char* SimdLevelName(u32 level);
// The level named (as the control takes it), or -1.
i32 ParseSimdLevel(const char* name);
