// The common frame of the sub-modes: the widget roots under which a
// sub-mode builds its buttons, four mode buttons along the bottom edge, the
// opening that brings in the background with a wipe or a cross-fade, and a
// title element.
#pragma once
#include <memory>

#include "Game/Game/SubModeCommon/ChocoItemA.h"
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"
#include "LibGame/RootObject.h"

class CDDS;
class SubModeCommon;
class UIFItem;
class UIFBehaviour;

// Layout of one mode button, in screen pixels; x and y are the top left corner.
struct SubModeButtonRow {
  // Number of the shared object's frame with the button's picture; it must be below 16.
  u32 frame;
  i32 x, y, width, height;
  u32 enabled;
  // Focus targets: the first for up and left, the second for down and right.
  u32 focusPrevious, focusNext;
  u32 rule;
};

// The owner drives this object and polls it; there are no callbacks to the owner. A click or
// cancel is therefore kept until it is reset or replaced.
class SubModeInterface : public TaskWork {
 public:
  static constexpr u32 kButtonCount = 4;
  static constexpr u32 kRootId = 100;
  static constexpr u32 kButtonRootId = 2;

  SubModeInterface() = default;
  ~SubModeInterface() override;
  SubModeInterface(const SubModeInterface&) = delete;
  SubModeInterface& operator=(const SubModeInterface&) = delete;

  bool Initialize(SubModeCommon* shared, i32 mode, bool existed, bool plainFade);
  void Release();
  void Open();
  bool Step(u32 elapsedMs);
  // Also true before the first Open, so it does not prove that an opening has run.
  bool IsIdle() const { return m_state == 0; }
  void SetSkip() { m_skip = 1; }
  void SetBackground(CDDS* surface);
  bool EnableInput(bool enable);
  bool FocusFirstButton(i32 index);
  void ResetButtons();
  bool SetState(u32 state);
  void InvalidateButton(ChocoItemA* item);
  static i32 ItemProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);

  static const SubModeButtonRow& GetButtonRow(u32 index);
  UIFItem* GetRootWidget() const { return m_root; }
  UIFItem* GetButtonRoot() const { return m_buttonRoot; }
  // Null for an index of 4 or more, unlike GetButtonRow.
  ChocoItemA* GetButton(u32 index) { return index < kButtonCount ? &m_buttons[index] : nullptr; }
  // Index 0 to 3 of the chosen button, or -1 for none.
  i32 GetClicked() const { return m_clicked; }
  u8 GetCancel() const { return m_cancel; }
  u32 GetState() const { return m_state; }
  CDDS* GetBackground() const { return m_background; }
  i32 GetTitleX() const { return m_titleX; }
  i32 GetTitleY() const { return m_titleY; }
  i32 GetTitleOpacity() const { return m_titleOpacity; }
  CDDS* GetTitlePicture() const { return m_titlePicture; }
  GameTask* GetFrontTask() const { return m_frontTask; }
  GameTask* GetBackTask() const { return m_backTask; }
  GameTask* GetTitleTask() const { return m_titleTask; }
  SubModeCommon* GetShared() const { return m_shared; }
  CDDS* GetDrawTarget() const { return m_drawTarget; }

 // What the button root's procedure does with a button's code and its destruction.
  void OnButton(UIFItem* widget, u32 code);
  void OnRootDestroyed(UIFItem* item);

 private:
  using Handler = bool (SubModeInterface::*)(u32 ms);
  bool StepIdle(u32 ms);
  bool StepStartWipe(u32 ms);
  bool StepSetBackground(u32 ms);
  bool StepWaitWipe(u32 ms);
  bool StepStartTitle(u32 ms);
  bool StepSlideTitle(u32 ms);
  bool StepStartButtons(u32 ms);
  bool StepShowButtons(u32 ms);
  bool StepWaitButtons(u32 ms);
  static i32 FrontAction(GameTask* task);
  static i32 FrontDraw(GameTask* task);
  static i32 TitleDraw(GameTask* task);

  CDDS* m_drawTarget = nullptr;
  UIFItem* m_root = nullptr;
  UIFItem* m_buttonRoot = nullptr;
  // Owned here, unlike the widgets. The destructor's Release destroys the widget tree first, while
  // the behaviour is still alive.
  std::unique_ptr<UIFBehaviour> m_buttonRootBehaviour;
  ChocoItemA m_buttons[kButtonCount];
  i32 m_clicked = -1;
  SubModeCommon* m_shared = nullptr;
  // Changed only by SetState, together with m_state, so the two agree.
  Handler m_handler = &SubModeInterface::StepIdle;
  u32 m_state = 0;
  // Borrowed: the surface must outlive its use here.
  CDDS* m_background = nullptr;
  i32 m_titleTimer = 0;
  i32 m_titleX = 0, m_titleY = 0;
  // From 0, invisible, to 256, opaque.
  i32 m_titleOpacity = 0;
  CDDS* m_titlePicture = nullptr;
  u8 m_plainFade = 0;
  u8 m_skip = 0;
  u8 m_cancel = 0;
  // The addresses of these three members serve as the tasks' slots, so the object must stay in
  // place while the tasks live; copying is deleted.
  GameTask* m_frontTask = nullptr;
  GameTask* m_backTask = nullptr;
  GameTask* m_titleTask = nullptr;
};
