#include "Game/WindowControl/WindowState.h"

#include "Game/EngineContext.h"
#include "Game/SaveControl/LiveSceneState.h"

AdvTextInfoPack* LiveTextScene::GetTextPack(u32 index) { return index == 0 ? GetCurrentTextPack() : nullptr; }
i32 LiveTextScene::GetTextWindowIndex() { return ::GetTextWindowIndex(); }
// A scale of zero or less reads as 100, so the result is always positive.
u32 LiveTextScene::GetTextScale() {
  const i32 scale = ::GetTextScale();
  return scale > 0 ? static_cast<u32>(scale) : 100;
}
u32 LiveTextScene::GetTextParamA() { return HasLiveSceneState() ? ::GetTextParamA() : 0xFFFFFF; }
u32 LiveTextScene::GetTextParamB() { return ::GetTextParamB(); }
void LiveTextScene::ClearTextHistoryEntries() { ::ClearTextHistoryEntries(); }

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
