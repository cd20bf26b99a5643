/*
 * Runs the configuration screen as a task whose state number picks the step for each call: set up,
 * fade in, take commands, read a question's answer, cross-fade out, then choose the next action.
 * Widget notifications merely record the pressed item; the menu step picks it up on its next run,
 * adds clicks on the slider tracks, and either changes a setting in the shared SystemInf or stores
 * a result and leaves. That result decides at the end where control goes. Knobs and ticks are
 * worked out from the settings at each draw, so no second copy of a value can go stale.
 */
#include "Game/Game/Config/GameConfigAction.h"

#include <algorithm>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameStack.h"
#include "Game/Game/ScreenButtons.h"
#include "Game/MainWindow.h"
#include "Game/SaveControl/CreateTumb.h"
#include "Game/SaveControl/LocalSaveHeader.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/StoryCommands.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/ScreenArt.h"
#include "Game/WindowControl/TextWindow.h"
#include "Game/WindowControl/YesNoDialog.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlendParams.h"
#include "LibGame/InputPlus.h"
#include "Platform/Clock.h"

namespace {

struct ButtonPlace {
  i32 x, y, width, height;
};

// The index is the button id, the RunCommand item number and, plus 2, the picture frame. Ids 2 to
// 13 are six pairs of left and right step buttons in track row order, which Draw relies on to
// place the knobs, so entries can't be reordered alone.
constexpr ButtonPlace kPlaces[GameConfigAction::kButtonCount] = {
    {400, 88, 100, 36}, {540, 88, 100, 36},  {335, 136, 70, 36}, {615, 136, 70, 36}, {335, 182, 70, 36},
    {615, 182, 70, 36}, {335, 230, 70, 36},  {615, 230, 70, 36}, {335, 322, 70, 36}, {615, 322, 70, 36},
    {335, 370, 70, 36}, {615, 370, 70, 36},  {335, 418, 70, 36}, {615, 418, 70, 36}, {318, 466, 80, 36},
    {442, 466, 36, 36}, {512, 466, 76, 36},  {640, 466, 58, 36}, {6, 554, 48, 24},   {52, 548, 48, 24},
    {102, 540, 48, 24}, {152, 530, 76, 30},  {222, 525, 76, 30}, {772, 520, 18, 18}};

constexpr u32 kRootId = 10000;
constexpr u32 kKnobFrame = 26;
constexpr u32 kTickFrame = 27;
// Frames 0 and 1 make the background, 2 to 25 the 24 buttons, 26 the knob and 27 the tick, hence
// at least 28.
constexpr u32 kPictureFrames = 28;
constexpr i32 kTrackLeft = 402;
constexpr i32 kTrackWidth = 200;
constexpr i32 kTrackBand = 36;
constexpr i32 kTrackRows[GameConfigAction::kTrackCount] = {136, 182, 230, 322, 370, 418};
constexpr u32 kFadeMs = 300;
constexpr u32 kCloseKeys = 0x100 | 0x2 | 0x80000000u;
constexpr u32 kLeftClick = 0x1;
constexpr u32 kMusicVolume = 0, kSeVolume = 1, kVoiceVolume = 2, kMusicUnderVoice = 4;
constexpr u32 kSceneReplay = 1;

// Kept outside the object because the save and load exits read them from plain functions that run
// as the next action and have no access to this one.
TaskProc s_returnAction = nullptr;
uintptr_t s_returnNext = 0;

u32 Now() { return plat::GetTickMs(); }

SystemInf& Live() { return GetSystemInf(); }

bool LoadConfigPicture(Picture004* picture) {
  return LoadWindowArt(picture, nullptr, "wnd.arc", "config.4ag") && picture->GetCount() >= kPictureFrames;
}

// Draws the source rectangle of src (with its alpha plane) at (x, y).
void DrawPart(CDDS* target, u8* targetAlpha, i32 targetAlphaPitch, CDDS* src, i32 x, i32 y, const Rect* source,
              i32 opacity) {
  // Zero opacity draws nothing, so a fully transparent window background is simply left out of the
  // composed base.
  if (!target || !src || opacity <= 0) return;
  BlendBlt(target, targetAlpha, targetAlphaPitch, nullptr, x, y, src, 0, 0, src->GetAlpha(),
           static_cast<i32>(src->GetAlphaPitch()), source, opacity, kBlendNormal, nullptr);
}

i32 Clamp(i32 v, i32 low, i32 high) { return std::clamp(v, low, high); }

// The sum is signed so that a step below zero can be clamped: 10 - 16 gives -6 and is stored as 0,
// where unsigned arithmetic would wrap to a huge volume.
void AddVolume(u32 index, i32 delta) {
  Live().SetVolume(index, Clamp(static_cast<i32>(Live().GetVolume(index)) + delta, 0, 255));
}

void ApplyVolumes() {
  if (SoundManager* sound = GetSoundManager(); sound && !sound->ApplyVolumes()) TRACE_ERROR();
}

// Where the screen's exits lead once it has faded out.
i32 OpenSaveFromConfig(GameTask* task);
i32 OpenLoadFromConfig(GameTask* task);

// Returns 2 when the story screen has taken over the task. Otherwise it tells the player and puts
// the return action on the task, so a missing screen doesn't strand the story.
i32 OpenStoryScreen(GameTask* task, bool save) {
  StoryScreensPeer& screens = *GetStoryPeers().screens;
  TaskProc back = GameConfigAction::GetReturnAction();
  if (save ? screens.StartSaveScreen(task, back) : screens.StartLoadScreen(task, back)) return 2;
  // Without the screen the story goes on where it was.
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "config : the %s screen is not available", save ? "save" : "load");
  screens.MessageDialogOpen(kConfirmAlways, UnavailableScreenText(save ? 2 : 3));
  task->SetAction(back, GameConfigAction::GetReturnNext());
  return 0;
}
i32 OpenSaveFromConfig(GameTask* task) { return OpenStoryScreen(task, true); }
i32 OpenLoadFromConfig(GameTask* task) { return OpenStoryScreen(task, false); }

}  // namespace

