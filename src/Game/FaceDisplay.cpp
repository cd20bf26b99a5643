#include "Game/FaceDisplay.h"

#include "Game/SystemOption/SystemInf.h"

namespace {
i32 NoSceneState() { return -1; }
SaveKindProc g_saveKind = NoSceneState;
}  // namespace

void SetSaveKindProvider(SaveKindProc fn) { g_saveKind = fn ? fn : NoSceneState; }

bool IsFaceEnabledForCurrent() {
  i32 kind = g_saveKind();
  // Kinds beyond the byte's bits have no face setting.
  if (kind < 0 || kind >= 8) return false;
  return (GetSystemInf().GetFaceShowFlags() >> kind) & 1;
}
