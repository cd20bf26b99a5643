/*
 * Gives the story commands their shared view of input, windows and sounds. The input tests combine
 * the wheel, held fast-forward and newly pressed buttons, and feed the auto, skip and effect-skip
 * states. The window routines walk the task slots through one lookup, then bring the text window,
 * wait icon and GUI peers into line, since those keep state apart from their tasks. The wait hooks
 * pass some of these services to the control-flow commands.
 */
#include "Game/Scenario/ScenarioUtility.h"

#include <cstring>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppMode.h"
#include "Game/ProgramStrings.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/GuiControl.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/SystemTray.h"
#include "Game/WindowControl/FaceWindow.h"
#include "Game/WindowControl/TextWindow.h"
#include "Game/WindowControl/WaitIcon.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"
#include "LibGame/WheelAccumulator.h"

GameTask** GetWindowTaskTable() { return GetScenarioState().windowTasks; }
// Four slots are answered by the window code itself and not by the table, so loops must come
// through here rather than index the table. An unused slot, or one from 8 up, gives null.
GameTask* GetWindowTask(u32 slot) {
  if (slot == kTextWindowTask) return GetTextWindowTask();
  if (slot == kWaitIconTask) return GetWaitIconTask();
  if (slot == kSystemTrayTask) return SystemTrayGetTask();
  if (slot == kFaceWindowTask) return GetFaceWindowTask();
  return slot < kWindowTaskCount ? GetWindowTaskTable()[slot] : nullptr;
}

namespace {

// Either wheel direction counts here, but only while the setting lets the wheel advance the text.
bool WheelNotch() { return GetSystemInf().IsWheelDownNext() && g_WheelAccumulator().GetWheelNotches() != 0; }

}  // namespace

bool IsWaitSkipInput() {
  // Fast-forward counts for as long as it is held; the masked buttons count only when newly
  // pressed.
  const InputPlus& in = g_InputPlus();
  return WheelNotch() || (in.GetHeld() & kButtonFastForward) || (in.GetPressed() & 0x7D83);
}

bool IsAnyCommandInput() {
  const InputPlus& in = g_InputPlus();
  // This mask is not simply a wider one: bit 0x1000 passes IsWaitSkipInput but not this test.
  return WheelNotch() || (in.GetHeld() & kButtonFastForward) || (in.GetPressed() & 0x80026DFBu);
}

bool IsAdvanceRequested() {
  const InputPlus& in = g_InputPlus();
  // Only negative notches advance; a positive turn, which WheelNotch accepts, does not.
  if (GetSystemInf().IsWheelDownNext() && g_WheelAccumulator().GetWheelNotches() < 0) return true;
  return (in.GetHeld() & kButtonFastForward) || (in.GetPressed() & (kButtonLeft | kButtonDecide)) || IsSkipMode();
}

void EndAutoSkipByClick() {
  if (GetSystemInf().IsClickStopsAuto()) SetAutoMode(false);
  if (GetSystemInf().IsClickStopsSkip()) SetSkipMode(false);
}

void StopAutoSkipOnInput() {
  if (IsWaitSkipInput()) EndAutoSkipByClick();
}

bool IsSkipping() { return IsEffectSkipRequested() || IsSkipMode(); }

bool PollWaitSkip() {
  // The input is turned into the effect-skip request, which IsSkipping reads too, so one press can
  // cut more than the wait being polled.
  if (IsWaitSkipInput()) SetEffectSkipRequested(true);
  return IsEffectSkipRequested();
}

bool IsFastForwardHeld(GameTask*) {
  const InputPlus& in = g_InputPlus();
  return GetSystemInf().IsLinkStopsSkip() && (in.GetHeld() & kButtonFastForward) &&
         !(in.GetPressed() & kButtonFastForward) && GetStoryPeers().textWindow->HasSelectedLink();
}

void HideWindows() {
  for (u32 i = 0; i < kWindowTaskCount; ++i)
    if (GameTask* t = GetWindowTask(i)) HideTask(t);
  GetStoryPeers().textWindow->Hide();
  GetStoryPeers().waitIcon->SetVisible(false);
}

// Shows the tasks again, but does not undo the SetVisible(false) that HideWindows gave the wait
// icon.
void RestoreWindows() {
  for (u32 i = 0; i < kWindowTaskCount; ++i)
    if (GameTask* t = GetWindowTask(i)) ShowTask(t);
  if (GetStoryPeers().textWindow->Exists()) GetStoryPeers().textWindow->Show();
}

void CloseWindows() {
  for (u32 i = 0; i < kWindowTaskCount; ++i) {
    GameTask* t = GetWindowTask(i);
    if (!t) continue;
    // The wait icon's task is only hidden here, while KillMessageWindows and ResetScenarioScreen
    // kill it.
    if (i == kWaitIconTask) HideTask(t);
    else KillTask(t);
  }
  GetStoryPeers().textWindow->Kill();
  GetStoryPeers().waitIcon->SetVisible(false);
}

