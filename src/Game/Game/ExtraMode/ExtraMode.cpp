/*
 * Shows a grid of scene buttons with a back button and leaves either into a replay or to another
 * sub-mode. StartExtraModeAction creates the ExtraMode as the task's work, ExtraModeStepAction
 * calls Step until the state is 0, and LeaveExtraModeAction picks the way out by m_replayGroup.
 * States 1 to 6 open the page and wait for input; 7 leaves for the next mode, while 10 to 12 fade
 * out for a replay. Widgets report to OnNotify, which records a click in m_clicked for
 * StepInteractive to take. The layer tasks draw only what is invalidated, so each visible change
 * has to invalidate its area.
 */
#include "Game/Game/ExtraMode/ExtraMode.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Game/AppGlobals.h"
#include "Game/AppMode.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/FrameStack.h"
#include "Game/Game/ExtraMode/SubModeSwitch.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/GridCursor.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SystemOption/GameSettingProc.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibCompile/LabelDatabase.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlendParams.h"
#include "LibGame/InputPlus.h"
#include "LibGame/VarcLoader.h"
#include "Platform/MessageBox.h"

namespace {

constexpr const char* kLayoutEntry = "ExtraMode.4ag";
constexpr u32 kBackgroundFrame = 0, kBackFrame = 1, kSceneSheetFrame = 2, kCaptionFrame = 3;
constexpr u32 kColumns = 5, kRows = 3;
// A row of the scene sheet is 225 high, three times the height of a scene picture, so row 2 starts
// at 450.
constexpr i32 kSceneWidth = 100, kSceneHeight = 75, kSceneCellHeight = 225;
constexpr i32 kCaptionWidth = 316, kCaptionHeight = 32;
constexpr Rect kCaptionRect{454, 444, 454 + kCaptionWidth, 444 + kCaptionHeight};
// Two bits: either input alone is enough to leave.
constexpr u32 kRightOrCancel = 0x102;
constexpr u32 kMenuKey = 0x2000;
constexpr u32 kSettingsKey = 0x20000;
constexpr u32 kClosedTint = 0x643232;

// Indexed by button id, which is one less than the scene number: button 4 is scene 5.
constexpr ExtraSceneRow kScenes[ExtraMode::kSceneButtons] = {
    {1, "rm101"}, {2, "???"},  {3, "???"},  {4, "???"},  {5, "???"},  {6, "???"},  {7, "???"}, {8, "???"},
    {9, "???"},   {10, "???"}, {11, "???"}, {12, "???"}, {13, "???"}, {14, "???"}, {15, "???"}};

// Carries the ExtraMode to ItemProc, which is static and has no other way to reach it.
class ExtraRootBehaviour : public UIFBehaviour {
 public:
  explicit ExtraRootBehaviour(ExtraMode* mode) : mode(mode) {}
  ExtraMode* mode;
};

// Clears the pointer without freeing anything. LeaveExtraModeAction installs it once the work has
// been released.
i32 ForgetWork(GameTask* task) {
  task->SetWork(nullptr);
  return 0;
}

// The label of a scene in the replay file; false when the file or the
// label is not in the label database.
bool FindSceneLabel(const char* label, i32* group, u32* offset, bool traced) {
  *group = FindScenarioIndexByName(ExtraMode::kReplayFile);
  // With traced false the failure is silent, which suits BuildButtons, where a missing label just
  // closes a button. TakeClick passes true, as there the replay cannot go on.
  if (*group < 0) {
    if (traced) {
      SrcPos pos = SRCPOS;
      TraceMessageBox(&pos, nullptr, plat::MB_ICONERROR, "ExtraMode",
                      "シナリオファイル \"%s\" がラベルデータベースに存在していません。\n", ExtraMode::kReplayFile);
    }
    return false;
  }
  LabelRecord record{};
  if (!GetLabelByName(&record, static_cast<u32>(*group), label)) {
    if (traced) {
      SrcPos pos = SRCPOS;
      TraceMessageBox(&pos, nullptr, plat::MB_ICONERROR, "ExtraMode",
                      "シナリオファイル \"%s\" のラベル \"%s\" がラベルデータベースに存在していません。\n",
                      ExtraMode::kReplayFile, label);
    }
    return false;
  }
  *offset = record.offset;
  return true;
}

}  // namespace