GameConfigAction::GameConfigAction() {
  SetName("GameConfigAction");
  // Constructing the action wipes the return target, so SetReturnParameters has to be called after
  // construction and before Finish needs the values.
  s_returnAction = nullptr;
  s_returnNext = 0;
}

GameConfigAction::~GameConfigAction() { ReleaseWidgets(); }

i32 GameConfigAction::Release(GameTask* t) {
  ReleaseWidgets();
  return TaskAction::Release(t);
}

void GameConfigAction::SetReturnParameters(TaskProc action, uintptr_t next) {
  s_returnAction = action;
  s_returnNext = next;
}
TaskProc GameConfigAction::GetReturnAction() { return s_returnAction; }
uintptr_t GameConfigAction::GetReturnNext() { return s_returnNext; }

// Reached from Close, Release and the destructor, so it must bear repetition: the root is
// destroyed once and then nulled. Resetting the records leaves no button with a pointer to an old
// widget.
void GameConfigAction::ReleaseWidgets() {
  if (m_root) GetUIFControl().DestroyItem(m_root);
  m_root = nullptr;
  for (Button& b : m_buttons) b = Button{};
}

void GameConfigAction::Invalidate() {
  if (drawTask) InvalidateTask(drawTask, nullptr);
}

// Maps a point to a track item, or kNone outside the tracks. The track items must be numbered
// consecutively in row order: (502, 190) lies in the band 182 to 217, row 1, and gives
// kOpacityTrack + 1.
i32 GameConfigAction::TrackItemAt(i32 x, i32 y) {
  if (x < kTrackLeft || x >= kTrackLeft + kTrackWidth) return kNone;
  for (u32 row = 0; row < kTrackCount; ++row)
    if (y >= kTrackRows[row] && y < kTrackRows[row] + kTrackBand) return kOpacityTrack + static_cast<i32>(row);
  return kNone;
}

// Reverses the mapping RunCommand uses for track clicks. Text speed and auto wait run backwards,
// with larger values further left: text speed 30 gives 199 - 60 = 139, and a click at offset 139
// gives 99 - 69 = 30 again.
i32 GameConfigAction::KnobOffset(u32 row) {
  const SystemInf& s = Live();
  switch (row) {
    case 0:
      return static_cast<i32>(s.GetWindowOpacity()) * kTrackWidth / 255;
    case 1:
      return kTrackWidth - 1 - static_cast<i32>(s.GetTextSpeed()) * kTrackWidth / 100;
    case 2:
      return kTrackWidth - 1 - static_cast<i32>(s.GetAutoWait()) * kTrackWidth / 5000;
    case 3:
      return static_cast<i32>(s.GetVolume(kMusicVolume)) * kTrackWidth / 255;
    case 4:
      return static_cast<i32>(s.GetVolume(kVoiceVolume)) * kTrackWidth / 255;
    case 5:
      return static_cast<i32>(s.GetVolume(kSeVolume)) * kTrackWidth / 255;
    default:
      return 0;
  }
}

