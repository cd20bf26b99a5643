// Processor probe and the start-up choice of the kernel sets.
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
