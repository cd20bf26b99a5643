#include "Game/AdvObject/ModuleFactoryTable.h"

#include <iterator>

#include "Game/AdvObject/Module/Aom_AnimationParts.h"
#include "Game/AdvObject/Module/Aom_AnimationSimple.h"
#include "Game/AdvObject/Module/Aom_KeyFrameMotion.h"
#include "Game/AdvObject/Module/Aom_Null.h"
#include "Game/AdvObject/Module/Aom_TempMotion.h"
#include "Game/AdvObject/Module/Aom_VoiceSyncParts.h"

namespace {

// Types 100 to 124 (filters, active filters, animations, temporary motions)
// join this table as their module classes land.
const ModuleFactoryEntry kTable[] = {
    {0, MakeModuleFactory<CModule_Null>},
    {1, MakeModuleFactory<CModule_Preset>},
    {118, MakeModuleFactory<CModule_Animation_Simple>},
    {119, MakeModuleFactory<CModule_Animation_KeyFrameMotion>},
    {120, MakeModuleFactory<CModule_Animation_Parts>},
    {121, MakeModuleFactory<CModule_Animation_Parts2>},
    {122, MakeModuleFactory<CModule_Animation_VoiceSyncParts>},
    {123, MakeModuleFactory<CModule_TempMotion_Vibrate>},
    {124, MakeModuleFactory<CModule_TempMotion_Shake>},
};

}  // namespace

const ModuleFactoryEntry* GetModuleFactoryTable(u32* count) {
  if (count) *count = static_cast<u32>(std::size(kTable));
  return kTable;
}
