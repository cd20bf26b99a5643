// Whether face pictures are shown for the save-point kind of the live scene.
#pragma once
#include <memory>

#include "LibApp/Peer.h"
#include "LibApp/Types.h"

// Bit kind of the face-display setting; a kind of -1 (no scene state) gives false.
bool IsFaceEnabledForCurrent();

// The save-point kind of the live scene state (0 normal, 1 event, 2 adult
// event; -1 without one). The save part provides it; until then there is no
// scene state.
class SaveKindProvider {
 public:
  virtual ~SaveKindProvider() = default;
  virtual i32 SaveKind() = 0;
};
class NoSceneState : public SaveKindProvider {
 public:
  i32 SaveKind() override { return -1; }
};

class CAdvFace;
class GameTask;

struct FaceDisplayState {
  FaceDisplayState();
  ~FaceDisplayState();
  Peer<SaveKindProvider, NoSceneState> saveKind;
  std::unique_ptr<CAdvFace> controller;  // the live face
  GameTask* window = nullptr;            // the face window task; it clears the slot when it goes
};
FaceDisplayState& GetFaceDisplayState();
