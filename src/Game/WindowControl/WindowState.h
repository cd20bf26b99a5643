// The message windows' state, held by the engine context: the skin data and
// the default wait icons, the current skin's window picture with its three
// frame surfaces and piece sets, the text window and wait-icon task slots and
// the link to the live scene state.
#pragma once
#include <memory>

#include "Game/TextControl/AdvTextInfoPack.h"
#include "Game/WindowControl/AdvWindowSkinData.h"
#include "Game/WindowControl/DDSWindowB.h"
#include "Game/WindowControl/TextWindow.h"
#include "LibApp/Peer.h"
#include "LibGame/Picture004.h"

class GameTask;

// The live scene node's text pack and text settings (none without a live
// scene state).
class LiveTextScene : public TextWindowScene {
 public:
  AdvTextInfoPack* GetTextPack(u32 index) override;
  i32 GetTextWindowIndex() override;
  u32 GetTextScale() override;
  u32 GetTextParamA() override;
  u32 GetTextParamB() override;
  void ClearTextHistoryEntries() override;
};

struct WindowState {
  WindowState();
  ~WindowState();
  AdvWindowSkinData skins;
  Picture004 windowArt;
  DDSWindowB textFrame;
  DDSWindowB nameFrame;
  DDSWindowB faceFrame;
  WindowPieceSet textPieces;
  WindowPieceSet namePieces;
  WindowPieceSet facePieces;
  GameTask* textWindowTask = nullptr;
  GameTask* waitIconTask = nullptr;
  bool relayoutRequested = false;
  Peer<TextWindowScene, LiveTextScene> scene;
};
WindowState& GetWindowState();