// Scene 1 is open even when the save says nothing about it.
bool IsExtraSceneOpened(u32 scene) { return scene == 1 || GlobalSave::IsSceneOpened(scene) != 0; }

// An id out of range falls back to row 0, so the reference is valid for any id.
const ExtraSceneRow& ExtraMode::GetSceneRow(u32 id) { return kScenes[id < kSceneButtons ? id : 0]; }

// The tasks go first, because the draw task reads the items and the layout that are released after
// it.
ExtraMode::~ExtraMode() {
  KillTaskAndSlot(m_drawTask);
  KillTaskAndSlot(m_backTask);
  DestroyWidgets();
  m_layout.Release();
}

void ExtraMode::DestroyWidgets() {
  // Children go before the root. Each pointer is cleared, so a second call, as from BuildButtons
  // and then the destructor, finds nothing to destroy.
  for (UIFItem*& button : m_buttons)
    if (button) {
      GetUIFControl().DestroyItem(button);
      button = nullptr;
    }
  if (m_root) {
    GetUIFControl().DestroyItem(m_root);
    m_root = nullptr;
  }
}

// Returns false on the first failure, which ends the task action; what was built by then is
// released by the destructor.
bool ExtraMode::Initialize(const char* dataFolder, bool) {
  m_shared = GetSubModeCommon();
  for (ChocoItemA& item : m_items) item.opacity = 0;
  char archive[300];
  std::snprintf(archive, sizeof archive, "%s%s", dataFolder ? dataFolder : "", "gd.arc");
  char name[sizeof archive + 32];
  // This name, "gd.arc?ExtraMode.4ag" after the folder, serves the error reports; the loader takes
  // archive and entry separately.
  std::snprintf(name, sizeof name, "%s%c%s", archive, '?', kLayoutEntry);
  VarcLoader loader;
  if (const int code = loader.Open(archive, kLayoutEntry); code != 0) {
    ReportBrokenData(0, 2, static_cast<u32>(code), name);
    return false;
  }
  if (loader.LoadPicture(&m_layout) != 0) {
    ReportBrokenData(0, 0, 0, name);
    return false;
  }
  loader.Close();
  if (!BuildButtons()) {
    TRACE_ERROR();
    return false;
  }
  for (GameTask** slot : {&m_drawTask, &m_backTask}) {
    // Both tasks are made alike except for the layer, which is chosen by comparing the slot's
    // address.
    const u32 layer = slot == &m_drawTask ? 0x14000000u : 0x0A000000u;
    GameTask* task = CreateSubModeLayerTask(slot, 20, layer, this, "", false);
    if (!task) {
      TRACE_ERROR();
      return false;
    }
    // Without automatic invalidation the task redraws just the areas handed to InvalidateTask.
    // Both tasks start hidden, and StepShow shows the draw task.
    task->AddFlags(GameTask::kNoAutoInvalidate);
    task->RemoveFlags(GameTask::kVisible);
    task->CallVisibleCallback(0);
  }
  m_drawTask->SetDrawAction(DrawTaskDraw, 0);
  const Rect screen{0, 0, 800, 600};
  m_drawTask->SetRect(&screen);
  m_clicked = -1;
  m_focused = -1;
  // -1 means that no replay was chosen; LeaveExtraModeAction relies on it to tell the two ways out
  // apart.
  m_replayGroup = -1;
  return SetState(1);
}

