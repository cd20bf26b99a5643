// Two small pieces of the scene replay part: the scene-list panel, which
// fades a button set and its two layer tasks in and out and feeds the
// buttons the player's input, and the scroll roll, a column of pictures
// moving upwards over a fixed time while a music track plays once and then
// fades out. Their owner supplies the layout, the drawing of the panel's
// tasks, the roll's settings and its key-frame sequence.
#pragma once
#include <vector>

#include "Game/UserInterface/ButtonFramework.h"
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"
#include "LibGame/KeyFrameControl.h"
#include "LibGame/Picture004.h"
#include "LibGame/RootObject.h"

class SubModeCommon;

class RmSceneList : public TaskWork {
 public:
  static constexpr u32 kStateCount = 9;
  static constexpr u32 kClosed = 0x1;

  RmSceneList() = default;
  ~RmSceneList() override;
  RmSceneList(const RmSceneList&) = delete;
  RmSceneList& operator=(const RmSceneList&) = delete;

  // Makes the two layer tasks (hidden) with the owner's drawing.
  bool Initialize(SubModeCommon* shared, TaskProc draw);
  void Release();
  bool SetState(u32 state);
  bool Step(u32 elapsedMs);

  u32 GetState() const { return m_state; }
  u32 GetFlags() const { return m_flags; }
  bool IsClosed() const { return (m_flags & kClosed) != 0; }
  ButtonFramework& GetButtons() { return m_buttons; }
  GameTask* GetLayerTask(u32 index) const { return index < 2 ? m_tasks[index] : nullptr; }

 private:
  using Handler = bool (RmSceneList::*)(u32 ms);
  bool StepNothing(u32 ms);
  bool StepInteractive(u32 ms);
  bool StepIdle(u32 ms);
  bool StepFadeIn(u32 ms);
  bool StepShow(u32 ms);
  bool StepWaitFadeIn(u32 ms);
  bool StepFadeOut(u32 ms);
  bool StepHide(u32 ms);
  bool StepWaitFadeOut(u32 ms);
  // The transition runs on unless the player asks to skip it; false while it runs.
  bool TransitionDone();
  void ShowTasks(bool on);

  ButtonFramework m_buttons;
  GameTask* m_tasks[2] = {nullptr, nullptr};
  u32 m_flags = 0;
  Handler m_handler = &RmSceneList::StepNothing;
  u32 m_state = 0;
  SubModeCommon* m_shared = nullptr;
};

// The roll's settings, owned by the caller and read while the roll runs.
struct RmScrollRollDefinition {
  enum : u32 { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };
  const i32* spacing = nullptr;  // one gap per row, below that row
  u32 firstFrame = 0;            // row i shows frame firstFrame + i
  i32 x = 0;                     // the column's anchor
  u32 alignment = kAlignLeft;
  u32 period = 1000;  // ms in which the rows travel the distance
  u32 duration = 0;   // ms until the roll ends by itself
  u32 fadeTime = 0;   // ms of the music's fade-out at the end
  i32 music = 0;
  u8 skippable = 0;
};

class RmScrollRoll : public TaskWork {
 public:
  static constexpr u32 kStateCount = 5;
  static constexpr u32 kValueWords = 13;
  static constexpr i32 kScreenWidth = 800, kScreenHeight = 600;

  struct Row {
    i32 x = 0, y = 0;
    Rect last{0, 0, 0, 0};  // the rectangle last invalidated
  };

  RmScrollRoll() = default;
  ~RmScrollRoll() override;
  RmScrollRoll(const RmScrollRoll&) = delete;
  RmScrollRoll& operator=(const RmScrollRoll&) = delete;

  // Takes the settings and the rows and makes the drawing task (hidden);
  // the owner loads the picture and builds the player before state 1.
  bool Initialize(const RmScrollRollDefinition* definition, u32 rowCount, double distance, i32 startY);
  // The player's keys are value blocks of 13 words.
  bool InitPlayer(u32 channelCount) { return m_player.Init(channelCount, sizeof m_values); }
  void Release();
  bool SetState(u32 state);
  bool Step(u32 elapsedMs);
  void Layout();
  void Update();

  Picture004& GetPicture() { return m_picture; }
  KeyFramePlayer& GetPlayer() { return m_player; }
  GameTask* GetTask() const { return m_task; }
  u32 GetState() const { return m_state; }
  u32 GetElapsed() const { return m_elapsed; }
  u32 GetFade() const { return m_fade; }
  bool GetSkip() const { return m_skip != 0; }
  u32 GetRowCount() const { return static_cast<u32>(m_rows.size()); }
  const Row* GetRow(u32 index) const { return index < m_rows.size() ? &m_rows[index] : nullptr; }
  const u32* GetValues() const { return m_values; }

 private:
  using Handler = bool (RmScrollRoll::*)(u32 ms);
  bool StepNothing(u32 ms);
  bool StepStart(u32 ms);
  bool StepRun(u32 ms);
  bool StepEnd(u32 ms);
  bool StepFade(u32 ms);
  // Elapsed and last tick from the system clock; the ms since the last step.
  u32 Tick();
  bool SkipAsked() const;
  void InvalidateOnScreen(const Rect& area);
  void DrawRows(CDDS* target, const struct FrameUpdateList* updates);
  static i32 DrawAction(GameTask* task);

  const RmScrollRollDefinition* m_definition = nullptr;
  Picture004 m_picture;
  std::vector<Row> m_rows;
  u32 m_values[kValueWords] = {};
  Handler m_handler = &RmScrollRoll::StepNothing;
  u32 m_state = 0;
  u32 m_lastTick = 0;
  double m_distance = 0;
  i32 m_startY = 0;
  KeyFramePlayer m_player;
  u32 m_elapsed = 0;
  u32 m_fade = 0;
  u32 m_skip = 0;
  GameTask* m_task = nullptr;
};
