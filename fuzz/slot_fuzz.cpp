// Slot files "Kelmar%03u.bin" read into a stored saved state, as the
// save/load screen reads them into the loaded-save entry: a file that is
// accepted must leave a scene history whose position lies inside it and a
// chapter history no longer than its count.
#include <cstddef>
#include <cstdint>

#include "FuzzCommon.h"
#include "Game/EngineContext.h"
#include "Game/SaveControl/LocalSaveFile.h"
#include "Game/SaveControl/LocalSaveStack.h"
#include "LibApp/BoundedFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  new EngineContext;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LocalSaveState state;
  if (!state.Create(kLocalVariableCount) || !state.m_variables.SetName("score", 0) ||
      !state.m_variables.SetName("route", 1))
    __builtin_trap();
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  if (ReadLocalSave(file, &state.m_header, &state.m_variables, &state.m_history, &state.m_chapters, nullptr,
                    nullptr)) {
    if (state.m_history.GetPosition() >= state.m_history.GetCount()) __builtin_trap();
    if (state.m_chapters.GetPosition() > state.m_chapters.GetCount()) __builtin_trap();
    for (u32 i = 0; i < state.m_history.GetCount(); ++i) {
      LocalSaveNode* node = state.m_history.NodeAt(i);
      if (node->m_historyCount > kTextHistorySlots || node->GetSoundDepth() > kSoundStackSize ||
          node->m_position.callDepth > kCallStackSize || node->m_position.sceneDepth > kSceneStackSize)
        __builtin_trap();
    }
  }
  return 0;
}