bool ExtraMode::BuildButtons() {
  DestroyWidgets();
  UIFItemDesc rootDesc;
  rootDesc.id = kRootId;
  rootDesc.width = 800;
  rootDesc.height = 600;
  m_root = GetUIFControl().CreateItem(nullptr, "Item", &rootDesc, nullptr);
  if (!m_root) {
    TRACE_ERROR();
    return false;
  }
  // m_root gets a bare pointer, so the behaviour has to live as long as the item. Replacing the
  // old one is possible here because DestroyWidgets has removed the item that used it.
  m_rootBehaviour = std::make_unique<ExtraRootBehaviour>(this);
  m_root->SetBehaviour(m_rootBehaviour.get());
  m_root->SetProc(ItemProc);
  m_root->SetLayer(0);

  CDDS* sheet = m_layout.GetFrame(kSceneSheetFrame);
  for (u32 id = 0; id < kItemCount; ++id) {
    UIFItemDesc desc;
    desc.id = id;
    ChocoItemA& item = m_items[id];
    item = ChocoItemA{};
    if (id == kBackId) {
      desc.flags = kUIFCanFocus | kUIFTabStop;
      desc.x = 740, desc.y = 545, desc.width = 43, desc.height = 15;
      desc.neighbour[0] = kUIFNextInTree, desc.neighbour[1] = kUIFPrevInTree;
      desc.neighbour[2] = kUIFPrevInTree, desc.neighbour[3] = kUIFNextInTree;
      item.SetPicture(m_layout.GetFrame(kBackFrame), 0, 0);
      m_open[id] = 1;
    } else {
      // Button 7 is column 2, row 1: x = 44 + 216 = 260, y = 142 + 92 = 234, and its picture
      // starts at (200, 225) in the sheet.
      const u32 c = id % kColumns, r = id / kColumns;
      desc.flags = kUIFCanFocus;
      desc.x = 44 + 108 * static_cast<i32>(c), desc.y = 142 + 92 * static_cast<i32>(r);
      desc.width = kSceneWidth, desc.height = kSceneHeight;
      const u32 count = kSceneButtons;
      // The four neighbour slots are up, down, left and right, in that order.
      desc.neighbour[0] = GridMoveUp(count, kColumns, kRows, id);
      desc.neighbour[1] = GridMoveDown(count, kColumns, kRows, id);
      desc.neighbour[2] = GridMoveLeft(count, kColumns, kRows, id);
      desc.neighbour[3] = GridMoveRight(count, kColumns, kRows, id);
      // A scene the save opens but whose label the replay file lacks stays
      // closed: choosing it could only end the program.
      i32 group = -1;
      u32 offset = 0;
      m_open[id] = IsExtraSceneOpened(kScenes[id].scene) && FindSceneLabel(kScenes[id].label, &group, &offset, false);
      // A closed scene gets no picture; Draw gives it a tint at most.
      if (m_open[id]) item.SetPicture(sheet, kSceneWidth * static_cast<i32>(c), kSceneCellHeight * static_cast<i32>(r));
    }
    m_buttons[id] = GetUIFControl().CreateItem(m_root, "Button", &desc, nullptr);
    if (!m_buttons[id]) {
      TRACE_ERROR();
      return false;
    }
    item.widget = m_buttons[id];
    item.pictureState = 0;
    item.opacity = 256;
    const Point at{desc.x, desc.y};
    item.SetPosition(&at);
    item.SetSize(desc.width, desc.height);
    // The rectangle follows from position and size, so it is brought up to date after both are
    // set.
    item.UpdateRect();
  }
  return true;
}

bool ExtraMode::SetState(u32 state) {
  // The position in this table is the state number: 7 is StepLeave, 10 is StepStartReplayFade.
  // Inserting a handler shifts all later numbers, which the steps use as plain literals.
  static constexpr Handler kHandlers[kStateCount] = {
      &ExtraMode::StepIdle,        &ExtraMode::StepCheckFirst,      &ExtraMode::StepShow,
      &ExtraMode::StepWaitOpening, &ExtraMode::StepPrepareItems,    &ExtraMode::StepRunItems,
      &ExtraMode::StepInteractive, &ExtraMode::StepLeave,           &ExtraMode::StepToResume,
      &ExtraMode::StepResume,      &ExtraMode::StepStartReplayFade, &ExtraMode::StepBlank,
      &ExtraMode::StepWaitReplayFade};
  // A bad number leaves the state as it was, and the false passes through Step to fail the task.
  if (state >= kStateCount) return false;
  m_state = state;
  // The new handler first runs at the next Step, so each change of state takes at least one call.
  m_handler = kHandlers[state];
  return true;
}

bool ExtraMode::Step(u32 elapsedMs) {
  // Polled before the handler so that it sees a skip request made since the last step.
  if (m_shared) m_shared->CheckSkipInput();
  return (this->*m_handler)(elapsedMs);
}

bool ExtraMode::StepIdle(u32) { return true; }

// No state enters 8; it only passes on to the resume.
bool ExtraMode::StepToResume(u32) { return SetState(9); }