// Clearing first keeps an earlier composition from showing through. Frame 0 is blended at the
// window opacity as a live preview, frame 1 goes over it at full strength; both must be redone
// whenever the opacity changes.
bool GameConfigAction::ComposeBase() {
  if (!m_base.ClsColor(0, nullptr)) return false;
  m_base.FillAlpha(0);
  const i32 opacity = Live().GetWindowOpacity();
  DrawPart(&m_base, m_base.GetAlpha(), static_cast<i32>(m_base.GetAlphaPitch()), m_picture.GetFrame(0), 0, 0, nullptr,
           opacity);
  DrawPart(&m_base, m_base.GetAlpha(), static_cast<i32>(m_base.GetAlphaPitch()), m_picture.GetFrame(1), 0, 0, nullptr,
           256);
  Invalidate();
  return true;
}

i32 GameConfigAction::Start() {
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "config : open (%u ms)", Now());
  // Taken before this screen has a draw task, so the thumbnails show the picture the player came
  // from, not the configuration screen. A failed capture is logged and the screen still opens.
  if (FrameStack* frames = GetFrameStack())
    if (!CaptureThumbnails(frames->GetCurrentFrameSurface(), GetLargeThumbnail(), GetSmallThumbnail())) TRACE_ERROR();
  RequestSystemSe(3);
  SetDrawEnabled(true);
  if (!LoadConfigPicture(&m_picture)) {
    pos = SRCPOS;
    Trace(&pos, 0, "error.");
    return -1;
  }
  if (!m_base.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey) || !m_base.CreateAlpha(8) || !ComposeBase()) {
    TRACE_ERROR();
    return -1;
  }
  if (GameTask* d = CreateDrawTask()) {
    const Rect screen{0, 0, 800, 600};
    d->SetRect(&screen);
    d->SetDrawPriority(0xFE000000u);
    AddTask(0, d, true);
  }
  m_root = CreateScreenRoot(this, kRootId, &m_rootBehaviour);
  if (!m_root) return -1;
  if (!BuildButtons()) return -1;
  // Comes after the steps that can fail, so an early -1 leaves the windows as they were.
  HideWindows();
  m_leaveStep = 0;
  m_fadeLevel = 0;
  // The clock starts after loading; otherwise a slow load would use up part of the 300 ms fade.
  m_timerStart = Now();
  m_root->Enable(true);
  SetState(1);
  return 0;
}

