// The in-game configuration screen over the story: window or full screen,
// the text-window opacity, the typing speed, the auto wait, the three volumes
// by buttons or slider tracks, the speakers' voice switches, and the ways out
// (save, load, the settings dialog, the title, quitting, closing). Every change
// goes straight into the live settings record; the screen saves nothing.
#pragma once
#include <memory>

#include "LibDx/DDS.h"
#include "LibGame/Picture004.h"
#include "LibGame/TaskAction.h"

class UIFItem;
class UIFBehaviour;

class GameConfigAction : public TaskAction {
 public:
  static constexpr u32 kButtonCount = 24;
  static constexpr u32 kTrackCount = 6;

  // Items beyond the buttons' ids: the slider tracks.
  enum Item : i32 {
    kNone = -1,
    kSave = 18,
    kLoad = 19,
    kSettings = 20,
    kTitle = 21,
    kQuit = 22,
    kClose = 23,
    kOpacityTrack = 25,
    kTextSpeedTrack = 26,
    kAutoWaitTrack = 27,
    kMusicTrack = 28,
    kVoiceTrack = 29,
    kSeTrack = 30,
  };

  struct Button {
    u32 id = 0;
    u32 flags = 0;  // bit 0: no picture
    u32 frame = 0;
    i32 x = 0, y = 0, width = 0, height = 0;
    u32 pictureState = 0;  // 0 normal, 1 under the cursor, 2 pressed, 3 disabled
    CDDS* surface = nullptr;
    UIFItem* widget = nullptr;
  };

  GameConfigAction();
  ~GameConfigAction() override;
  const char* GetRuntimeClassName() const override { return "GameConfigAction"; }

  i32 Execute(GameTask* task) override;
  i32 Draw(GameTask* task) override;
  i32 Release(GameTask* task) override;

  // Where the task goes back to when the screen is closed (and what the save
  // and load screens return to).
  static void SetReturnParameters(TaskProc action, uintptr_t next);
  static TaskProc GetReturnAction();
  static uintptr_t GetReturnNext();

  // The slider track's item under (x, y), kNone outside every track.
  static i32 TrackItemAt(i32 x, i32 y);
  // The knob's offset from the track's left end for track row 0 to 5.
  static i32 KnobOffset(u32 row);
  // One command on the live settings: buttons 0 to 17 and the tracks, which
  // take their value from the mouse x.
  void RunCommand(i32 item, i32 mouseX);

  // What the root widget's procedure passes on from a button; false for a
  // disabled one (the message goes no further).
  bool OnButton(UIFItem* button, u32 code);

  i32 GetResult() const { return m_result; }
  u32 GetFadeLevel() const { return m_fadeLevel; }
  const Button& GetButton(u32 i) const { return m_buttons[i]; }
  UIFItem* GetRootWidget() const { return m_root; }
  CDDS* GetBaseSurface() { return &m_base; }

 private:
  i32 Start();
  bool BuildButtons();
  bool ComposeBase();
  void FadeIn();
  void Menu();
  void Leave();
  void Ask(u32 confirm, const char* text);
  void AfterQuestion();
  void Close();
  i32 Finish();
  void ReleaseWidgets();
  void Invalidate();

  Picture004 m_picture;
  CDDS m_base;
  u32 m_leaveStep = 0;
  u32 m_fadeLevel = 0;
  u32 m_timerStart = 0;
  i32 m_pressed = kNone;
  UIFItem* m_root = nullptr;
  std::unique_ptr<UIFBehaviour> m_rootBehaviour;
  Button m_buttons[kButtonCount];
  i32 m_result = kNone;
  u32 m_confirmAsked = 0;
  u32 m_answer = 0;
  u32 m_dontAskAgain = 0;
};