bool ExtraMode::StepCheckFirst(u32) {
  const u32* first = FindScenarioVariable("flgRmFirst");
  if (!first) {
    TRACE_ERROR();
    return false;
  }
  // While the flag is 0 the page is not shown at all: the first scene is chosen as if clicked, and
  // StepInteractive takes that click at the next step.
  if (*first == 0) {
    m_clicked = 0;
    return SetState(6);
  }
  // Started before StepShow changes the background, so the fade covers the change; StepWaitOpening
  // waits for its end.
  CrossFade(500, 0xFFFFFFFFu);
  return SetState(2);
}

void ExtraMode::StopTransitionOnSkip() {
  if (m_shared && m_shared->GetSkipRequest()) StopTransition();
}

bool ExtraMode::StepShow(u32) {
  StopTransitionOnSkip();
  BgSetSurface(m_layout.GetFrame(kBackgroundFrame));
  ShowSubModeLayerTask(m_drawTask);
  return SetState(3);
}

bool ExtraMode::StepWaitOpening(u32) {
  StopTransitionOnSkip();
  // Returning true without SetState keeps the same handler for the next step.
  if (IsTransitionRunning()) return true;
  return SetState(4);
}

bool ExtraMode::StepPrepareItems(u32) {
  // Drops any click made while the page was still opening.
  m_clicked = -1;
  m_resumeKind = 0;
  return SetState(5);
}

bool ExtraMode::StepRunItems(u32 ms) {
  const bool skip = m_shared && m_shared->GetSkipRequest();
  bool idle = true;
  for (ChocoItemA& item : m_items) {
    // Stopped before its update, so a skip can bring the items to rest within this step.
    if (skip) item.Stop();
    item.Update(ms);
    // Update has already run by this point, so one busy item does not keep the later ones from
    // moving.
    idle = idle && item.IsIdle();
  }
  // Null invalidates the whole task, since any of the items may have moved.
  InvalidateTask(m_drawTask, nullptr);
  return idle ? SetState(6) : true;
}

// Acts on one taken click. False means the replay label could not be found, which fails the task.
bool ExtraMode::TakeClick(i32 id) {
  if (m_shared) {
    m_shared->SetRememberedPage(0);
    // An earlier skip request is dropped here so that it does not cut the fade that follows the
    // click.
    m_shared->SetSkipRequest(0);
  }
  if (id >= static_cast<i32>(kSceneButtons)) {
    m_nextMode = SubModeCommon::kModeTitle;
    return SetState(7);
  }
  // OnNotify records clicks on open buttons only, but StepCheckFirst sets 0 without looking, so
  // the test is needed here too.
  if (id < 0 || !m_open[id]) return true;
  i32 group = -1;
  u32 offset = 0;
  if (!FindSceneLabel(kScenes[id].label, &group, &offset, true)) return false;
  // A group of 0 or more is what makes LeaveExtraModeAction start the story.
  m_replayGroup = group;
  m_replayOffset = offset;
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "extra mode : replay %s", kScenes[id].label);
  return SetState(10);
}

bool ExtraMode::StepInteractive(u32) {
  if (m_clicked != -1) {
    const i32 id = m_clicked;
    // Cleared before it is handled, so one click acts once. A click goes before any key pressed in
    // the same step.
    m_clicked = -1;
    return TakeClick(id);
  }
  const u32 pressed = g_dwButtonPressed();
  if (pressed & kRightOrCancel) {
    m_nextMode = SubModeCommon::kModeTitle;
    SetState(7);
    RequestSystemSe(2);
    GetUIFControl().SetFocus(m_buttons[kBackId]);
    // Set after SetFocus, because the focus notice can reach OnNotify, which would put state 1
    // back.
    m_items[kBackId].pictureState = 2;
    InvalidateItem(&m_items[kBackId]);
  } else if (pressed & kMenuKey) {
    // The popup menu and the settings leave the state alone, so the page goes on from here
    // afterwards.
    OpenSubModePopupMenu(GetRootTask());
  } else if (pressed & kSettingsKey) {
    if (!OpenSettingsTask(nullptr)) TRACE_ERROR();
  }
  return true;
}

bool ExtraMode::StepLeave(u32) {
  if (m_shared) m_shared->SetNextMode(m_nextMode);
  // Copied while the layers are still shown; if they were hidden first, their picture would be
  // missing from the copy.
  BgCopyScreen();
  HideTask(m_backTask);
  HideTask(m_drawTask);
  return SetState(0);
}

