// The automation door's owner of the scene-list panel and the scroll roll,
// which nothing else in the program creates: it fades the panel in with
// its one button, and once that is chosen fades the panel out and runs the
// roll (its rows from the same layout, a music track played once) to its
// end; then it leaves for the title through the sub-mode switch. Only the
// KELMAR_SUB_MODE control starts it.
#pragma once
#include "Game/Game/ReminiscencesPart/RmSceneList.h"
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"
#include "LibGame/KeyFrameControl.h"
#include "LibGame/Picture004.h"
#include "LibGame/RootObject.h"

class SubModeCommon;

// The panel with what its two layer tasks draw: the layout's background
// (first task) and the button in its picture state (second task).
class SceneListPanel : public RmSceneList {
 public:
  enum : u32 { kButtonNormal = 0, kButtonLit = 1, kButtonPressed = 2 };
  static constexpr u32 kButtonId = 1;
  static constexpr i32 kButtonX = 300, kButtonY = 400, kButtonWidth = 200, kButtonHeight = 40;

  bool Open(SubModeCommon* shared, Picture004* layout);
  bool IsChosen() const { return m_chosen; }
  u32 GetButtonState() const { return m_buttonState; }

 private:
  static bool OnButtonEvent(u32 event, const ButtonRecord* button, void* context);
  static i32 DrawAction(GameTask* task);
  void SetButtonState(u32 state);

  Picture004* m_layout = nullptr;
  u32 m_buttonState = kButtonNormal;
  bool m_chosen = false;
};

class SceneListDoor : public TaskWork {
 public:
  // Frames of "SceneList.4ag": the panel, the button's three states one
  // above the other, then the roll's rows.
  static constexpr u32 kPanelFrame = 0, kButtonFrame = 1, kFirstRowFrame = 2, kRowCount = 4;
  enum : u32 { kDone = 0, kOpenPanel = 1, kChoose = 2, kClosePanel = 3, kRoll = 4 };

  SceneListDoor() = default;
  ~SceneListDoor() override;
  SceneListDoor(const SceneListDoor&) = delete;
  SceneListDoor& operator=(const SceneListDoor&) = delete;

  bool Initialize(const char* dataFolder, bool existed);
  bool Step(u32 elapsedMs);
  u32 GetState() const { return m_state; }

 private:
  bool StartRoll();

  Picture004 m_layout;
  SceneListPanel m_panel;
  RmScrollRoll m_roll;
  RmScrollRollDefinition m_definition;
  KeyFrameSequence m_band;
  SubModeCommon* m_shared = nullptr;
  const char* m_dataFolder = nullptr;
  u32 m_state = kDone;
};

// Task actions on the root task, as the other sub-modes' (SubModeChain.h).
i32 StartSceneListDoorAction(GameTask* task);
i32 SceneListDoorStepAction(GameTask* task);
i32 LeaveSceneListDoorAction(GameTask* task);
