// The axis-aligned blit kernels, the Copy kernels and the masked-fill kernels,
// with the plain and fast kernel tables and the active-table pointer.
#pragma once
#include "LibApp/Types.h"
#include "LibDx/BlendParams.h"

// [mode id 0..20][bytes per pixel 0..4]
using BlendKernelTable = BlendKernelRow[kBlendModeCount];
using FillMaskKernelTable = FillMaskKernelRow[kBlendModeCount];

const BlendKernelTable& GetPlainBlendBltTable();
const BlendKernelTable& GetFastBlendBltTable();
const FillMaskKernelTable& GetFillMaskTable();
// The table BlendBlt uses; the plain one until SelectBlendBltTable runs.
const BlendKernelTable& GetActiveBlendBltTable();
void SelectBlendBltTable(bool fast);
bool IsFastBlendBltTableActive();
