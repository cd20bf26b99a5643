// The title screen: the opening (the picture slides in, the title call, the
// menu fades in), then five buttons (new game, load, extras, settings, quit)
// and the extras' six in their place.
#pragma once
#include <memory>

#include "LibDx/DDS.h"
#include "LibDx/SoundOutput.h"
#include "LibGame/Picture004.h"
#include "LibGame/TaskAction.h"

class UIFItem;
class UIFBehaviour;

class GameTitleAction : public TaskAction {
 public:
  static constexpr u32 kButtonSlots = 6;
  static constexpr u32 kMainButtons = 5;
  static constexpr u32 kExtraButtons = 6;

  struct Button {
    CDDS* frame = nullptr;
    u32 pictureState = 0;  // 0 normal, 1 under the cursor, 2 pressed, 3 disabled
    UIFItem* widget = nullptr;
  };

  GameTitleAction();
  ~GameTitleAction() override;
  const char* GetRuntimeClassName() const override { return "GameTitleAction"; }

  i32 Execute(GameTask* task) override;
  i32 Draw(GameTask* task) override;
  i32 Release(GameTask* task) override;

  void SetSkipOpening(bool on) { m_skipOpening = on; }
  bool IsExtrasOpen() const { return m_extrasOpen; }
  i32 GetChosen() const { return m_chosen; }
  u32 GetMenuOpacity() const { return m_menuOpacity; }
  u32 GetStep() const { return m_step; }
  const Button& GetButton(u32 i) const { return m_buttons[i]; }
  UIFItem* GetRootWidget() const { return m_root; }

  // What the root widget's procedure passes on from a button; false for a
  // disabled one (the message goes no further).
  bool OnButton(UIFItem* button, u32 code);

 private:
  i32 Start();
  bool BuildButtons();
  void Menu();
  void Leave();
  void StopCall();
  void DrawElement(CDDS* target, u32 element, u32 level);
  void FinishOpening();
  void DestroyRoot();
  void Invalidate();

  Picture004 m_picture;
  CDDS m_composed;
  CDDS m_blurredLogo;
  std::unique_ptr<StreamPlayer> m_call;
  u32 m_timerStart = 0;
  u32 m_menuOpacity = 0;
  i32 m_chosen = -1;
  bool m_extrasOpen = false;
  bool m_skipOpening = false;
  u32 m_step = 0;
  bool m_cleared = false;
  Button m_buttons[kButtonSlots];
  UIFItem* m_root = nullptr;
  std::unique_ptr<UIFBehaviour> m_rootBehaviour;
  u32 m_loadResult = 0;
};

// The task actions that start the title.
i32 StartTitleFromLogo(GameTask* task);
i32 StartTitleSkipIntro(GameTask* task);
// New game: the story from its beginning.
i32 StartNewGameAction(GameTask* task);
