/*
 * Pairs each module type number with the function that creates that module, in one constant table
 * handed out as a pointer and a row count. A new module type needs its header included here and a
 * row of its own.
 */
#include "Game/AdvObject/ModuleFactoryTable.h"

#include <iterator>

#include "Game/AdvObject/Module/Aom_ActiveFilter.h"
#include "Game/AdvObject/Module/Aom_AnimationParts.h"
#include "Game/AdvObject/Module/Aom_AnimationSimple.h"
#include "Game/AdvObject/Module/Aom_Filter.h"
#include "Game/AdvObject/Module/Aom_KeyFrameMotion.h"
#include "Game/AdvObject/Module/Aom_Null.h"
#include "Game/AdvObject/Module/Aom_TempMotion.h"
#include "Game/AdvObject/Module/Aom_VoiceSyncParts.h"

namespace {

// The numbers jump from 1 to 100, so a type is not an index: row 2 holds type 100. Each number is
// written separately from the class's own kType and must agree with it, as 122, 123 and 124 do for
// VoiceSyncParts, Vibrate and Shake.
const ModuleFactoryEntry kTable[] = {
    {0, MakeModuleFactory<CModule_Null>},
    {1, MakeModuleFactory<CModule_Preset>},
    {100, MakeModuleFactory<CModule_Filter_Smooth>},
    {101, MakeModuleFactory<CModule_Filter_Negative>},
    {102, MakeModuleFactory<CModule_Filter_HueSatura>},
    {103, MakeModuleFactory<CModule_Filter_Brightness>},
    {104, MakeModuleFactory<CModule_Filter_GrayScale>},
    {105, MakeModuleFactory<CModule_Filter_Monotone>},
    {106, MakeModuleFactory<CModule_Filter_RotateScale>},
    {107, MakeModuleFactory<CModule_Filter_Color>},
    {108, MakeModuleFactory<CModule_Filter_BrightnessInvert>},
    {109, MakeModuleFactory<CModule_Filter_LensFlare>},
    {110, MakeModuleFactory<CModule_Filter_Mosaic>},
    {111, MakeModuleFactory<CModule_Filter_Zigzag>},
    {112, MakeModuleFactory<CModule_Filter_Replace>},
    {113, MakeModuleFactory<CModule_ActiveFilter_RandomNoise>},
    {114, MakeModuleFactory<CModule_ActiveFilter_Replace>},
    {115, MakeModuleFactory<CModule_ActiveFilter_Vibrate>},
    {116, MakeModuleFactory<CModule_ActiveFilter_Blur>},
    {117, MakeModuleFactory<CModule_ActiveFilter_RasterScroll>},
    {118, MakeModuleFactory<CModule_Animation_Simple>},
    {119, MakeModuleFactory<CModule_Animation_KeyFrameMotion>},
    {120, MakeModuleFactory<CModule_Animation_Parts>},
    {121, MakeModuleFactory<CModule_Animation_Parts2>},
    {122, MakeModuleFactory<CModule_Animation_VoiceSyncParts>},
    {123, MakeModuleFactory<CModule_TempMotion_Vibrate>},
    {124, MakeModuleFactory<CModule_TempMotion_Shake>},
};

}  // namespace

// The count is optional and gives the number of rows, 27, not the highest type. The rows are
// static, so the pointer stays valid and must not be freed.
const ModuleFactoryEntry* GetModuleFactoryTable(u32* count) {
  if (count) *count = static_cast<u32>(std::size(kTable));
  return kTable;
}