void KillMessageWindows() {
  for (u32 slot : {kFaceWindowTask, kTextWindowTask, kWaitIconTask})
    if (GameTask* t = GetWindowTask(slot)) KillTask(t);
  GetStoryPeers().textWindow->Kill();
  GetStoryPeers().screens->FaceClose();
}

void HideMessageWindows() {
  for (u32 slot : {kTextWindowTask, kFaceWindowTask, kWaitIconTask})
    if (GameTask* t = GetWindowTask(slot)) HideTask(t);
  GetStoryPeers().textWindow->Hide();
  GetStoryPeers().waitIcon->SetVisible(false);
}

// The bits combine freely: 0x13 closes the face window (0x1) and the text window with its wait
// icon and GUI control 0 (0x2), and deletes objects and their presets (0x10). Bit 0x8 is the
// choice menu.
void CloseWindowsByFlags(u32 flags) {
  if ((flags & 0x1) && GetWindowTask(kFaceWindowTask)) KillTask(GetWindowTask(kFaceWindowTask));
  if ((flags & 0x8) && GetWindowTask(kChoiceMenuTask)) KillTask(GetWindowTask(kChoiceMenuTask));
  if (flags & 0x2) {
    if (GameTask* t = GetWindowTask(kTextWindowTask)) KillTask(t);
    GetStoryPeers().textWindow->Kill();
    GetStoryPeers().waitIcon->SetVisible(false);
    GetGuiControl().RemoveControl(0);
  }
  if ((flags & 0x10) && GetObjectManager()) {
    GetObjectManager()->DeleteAllObjects();
    GetObjectManager()->DeleteAllPresets();
  }
}

// The sound presets stay; ResetScenarioScreen with its sounds argument set deletes those as well.
void ClearScenarioSounds() {
  if (SoundManager* sound = GetSoundManager()) sound->DeleteAllObjects();
}

// The first argument has no effect. Windows, GUI controls and text always go; objects and sounds
// go only on request, each together with its presets.
void ResetScenarioScreen(u32, bool objects, bool sounds) {
  for (u32 i = 0; i < kWindowTaskCount; ++i)
    if (GameTask* t = GetWindowTask(i)) KillTask(t);
  GetStoryPeers().textWindow->Kill();
  if (objects && GetObjectManager()) {
    GetObjectManager()->DeleteAllObjects();
    GetObjectManager()->DeleteAllPresets();
  }
  if (sounds && GetSoundManager()) {
    GetSoundManager()->DeleteAllObjects();
    GetSoundManager()->DeleteAllPresets();
  }
  GetStoryPeers().gui->RemoveAll();
  GetStoryPeers().textWindow->ClearText();
}

int ReportForbiddenScript(const char* name) {
  SrcPos pos = SRCPOS;
  return ShowMessageBox(&pos, nullptr, 0, ProgramStrings[PS_GameTitle],
                        "指定されたスクリプト \"%s\" は現在使用が禁止されています。", name ? name : "");
}

// A length of 3 stores four bytes and reports 3, the added zero not being counted. A refused call
// leaves the earlier contents in place. The source must not lie inside this buffer, because the
// copy replaces the storage it would be read from.
bool SizedBuffer::Assign(const void* bytes, i32 length) {
  if (length < 0 || !bytes) {
    TRACE_ERROR();
    return false;
  }
  m_bytes.assign(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + length);
  m_bytes.push_back('\0');
  m_length = length;
  return true;
}

// Data() is null after this, whereas an Assign of length 0 leaves a valid empty string.
void SizedBuffer::Free() {
  m_bytes.clear();
  m_length = 0;
}

namespace {

// The leading :: selects the global functions; without it the first two members would call
// themselves.
class StoryWaitHooks : public ScriptWaitHooks {
 public:
  void StopAutoSkipOnInput() override { ::StopAutoSkipOnInput(); }
  bool IsWaitSkipInput() override { return ::IsWaitSkipInput(); }
  void SetTextWindowWaitState(u32 state) override { GetStoryPeers().textWindow->SetWaitState(state); }
  bool ShowWaitIcon(u32 type) override { return GetStoryPeers().waitIcon->Show(type); }
};

}  // namespace

void InstallStoryWaitHooks() {
  ScenarioState& s = GetScenarioState();
  // Created once and reused on later installs. The state owns the object, and the peer is handed
  // only a plain pointer to it.
  if (!s.storyHooks) s.storyHooks = std::make_unique<StoryWaitHooks>();
  s.waitHooks.Set(s.storyHooks.get());
}

StoryPeers& GetStoryPeers() { return GetScenarioState().peers; }

void DefaultGuiControls::RemoveAll() { GetGuiControl().RemoveAll(); }