bool GameConfigAction::BuildButtons() {
  const bool replay = GetSaveModeKind() == kSceneReplay;
  for (u32 i = 0; i < kButtonCount; ++i) {
    Button& b = m_buttons[i];
    b = Button{};
    b.id = i;
    b.frame = i + 2;
    b.x = kPlaces[i].x;
    b.y = kPlaces[i].y;
    b.width = kPlaces[i].width;
    b.height = kPlaces[i].height;
    b.surface = m_picture.GetFrame(b.frame);
    UIFItemDesc desc;
    desc.id = i;
    desc.flags = kUIFCanFocus | kUIFTabStop;
    if (b.flags & 1) desc.flags |= kUIFHidden;
    desc.x = b.x;
    desc.y = b.y;
    desc.width = b.width;
    desc.height = b.height;
    // A scene replay can't be saved. State 3 both selects the disabled picture and makes OnButton
    // turn notifications away.
    if (replay && i == kSave) {
      desc.flags |= kUIFDisabled;
      b.pictureState = 3;
    }
    b.widget = GetUIFControl().CreateItem(m_root, "Button", &desc, nullptr);
    if (!b.widget) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

// Updates the button's picture state and, for codes that ApplyButtonCode accepts, records the id.
// The command itself waits for Menu, so no screen change happens inside a widget callback.
bool GameConfigAction::OnButton(UIFItem* button, u32 code) {
  Invalidate();
  Button* record = FindButtonRecord(m_buttons, button);
  if (!record) return true;
  if (record->pictureState == 3) return false;
  if (!ApplyButtonCode(&record->pictureState, code)) return true;
  // The tracks' left ends lie under the minus buttons: a mouse click there is
  // the track's alone, or one click would set the value and then step it.
  const InputPlus& in = g_InputPlus();
  // The left buttons cover x 335 to 404 and the tracks begin at 402, so the pixels 402 to 404
  // belong to both.
  if (code == kUIFButtonClicked && TrackItemAt(in.GetMouseX(), in.GetMouseY()) != kNone) return true;
  m_pressed = static_cast<i32>(record->id);
  return true;
}

void GameConfigAction::FadeIn() {
  Invalidate();
  // Capping the time at 300 makes the level end at exactly 255, which the test below needs; 150 ms
  // gives 127. The unsigned difference stays right when the tick counter wraps.
  const u32 t = std::min(Now() - m_timerStart, kFadeMs);
  m_fadeLevel = t * 255 / kFadeMs;
  if (IsAnyCommandInput() || Live().GetScreenEffect(false) == 0) m_fadeLevel = 255;
  if (m_fadeLevel == 255) SetState(2);
}

void GameConfigAction::Menu() {
  Invalidate();
  const u32 pressed = g_dwButtonPressed();
  if (pressed & kCloseKeys) {
    RequestSystemSe(4);
    m_result = kClose;
    Leave();
    return;
  }
  const InputPlus& in = g_InputPlus();
  if (pressed & kLeftClick) {
    const i32 track = TrackItemAt(in.GetMouseX(), in.GetMouseY());
    // Overrides a button recorded earlier, so one pass runs a single command.
    if (track != kNone) m_pressed = track;
  }
  if (m_pressed == kNone) return;
  const i32 item = m_pressed;
  // Cleared before the command runs, or the same press would be repeated on the next pass.
  m_pressed = kNone;
  switch (item) {
    case kSave:
    case kLoad:
      RequestSystemSe(1);
      m_result = item;
      Leave();
      return;
    case kSettings:
      GetScreenHostHooks().OpenSettingsTask();
      return;
    case kTitle:
      // Stored before the question, because AfterQuestion goes straight to Leave on a yes; a no
      // sets it back to 0.
      m_result = kTitle;
      if (Live().IsConfirm(kConfirmTitle) && GetSaveModeKind() != kSceneReplay) {
        Ask(kConfirmTitle, "タイトルへ戻ります。よろしいですか？");
      } else {
        RequestSystemSe(1);
        Leave();
      }
      return;
    case kQuit:
      m_result = kQuit;
      if (Live().IsConfirm(kConfirmQuit)) {
        Ask(kConfirmQuit, "ゲームを終了します。よろしいですか？");
      } else {
        RequestSystemSe(1);
        Leave();
      }
      return;
    case kClose:
      RequestSystemSe(4);
      m_result = kClose;
      Leave();
      return;
    default:
      RunCommand(item, in.GetMouseX());
      return;
  }
}

void GameConfigAction::RunCommand(i32 item, i32 mouseX) {
  RequestSystemSe(1);
  SystemInf& s = Live();
  const i32 dx = mouseX - kTrackLeft;
  bool volumes = false;
  switch (item) {
    case 0:
    case 1:
      // Item 0 asks for windowed mode and item 1 for full screen; the message goes out when the
      // requested mode differs from the current one.
      if (s.IsWindowMode() == (item == 1)) plat::SendMessage(MainWindow(), kMessageScreenMode, 0, 0);
      break;
    case 2:
    case 3:
    case kOpacityTrack: {
      const i32 now = s.GetWindowOpacity();
      // A click at offset 100 gives 100 * 256 / 200 = 128. The last track pixel, 199, gives 254,
      // so the full 256 is reached with the step button.
      s.SetWindowOpacity(static_cast<u32>(item == kOpacityTrack ? Clamp(dx * 256 / kTrackWidth, 0, 256)
                                                                : Clamp(now + (item == 2 ? -16 : 16), 0, 256)));
      if (!ComposeBase()) TRACE_ERROR();
      break;
    }
    case 4:
    case 5:
    case kTextSpeedTrack:
      // The left button raises the value and the right one lowers it, matching the reversed track:
      // offset 0 gives 99 and offset 199 gives 0.
      s.SetTextSpeed(static_cast<u32>(item == kTextSpeedTrack
                                          ? Clamp(99 - dx * 100 / kTrackWidth, 0, 100)
                                          : Clamp(static_cast<i32>(s.GetTextSpeed()) + (item == 4 ? 10 : -10), 0, 100)));
      break;
    case 6:
    case 7:
    case kAutoWaitTrack:
      s.SetAutoWait(static_cast<u32>(item == kAutoWaitTrack
                                         ? Clamp(4999 - dx * 5000 / kTrackWidth, 0, 5000)
                                         : Clamp(static_cast<i32>(s.GetAutoWait()) + (item == 6 ? 400 : -400), 0, 5000)));
      break;
    case 8:
    case 9:
    case kMusicTrack:
      if (item == kMusicTrack) s.SetVolume(kMusicVolume, Clamp(dx * 255 / kTrackWidth, 0, 255));
      else AddVolume(kMusicVolume, item == 8 ? -16 : 16);
      // Derived from the music volume just set, so it has to follow it: 100 gives 70, and 20 stops
      // at 0.
      s.SetVolume(kMusicUnderVoice, std::max(static_cast<i32>(s.GetVolume(kMusicVolume)) - 30, 0));
      volumes = true;
      break;
    case 10:
    case 11:
    case kVoiceTrack:
      if (item == kVoiceTrack) s.SetVolume(kVoiceVolume, Clamp(dx * 255 / kTrackWidth, 0, 255));
      else AddVolume(kVoiceVolume, item == 10 ? -16 : 16);
      volumes = true;
      break;
    case 12:
    case 13:
    case kSeTrack:
      if (item == kSeTrack) s.SetVolume(kSeVolume, Clamp(dx * 255 / kTrackWidth, 0, 255));
      else AddVolume(kSeVolume, item == 12 ? -16 : 16);
      volumes = true;
      break;
    case 14:
    case 15:
    case 16: {
      // Items 14 to 16 toggle voice categories 3 to 5.
      const u32 category = static_cast<u32>(item) - 11;
      s.SetCharaVoiceOn(category, !s.IsCharaVoiceOn(category));
      break;
    }
    case 17: {
      // One button stands for categories 0 to 2. If even one is on, a press turns the three off;
      // they come on together when none was.
      const bool allOff = !s.IsCharaVoiceOn(0) && !s.IsCharaVoiceOn(1) && !s.IsCharaVoiceOn(2);
      for (u32 category = 0; category < 3; ++category) s.SetCharaVoiceOn(category, allOff);
      break;
    }
    default:
      break;
  }
  if (volumes) ApplyVolumes();
  Invalidate();
}

// The caller must have set m_result. The text windows take over the new opacity here, before Close
// brings them back, and the disabled root accepts no more buttons during the fade.
void GameConfigAction::Leave() {
  m_leaveStep = 0;
  if (!TextWindowApplyOpacity() || !TextWindowRelayout()) TRACE_ERROR();
  if (m_root) m_root->Enable(false);
  SetState(5);
}

// The dialog gets pointers to two members, so this object must outlive it. State 3 reads the
// answer on its first run, which relies on the dialog holding this task up until it closes.
void GameConfigAction::Ask(u32 confirm, const char* text) {
  m_confirmAsked = confirm;
  m_answer = 0;
  m_dontAskAgain = 0;
  GetUIFControl().SetFocus(nullptr);
  m_root->Enable(false);
  const u32 style = Live().IsAutoSelectDefault() ? 0x11 : 1;
  if (!YesNoDialogOpen(&m_answer, text, "はい", "いいえ", style, &m_dontAskAgain)) {
    // Without the question the screen stays as after a "no".
    TRACE_ERROR();
    m_confirmAsked = 0;
    m_root->Enable(true);
    return;
  }
  SetState(3);
}

void GameConfigAction::AfterQuestion() {
  // Honoured for a no as well as a yes.
  if (m_dontAskAgain) SystemInf::ClearConfirm(m_confirmAsked, true);
  m_confirmAsked = 0;
  if (m_answer) {
    Leave();
    return;
  }
  m_root->Enable(true);
  m_result = 0;
  // Returns to the menu state directly, so the screen doesn't fade in a second time.
  SetState(2);
}

// Spread over several calls: the cross-fade starts while this screen is still drawn, the next call
// blanks it and restores the windows, and later calls wait for the transition before releasing
// widgets and draw task. Windows stay hidden when going to the title or quitting.
void GameConfigAction::Close() {
  if (m_leaveStep == 0) {
    CrossFade(kFadeMs, 0xFFFFFFFFu);
    m_leaveStep = 1;
    return;
  }
  if (m_leaveStep == 1) {
    Invalidate();
    m_fadeLevel = 0;
    if (m_result != kTitle && m_result != kQuit) RestoreWindows();
    m_leaveStep = 2;
    return;
  }
  if (IsTransitionRunning()) {
    // Input, or screen effects switched off, cuts the transition short; the release still waits
    // for a call that finds it stopped.
    if (IsAnyCommandInput() || Live().GetScreenEffect(false) == 0) StopTransition();
    return;
  }
  ReleaseWidgets();
  DestroyDrawTask();
  SetState(6);
}

i32 GameConfigAction::Finish() {
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "config : close (result %d)", m_result);
  switch (m_result) {
    case kSave:
      SetNextAction(OpenSaveFromConfig, 0);
      return 0;
    case kLoad:
      SetNextAction(OpenLoadFromConfig, 0);
      return 0;
    case kTitle:
      // A replay has its own way out instead of the script's return to the title.
      SetNextAction(GetSaveModeKind() == kSceneReplay ? EndReplayAction : ScriptReturnToTitle, 0);
      return 0;
    case kQuit:
      // A failed frame closes the program through its normal shut-down.
      return 1;
    default:
      // A plain close needs somewhere to go back to; without a return action the task fails.
      if (!s_returnAction) {
        TRACE_ERROR();
        return -1;
      }
      SetNextAction(s_returnAction, s_returnNext);
      return 0;
  }
}

i32 GameConfigAction::Execute(GameTask*) {
  switch (state) {
    case 0:
      return Start();
    case 1:
      FadeIn();
      return 0;
    case 2:
      Menu();
      return 0;
    case 3:
      AfterQuestion();
      return 0;
    case 5:
      Close();
      return 0;
    case 6:
      return Finish();
    default: {
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "error.");
      return -1;
    }
  }
}

