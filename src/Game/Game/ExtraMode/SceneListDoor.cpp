/*
 * Runs a one-button panel and then a scrolling roll as one small sub-mode. Step polls both objects
 * each frame and moves m_state forward from opening to choosing, closing and rolling; the button
 * callback reaches it only through the panel's chosen flag. The panel draws from the door's layout
 * picture, while the roll loads the same art into a picture of its own. The task actions at the
 * end fit the door into the shared sub-mode chain templates.
 */
#include "Game/Game/ExtraMode/SceneListDoor.h"

#include "Game/Game/BgmMode/SubModeChain.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/TaskUtility.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/Trace.h"

namespace {

// The panel's fades and the roll's own settings: four rows rising from the
// lower half at 60 pixels a second for eight seconds, music 3 once, a
// second and a half of fade-out; a fresh skip input ends it early.
constexpr i32 kRowSpacing[SceneListDoor::kRowCount] = {16, 16, 16, 16};
// In 8000 ms at 60 pixels per 1000 ms the rows rise 480 pixels, so a row that starts at 420 ends
// at -60, above the top of the screen.
constexpr double kRisePerPeriod = 60;
constexpr i32 kRollStartY = 420;
constexpr u32 kRollPeriod = 1000, kRollDuration = 8000, kRollFade = 1500;
constexpr i32 kRollMusic = 3;

// The roll's key-frame values: the column's band, which moves up with the
// rows and is invalidated anew at each key.
constexpr u32 kBandKeys[3][RmScrollRoll::kValueWords] = {
    {0, 200, 400, 600, 600}, {0, 200, 280, 600, 600}, {0, 200, 160, 600, 600}};
constexpr i32 kBandStep = 2000;

constexpr Rect kScreen{0, 0, 800, 600};

}  // namespace

// ---- the panel ----

bool SceneListPanel::Open(SubModeCommon* shared, Picture004* layout) {
  // Set before Initialize is given DrawAction, which draws nothing while m_layout is null. The
  // panel keeps only the pointer, so the layout has to outlive it.
  m_layout = layout;
  m_chosen = false;
  m_buttonState = kButtonNormal;
  if (!Initialize(shared, DrawAction)) return false;
  for (u32 i = 0; i < 2; ++i) GetLayerTask(i)->SetRect(&kScreen);
  ButtonRecord button;
  button.id = kButtonId;
  button.x = kButtonX;
  button.y = kButtonY;
  button.width = kButtonWidth;
  button.height = kButtonHeight;
  GetButtons().RemoveAll();
  if (!GetButtons().AddButton(&button)) return false;
  GetButtons().SetEventCallback(OnButtonEvent, this);
  return GetButtons().SetState(1);
}

void SceneListPanel::SetButtonState(u32 state) {
  if (state == m_buttonState) return;
  m_buttonState = state;
  // Only the second layer shows the button, so a state change leaves the background layer alone.
  if (GetLayerTask(1)) InvalidateTask(GetLayerTask(1), nullptr);
}

bool SceneListPanel::OnButtonEvent(u32 event, const ButtonRecord* button, void* context) {
  auto* panel = static_cast<SceneListPanel*>(context);
  if (!panel || !button || button->id != kButtonId) return true;
  switch (event) {
    case kButtonEventFocus:
    case kButtonEventLeft:
      panel->SetButtonState(kButtonLit);
      break;
    case kButtonEventPress:
      panel->SetButtonState(kButtonPressed);
      break;
    case kButtonEventBlur:
      panel->SetButtonState(kButtonNormal);
      break;
    // A click and a decide input both count as the choice. The flag stays set until the next Open,
    // so Step can pick it up in a later frame.
    case kButtonEventClick:
    case kButtonEventDecide:
      panel->SetButtonState(kButtonLit);
      panel->m_chosen = true;
      break;
    default:
      break;
  }
  return true;
}

i32 SceneListPanel::DrawAction(GameTask* task) {
  auto* panel = task ? static_cast<SceneListPanel*>(task->GetWork()) : nullptr;
  if (!panel || !panel->m_layout) return 0;
  // Both layers share this action; comparing the task with layer 0 tells the background from the
  // button.
  if (task == panel->GetLayerTask(0)) {
    if (CDDS* back = panel->m_layout->GetFrame(SceneListDoor::kPanelFrame)) BlitArtFrame(back, 0, 0, 256);
    return 0;
  }
  if (CDDS* cells = panel->m_layout->GetFrame(SceneListDoor::kButtonFrame)) {
    // The state picks a 40-pixel strip of the frame: pressed is 2, so rows 80 to 120 are drawn.
    const i32 top = static_cast<i32>(panel->m_buttonState) * kButtonHeight;
    BlitArt(cells, Rect{0, top, kButtonWidth, top + kButtonHeight}, kButtonX, kButtonY, 256);
  }
  return 0;
}

