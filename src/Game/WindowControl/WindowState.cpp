#include "Game/WindowControl/WindowState.h"

#include "Game/EngineContext.h"
#include "Game/SaveControl/LiveSceneState.h"

AdvTextInfoPack* LeastTextScene::GetTextPack(u32 index) {
  if (index != 0 || !HasLiveSceneState()) return nullptr;
  return &m_pack;
}

i32 LeastTextScene::GetTextWindowIndex() { return HasLiveSceneState() ? 0 : -1; }

WindowState::WindowState() = default;

WindowState::~WindowState() {
  // The frames hold pointers into the window picture: they go first.
  textFrame.ReleasePieces();
  nameFrame.ReleasePieces();
  faceFrame.ReleasePieces();
  windowArt.Release();
}

WindowState& GetWindowState() { return *Engine().windows; }

TextWindowScene& TextScene() { return *GetWindowState().scene; }