i32 GameConfigAction::Draw(GameTask*) {
  CDDS* target = GetFrameStack() ? GetFrameStack()->GetDrawTarget() : nullptr;
  if (!target || m_fadeLevel == 0) return 0;
  // Scales 0 to 255 up to the blender's 0 to 256, so a finished fade is fully opaque.
  const i32 opacity = static_cast<i32>(m_fadeLevel) * 256 / 255;
  DrawPart(target, nullptr, 0, &m_base, 0, 0, nullptr, opacity);
  for (const Button& b : m_buttons) {
    if (!b.surface) continue;
    // A button's pictures are stacked vertically by state: state 3 of a 36 pixel button starts at
    // row 108.
    const i32 top = static_cast<i32>(b.pictureState) * b.height;
    const Rect source{0, top, b.width, top + b.height};
    DrawPart(target, nullptr, 0, b.surface, b.x, b.y, &source, opacity);
  }
  CDDS* knob = m_picture.GetFrame(kKnobFrame);
  // Each knob takes its height from the left step button of its row; row 3 uses entry 8, y 322.
  for (u32 row = 0; row < kTrackCount; ++row)
    DrawPart(target, nullptr, 0, knob, kTrackLeft + KnobOffset(row), kPlaces[2 + 2 * row].y, nullptr, opacity);
  const SystemInf& s = Live();
  // Indexed by button id. Entry 17 is ticked if one or more of categories 0 to 2 is on, the same
  // condition under which pressing it turns them off.
  const bool ticked[18] = {s.IsWindowMode(),     !s.IsWindowMode(),    false, false, false, false, false, false,
                           false,                false,                false, false, false, false, s.IsCharaVoiceOn(3),
                           s.IsCharaVoiceOn(4),  s.IsCharaVoiceOn(5),
                           s.IsCharaVoiceOn(0) || s.IsCharaVoiceOn(1) || s.IsCharaVoiceOn(2)};
  CDDS* tick = m_picture.GetFrame(kTickFrame);
  for (u32 i = 0; i < 18; ++i)
    if (ticked[i]) DrawPart(target, nullptr, 0, tick, kPlaces[i].x - 20, kPlaces[i].y, nullptr, opacity);
  return 0;
}
