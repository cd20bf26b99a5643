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

// Until the scene state provides the text packs: one pack, the default text
// settings, present while a live scene state exists.
class LeastTextScene : public TextWindowScene {
 public:
  AdvTextInfoPack* GetTextPack(u32 index) override;
  i32 GetTextWindowIndex() override;
  u32 GetTextScale() override { return 100; }
  u32 GetTextParamA() override { return 0xFFFFFF; }
  u32 GetTextParamB() override { return 0; }
  void ClearTextHistoryEntries() override {}

 private:
  AdvTextInfoPack m_pack;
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
  Peer<TextWindowScene, LeastTextScene> scene;
};
WindowState& GetWindowState();
