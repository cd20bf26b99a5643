/*
 * Looks up the live scene's kind and tests that bit of the face-display flags.
 */
#include "Game/FaceDisplay.h"

#include "Game/AdvFace/AdvFace.h"
#include "Game/EngineContext.h"
#include "Game/SystemOption/SystemInf.h"

FaceDisplayState::FaceDisplayState() = default;
FaceDisplayState::~FaceDisplayState() = default;

FaceDisplayState& GetFaceDisplayState() { return *Engine().face; }

bool IsFaceEnabledForCurrent() {
  i32 kind = GetFaceDisplayState().saveKind->SaveKind();
  // Kinds beyond the byte's bits have no face setting.
  if (kind < 0 || kind >= 8) return false;
  // Kind 2 tests the bit worth 4: flags 5 give true, flags 3 false.
  return (GetSystemInf().GetFaceShowFlags() >> kind) & 1;
}