bool ExtraMode::StepResume(u32) {
  // Kind 0 repeats the whole opening, kind 1 just prepares the items again, and any other value
  // waits in this state.
  if (m_resumeKind == 0) return SetState(1);
  if (m_resumeKind == 1) return SetState(4);
  return true;
}

bool ExtraMode::StepStartReplayFade(u32) {
  // With a skip request no fade is started, and StepWaitReplayFade then passes unless another
  // transition is running. The music fades in either case.
  if (!m_shared || !m_shared->GetSkipRequest()) CrossFade(1000, 0xFFFFFFFFu);
  if (m_shared) m_shared->FadeOutMusic(1100);
  return SetState(11);
}

bool ExtraMode::StepBlank(u32) {
  for (GameTask* task : {m_backTask, m_drawTask}) {
    if (!task) continue;
    task->RemoveFlags(GameTask::kVisible);
    task->CallVisibleCallback(0);
  }
  // Set after the fade has begun, so the page fades to colour 0 instead of cutting to it.
  BgSetColor(0);
  return SetState(12);
}

bool ExtraMode::StepWaitReplayFade(u32) {
  StopTransitionOnSkip();
  if (IsTransitionRunning()) return true;
  return SetState(0);
}

void ExtraMode::InvalidateItem(ChocoItemA* item) {
  if (!m_drawTask || !item) return;
  const Rect now = item->GetRect(), before = item->GetPrevRect();
  // Both rectangles are needed: the old one to erase an item that moved, the new one to draw it.
  // The caption is added because a change of focus changes its text.
  InvalidateTask(m_drawTask, &now);
  InvalidateTask(m_drawTask, &before);
  InvalidateTask(m_drawTask, &kCaptionRect);
}

void ExtraMode::OnNotify(UIFItem* button, u32 code) {
  if (!button) return;
  const u32 id = button->GetId();
  // The id has to be in range before it indexes m_buttons; the comparison then rejects a widget
  // that is not one of this page's.
  if (id >= kItemCount || m_buttons[id] != button) return;
  ChocoItemA& item = m_items[id];
  const Rect before = item.GetRect();
  bool known = true;
  switch (code) {
    case kUIFButtonLeft:
    case 1:
      item.pictureState = 0;
      break;
    case kUIFCodeFocusGot:
      item.pictureState = 1;
      // A closed scene still takes state 1, which Draw shows as a tint, but it gets no caption and
      // no sound.
      if (m_open[id]) {
        m_focused = static_cast<i32>(id);
        RequestSystemSe(0);
      }
      break;
    case kUIFButtonPressed:
      item.pictureState = 2;
      break;
    case kUIFCodeFocusLost:
      item.pictureState = 0;
      m_focused = -1;
      break;
    case kUIFButtonClicked:
    case kUIFButtonDecide:
      item.pictureState = 1;
      if (m_open[id]) {
        // The click is only recorded; acting here would change the state from inside a widget's
        // message.
        m_clicked = static_cast<i32>(id);
        RequestSystemSe(id == kBackId ? 2 : 1);
      }
      break;
    default:
      known = false;
  }
  item.UpdateRect();
  const Rect after = item.GetRect();
  const bool moved = before.left != after.left || before.top != after.top || before.right != after.right ||
                     before.bottom != after.bottom;
  // An unknown code redraws only if the update moved the item.
  if (known || moved) InvalidateItem(&item);
}

i32 ExtraMode::ItemProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  if (message == kUIFFocusLost || message == kUIFFocusGot) return 0;
  if (message == kUIFNotify) {
    // The cast holds because this proc is set on the root alone, together with its
    // ExtraRootBehaviour.
    auto* root = static_cast<ExtraRootBehaviour*>(behaviour);
    auto* notify = static_cast<UIFNotifyData*>(data);
    if (root && root->mode && notify) root->mode->OnNotify(notify->child, notify->code);
    return 0;
  }
  return UIFItemDefaultProc(item, message, data, nullptr);
}