// ---- the door ----

SceneListDoor::~SceneListDoor() {
  // Members are destroyed in reverse order, so m_band and m_definition would go before m_roll.
  // Releasing the roll here happens while both still exist.
  m_roll.Release();
  m_panel.Release();
}

bool SceneListDoor::Initialize(const char* dataFolder, bool) {
  m_shared = GetSubModeCommon();
  // Only the pointer is stored and StartRoll reads it much later, so the caller's string has to
  // stay valid until then.
  m_dataFolder = dataFolder;
  // The highest frame used is the last row, 2 + 4 - 1 = 5, so a layout with fewer than 6 frames is
  // refused.
  if (!m_shared || !LoadWindowArt(&m_layout, dataFolder, "gd.arc", "SceneList.4ag") ||
      m_layout.GetCount() < kFirstRowFrame + kRowCount) {
    TRACE_ERROR();
    return false;
  }
  if (!m_panel.Open(m_shared, &m_layout)) {
    TRACE_ERROR();
    return false;
  }
  m_state = kOpenPanel;
  return true;
}

bool SceneListDoor::StartRoll() {
  m_definition = RmScrollRollDefinition{};
  m_definition.spacing = kRowSpacing;
  m_definition.firstFrame = kFirstRowFrame;
  m_definition.x = 400;
  m_definition.alignment = RmScrollRollDefinition::kAlignCentre;
  m_definition.period = kRollPeriod;
  m_definition.duration = kRollDuration;
  m_definition.fadeTime = kRollFade;
  m_definition.music = kRollMusic;
  m_definition.skippable = 1;
  const KeyFrameTriple keys[3] = {
      {kBandStep, 0, kBandKeys[0]}, {kBandStep, 0, kBandKeys[1]}, {kBandStep, 0, kBandKeys[2]}};
  // The order matters: the roll is initialised before its picture is loaded, and the band is built
  // and bound before the player starts. The first failure ends the chain.
  if (!m_roll.Initialize(&m_definition, kRowCount, kRisePerPeriod, kRollStartY) ||
      !LoadWindowArt(&m_roll.GetPicture(), m_dataFolder, "gd.arc", "SceneList.4ag") ||
      !m_band.Build(3, keys, KeyFrameSequence::kLoopOnce) || !m_roll.InitPlayer(1) ||
      !m_roll.GetPlayer().Bind(0, &m_band) || !m_roll.GetPlayer().SetInterpolator(KeyFramePlayer::NearestKey) ||
      !m_roll.GetPlayer().Start(0)) {
    TRACE_ERROR();
    return false;
  }
  return m_roll.SetState(1);
}

bool SceneListDoor::Step(u32 elapsedMs) {
  if (!m_panel.Step(elapsedMs) || !m_roll.Step(elapsedMs)) return false;
  SrcPos pos = SRCPOS;
  switch (m_state) {
    case kOpenPanel:
      Trace(&pos, 1, "scene list : open");
      m_state = kChoose;
      return m_panel.SetState(3);
    case kChoose:
      if (!m_panel.IsChosen()) return true;
      Trace(&pos, 1, "scene list : chosen");
      m_state = kClosePanel;
      return m_panel.SetState(6);
    case kClosePanel:
      if (!m_panel.IsClosed()) return true;
      Trace(&pos, 1, "scene list : roll");
      m_state = kRoll;
      return StartRoll();
    case kRoll:
      // StartRoll leaves the roll in state 1, so a 0 here is taken as its end, whether by time or
      // by skip.
      if (m_roll.GetState() != 0) return true;
      Trace(&pos, 1, "scene list : roll ended after %u ms%s", m_roll.GetElapsed(), m_roll.GetSkip() ? " (skipped)" : "");
      m_shared->SetNextMode(SubModeCommon::kModeTitle);
      m_state = kDone;
      return true;
    default:
      return true;
  }
}

i32 StartSceneListDoorAction(GameTask* task) {
  return StartSubModeChain<SceneListDoor>(task, SceneListDoorStepAction);
}

i32 SceneListDoorStepAction(GameTask* task) {
  return StepSubModeChain<SceneListDoor>(task, LeaveSceneListDoorAction);
}

i32 LeaveSceneListDoorAction(GameTask* task) { return LeaveSubModeChain(task); }