void ExtraMode::Draw(CDDS* target, const FrameUpdateList* updates) {
  if (!target) return;
  m_items[kBackId].Draw(target, updates);
  for (u32 id = 0; id < kSceneButtons; ++id) {
    ChocoItemA& item = m_items[id];
    if (m_open[id]) {
      item.Draw(target, updates);
    } else if (item.pictureState == 1 || item.pictureState == 2) {
      const Rect r = item.GetRect();
      const Rect size{0, 0, r.right - r.left, r.bottom - r.top};
      BlendFillMask(target, nullptr, 0, nullptr, r.left, r.top, kClosedTint, nullptr, 0, &size, 256, kBlendAdd,
                    updates);
    }
  }
  // The back button can hold the focus too, but has no caption.
  if (m_focused >= 0 && m_focused < static_cast<i32>(kSceneButtons)) {
    // Captions are stacked 32 high, one per button: button 4 uses the strip from 128 to 160.
    const Rect piece{0, kCaptionHeight * m_focused, kCaptionWidth, kCaptionHeight * m_focused + kCaptionHeight};
    CDDS* captions = m_layout.GetFrame(kCaptionFrame);
    if (captions)
      BlendBltList(target, nullptr, 0, nullptr, kCaptionRect.left, kCaptionRect.top, captions, captions->GetAlpha(),
                   static_cast<i32>(captions->GetAlphaPitch()), &piece, 256, kBlendNormal, nullptr, updates);
  }
}

i32 ExtraMode::DrawTaskDraw(GameTask* task) {
  auto* mode = static_cast<ExtraMode*>(task->GetWork());
  CDDS* target = GetFrameStack() ? GetFrameStack()->GetDrawTarget() : nullptr;
  if (mode) mode->Draw(target, GetFrameUpdateList());
  return 0;
}

i32 StartExtraModeAction(GameTask* task) {
  SetDrawEnabled(true);
  // Has to be read before CreateSubModeCommon, which makes the pointer non-null.
  const bool existed = GetSubModeCommon() != nullptr;
  if (!CreateSubModeCommon(DataFolder(), -1, nullptr, 0)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "%s : 共通ワーク初期化に失敗しました。\n", "");
    return TaskActionFailed(SRCPOS);
  }
  SubModeCommon* shared = GetSubModeCommon();
  // Set by LeaveExtraModeAction when a replay started here, so the music that faded out is started
  // again.
  if (shared->GetReturning()) {
    shared->PlayMusic(-1, 1000);
    shared->SetReturning(0);
    shared->SetSkipRequest(0);
  }
  // Work of this type is used again; anything else is released before the task gets a new
  // ExtraMode.
  auto* mode = dynamic_cast<ExtraMode*>(task->GetWork());
  if (!mode) {
    ReleaseTaskWork(task);
    mode = new (std::nothrow) ExtraMode;
    if (!mode) return TaskActionFailed(SRCPOS);
    task->SetWork(mode);
    task->SetReleaseCallback(ReleaseTaskWork);
  }
  if (!mode->Initialize(DataFolder(), existed)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "%s : ワーク初期化に失敗しました。\n", "");
    return TaskActionFailed(SRCPOS);
  }
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "extra mode : start");
  task->SetAction(ExtraModeStepAction, 0);
  SetAppMode(kAppModeOption);
  return 2;
}

i32 ExtraModeStepAction(GameTask* task) {
  auto* mode = dynamic_cast<ExtraMode*>(task->GetWork());
  if (!mode || !mode->Step(GetFrameElapsed())) return TaskActionFailed(SRCPOS);
  // State 0 is reached both from StepLeave and from the end of the replay fade, so the leaving
  // action has to sort them out.
  if (mode->GetState() == 0) task->SetAction(LeaveExtraModeAction, 0);
  return 0;
}

i32 LeaveExtraModeAction(GameTask* task) {
  BgCopyScreen();
  auto* mode = dynamic_cast<ExtraMode*>(task->GetWork());
  if (mode && mode->GetReplayGroup() >= 0) {
    if (!SetStartPosition(static_cast<u32>(mode->GetReplayGroup()), mode->GetReplayOffset())) TRACE_ERROR();
    task->SetAction(StartExtraPlayAction, 0);
    // Tells the next StartExtraModeAction that it is coming back from a replay.
    if (SubModeCommon* shared = GetSubModeCommon()) shared->SetReturning(1);
  } else {
    SrcPos pos = SRCPOS;
    Trace(&pos, 1, "extra mode : leave for sub-mode %d", mode ? mode->GetNextMode() : -1);
    task->SetAction(SubModeSwitchAction, 0);
  }
  // Released last, since the replay position and the next mode are read from it above. The
  // callback is then replaced so that the work is not released a second time.
  ReleaseTaskWork(task);
  task->SetReleaseCallback(ForgetWork);
  return 0;
}
