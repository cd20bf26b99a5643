/*
 * Runs the settings dialog by giving a property dialog its page table and the callbacks for its
 * buttons. RunSettingDialog keeps one SettingDialogState that the callbacks share; its working
 * copy holds the edits until SettingOk writes them to the record. Sound values can reach the live
 * record earlier as a preview, which is why SettingCancel puts the opening ones back. After OK the
 * result is applied to the running game and saved. OpenSettingsTask runs the same dialog as a task
 * over a darkened snapshot of the screen.
 */
#include "Game/SystemOption/GameSettingProc.h"

#include <algorithm>

#include "Game/AppGlobals.h"
#include "Game/AppInit.h"
#include "Game/BgControl/BG.h"
#include "Game/EngineContext.h"
#include "Game/MainWindow.h"
#include "Game/ProgramStrings.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SurfaceUtility.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/SystemOption/SystemInfState.h"
#include "Game/TaskControler.h"
#include "Game/TaskUtility.h"
#include "Game/WindowControl/FaceWindow.h"
#include "Game/WindowControl/TextWindow.h"
#include "LibApp/DialogUtil.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibDx/DD.h"
#include "LibGame/InputPlus.h"
#include "LibGame/JoystickDevice.h"
#include "LibGame/LibGameContext.h"
#include "Platform/Cursor.h"
#include "Platform/DialogWindow.h"
#include "Platform/UserActivity.h"
#include "Game/SystemOption/SettingDialog.h"
#include "Game/SystemOption/SettingFormPages.h"

namespace {
// This and the next value are indexes into the confirm switches of the working copy: whether OK
// and Cancel ask first.
constexpr u32 kConfirmSettingOk = 9;
constexpr u32 kConfirmSettingCancel = 10;
constexpr i32 kToolTipWidth = 800;
constexpr u32 kWheelUnits = 120;

// The dialog opens on the page it closed on, the sound page the first time.
i32& LastPage() {
  // A reference, so RunSettingDialog can store the last page by assigning to the call. A negative
  // value means that no page has been remembered yet.
  i32& page = Engine().settings->lastSettingPage;
  if (page < 0) page = kSoundPageId;
  return page;
}

SettingDialogState* StateOf(void* state) { return static_cast<SettingDialogState*>(state); }

bool AskYesNo(plat::WindowHandle dialog, const char* text) {
  SrcPos pos = SRCPOS;
  // No is the default button, and any answer other than Yes counts as No.
  return ShowMessageBox(&pos, dialog, plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2,
                        ProgramStrings[PS_GameTitle], "%s", text) == plat::IDYES;
}

// Null in settings-only mode, so callers then leave the running sound alone.
SoundManager* LiveManager(const SettingWork& w) { return w.settingsOnly ? nullptr : GetSoundManager(); }
}  // namespace

// The row with id -1 ends the table, and SettingPageShown relies on it. A page's id is also its
// bit number in the groups of SettingReset, so the ids must stay in step with the kSettingGroup
// bits.
const SettingPageRow kSettingPages[] = {
    {kSoundPageId, -1, "サウンド", kSoundPageTemplate, SoundPageProc, 0, kSettingPageHasDefaults, kSoundPageHelp},
    {kCharaPageId, -1, "キャラクター", kCharaPageTemplate, CharaPageProc, 0, kSettingPageHasDefaults, kCharaPageHelp},
    {kTextPageId, -1, "テキスト", kTextPageTemplate, TextPageProc, 0, kSettingPageHasDefaults, kTextPageHelp},
    {kKeyPageId, -1, "キー", kKeyPageTemplate, KeyPageProc, 0, kSettingPageHasDefaults, kKeyPageHelp},
    {kMousePageId, -1, "マウス", kMousePageTemplate, MousePageProc, 0, kSettingPageHasDefaults, kMousePageHelp},
    {kConfirmPageId, -1, "確認メッセージ", kConfirmPageTemplate, ConfirmPageProc, 0, kSettingPageHasDefaults,
     kConfirmPageHelp},
    {kScreenPageId, -1, "画面", kScreenPageTemplate, ScreenPageProc, 0, kSettingPageHasDefaults, kScreenPageHelp},
    {kOtherPageId, -1, "その他", kOtherPageTemplate, OtherPageProc, 0, kSettingPageHasDefaults, kOtherPageHelp},
    {kInfoPageId, -1, "情報", kInfoPageTemplate, InfoPageProc, 0, 0, kInfoPageHelp},
    {-1, -1, nullptr, 0, nullptr, 0, 0, nullptr},
};

bool SettingInit(plat::WindowHandle, i32, void* state) {
  SettingDialogState* s = StateOf(state);
  if (!s) {
    TRACE_ERROR();
    return false;
  }
  s->work.Open(s->work.record, s->work.settingsOnly);
  // Kept for SettingCancel, because the live switches can change while the dialog is open. They
  // come from the working copy, so Open has to run first.
  s->openingBgmOn = s->work.bgmOn;
  s->openingSeOn = s->work.seOn;
  s->mixer.Take(s->work.settingsOnly);
  return true;
}

bool SettingDestroy(plat::WindowHandle, i32, void* state) {
  SettingDialogState* s = StateOf(state);
  if (!s) {
    TRACE_ERROR();
    return false;
  }
  s->mixer.Release();
  if (s->toolTip) plat::DestroyDialogWindow(s->toolTip);
  s->toolTip = nullptr;
  // Brings the running sound to the volumes the record holds now that the dialog goes away.
  if (IsSoundAvailable() && !s->work.settingsOnly)
    if (SoundManager* manager = GetSoundManager()) manager->ApplyVolumes();
  InvalidateScreen();
  return true;
}

bool SettingOk(plat::WindowHandle dialog, i32, void* state) {
  SettingDialogState* s = StateOf(state);
  if (!s) {
    TRACE_ERROR();
    return true;
  }
  SettingWork& w = s->work;
  // False refuses the OK, here after a No and below after a failed Write.
  if (w.confirm[kConfirmSettingOk] && !AskYesNo(dialog, "設定を確定します。\nよろしいですか？")) return false;
  SystemInf* live = w.record;
  if (!live) {
    TRACE_ERROR();
    return true;
  }
  // A changed face effect refreshes the running face before it is stored.
  if (((live->GetFaceEffectFlags() & 1) != 0) != w.faceEffect) FaceRequestRefresh();
  if (!w.Write(live, &GetKeyAssignInfo())) return false;
  // The stored sensitivity is held to 1..10 before it is scaled: 0 counts as 1 and gives 120, 15
  // counts as 10 and gives 1200.
  LibGame().wheel.SetUnitsPerNotch(std::clamp<i32>(live->GetWheelSensitivity(), 1, 10) * kWheelUnits);
  return true;
}

bool SettingCancel(plat::WindowHandle dialog, i32, void* state) {
  SettingDialogState* s = StateOf(state);
  if (!s) {
    TRACE_ERROR();
    return true;
  }
  if (s->work.confirm[kConfirmSettingCancel] &&
      !AskYesNo(dialog, "設定の変更内容を破棄して設定を終了します。\nよろしいですか？"))
    return false;
  s->work.RestoreOpeningVolumes();
  if (SystemInf* live = s->work.record) {
    // Compared before the two setters below; after them the record equals the opening values and
    // no difference could be seen.
    const bool switched = live->IsBgmOn() != s->openingBgmOn || live->IsSeOn() != s->openingSeOn;
    live->SetBgmOn(s->openingBgmOn);
    live->SetSeOn(s->openingSeOn);
    // Playback is refreshed only when a switch really went back, so a Cancel without such a change
    // does not disturb it.
    if (SoundManager* manager = LiveManager(s->work); manager && switched) manager->RefreshPlayback();
  }
  s->mixer.Restore();
  return true;
}

bool SettingReset(plat::WindowHandle dialog, i32 page, void* state) {
  SettingDialogState* s = StateOf(state);
  if (!s) {
    TRACE_ERROR();
    return true;
  }
  // Page -1 stands for all pages, and the question differs to match.
  const bool all = page == -1;
  if (!AskYesNo(dialog, all ? "全ての設定を初期状態に戻します。\nよろしいですか？"
                            : "現在のページの設定を初期状態に戻します。\nよろしいですか？"))
    return false;
  SettingWork& w = s->work;
  // One page gives one bit: page 2 gives 1 << 2 = 4. The range check keeps the shift below 32, and
  // a page outside it selects no group.
  const u32 groups = all ? kSettingGroupAll : (page >= 0 && page < 32 ? 1u << page : 0u);
  if (!w.Reset(groups)) {
    TRACE_ERROR();
    return false;
  }
  // Only the sound defaults go to the live record now. Those of the other groups wait in the
  // working copy until OK.
  if ((groups & kSettingGroupSound) && w.record) {
    // The previews follow the defaults at once, as a moved slider would.
    w.record->SetBgmOn(w.bgmOn);
    w.record->SetSeOn(w.seOn);
    w.record->SetVolume(0, w.volumes[0]);
    w.record->SetVolume(1, w.volumes[1]);
    s->mixer.Take(w.settingsOnly);
    if (SoundManager* manager = LiveManager(w)) {
      manager->ApplyVolumes();
      manager->RefreshPlayback();
    }
  }
  return true;
}

bool SettingPageShown(plat::WindowHandle dialog, i32 page, void* state) {
  SettingDialogState* s = StateOf(state);
  if (!s) {
    TRACE_ERROR();
    return false;
  }
  // The tool tips belong to the controls of the page shown, so each page gets a new window and the
  // old one goes first.
  if (s->toolTip) plat::DestroyDialogWindow(s->toolTip);
  s->toolTip = CreateToolTipWindow(nullptr, dialog, kToolTipWidth);
  const SettingPageRow* row = nullptr;
  for (const SettingPageRow* r = kSettingPages; r->id != -1; ++r)
    if (r->id == page) row = r;
  // Help is optional: a missing window, an unknown page or a page without help rows still lets the
  // page open.
  if (!s->toolTip || !row || !row->help) return true;
  // The rows end at control -1. The control and its label get the same text, and an id below 1
  // means there is none to attach it to.
  for (const SettingHelpRow* help = row->help; help->control != -1; ++help)
    for (i32 id : {help->control, help->label})
      if (id >= 1)
        if (plat::WindowHandle control = plat::FindDialogControl(dialog, id)) AddToolTip(s->toolTip, control, help->text);
  return true;
}

bool SettingPageLeaving(plat::WindowHandle, i32, void* state) {
  if (!state) {
    TRACE_ERROR();
    return false;
  }
  // Every page may be left; only a missing state refuses.
  return true;
}

i32 GetLastSettingPage() { return LastPage(); }

namespace {
// What OK changes in the running game, after the record was written.
bool ApplySettings(SystemInf& live, KeyAssignInfo& keys) {
  // Failures in the steps before the save are traced but do not stop the rest. The result is that
  // of Save alone.
  if (GameTask* face = GetFaceWindowTask()) InvalidateTask(face, nullptr);
  if (!TextWindowApplyOpacity() || !TextWindowRelayout()) TRACE_ERROR();
  if (!KeyAssignInfo::ApplyToInput(&g_InputPlus(), &keys)) TRACE_ERROR();
  if (MainWindow()) plat::SetWindowCursor(MainWindow(), GetCursorForSetting());
  plat::SetExecutionState(live.IsKeepDisplayOn());
  // The scaling is on only in full screen with the aspect fix; this call also turns it off when
  // either no longer holds.
  g_InputPlus().SetMouseYScaling(live.IsAspectFix() && !live.IsWindowMode());
  return SystemInf::Save();
}
}  // namespace

bool RunSettingDialog(plat::WindowHandle owner, SystemInf* settings, KeyAssignInfo* keys, bool settingsOnly) {
  // Both pointers or neither: a null pair means the game's own settings and keys, and a single one
  // is refused.
  if ((settings == nullptr) != (keys == nullptr)) {
    TRACE_ERROR();
    return false;
  }
  SystemInf& live = settings ? *settings : GetSystemInf();
  KeyAssignInfo& liveKeys = keys ? *keys : GetKeyAssignInfo();
  // Lives in this stack frame and reaches the callbacks as a bare pointer through desc.state, so
  // it must outlast the dialog.
  SettingDialogState state;
  state.work.record = &live;
  state.work.settingsOnly = settingsOnly;
  SettingListPropDesc desc;
  desc.firstPage = LastPage();
  desc.pages = kSettingPages;
  desc.rowSize = sizeof(SettingPageRow);
  desc.init = SettingInit;
  desc.destroy = SettingDestroy;
  desc.ok = SettingOk;
  desc.cancel = SettingCancel;
  desc.reset = SettingReset;
  desc.pageShown = SettingPageShown;
  desc.pageLeaving = SettingPageLeaving;
  desc.state = &state;
  SettingListProp dialog;
  if (!dialog.Create(&desc)) return false;
  // The game's pads are let go while the dialog runs (the key page opens
  // handles of its own), so presses made in it never reach the game after.
  for (JoystickDevice& pad : g_JoystickDevices())
    if (pad.IsAttached()) pad.Unacquire();
  const bool ok = dialog.Run(owner);
  // Done whatever the dialog returned, or the game would be left without its pads. A pad that
  // cannot be taken back is only traced.
  for (JoystickDevice& pad : g_JoystickDevices())
    if (pad.IsAttached() && !pad.Acquire()) TRACE_ERROR();
  // The page is remembered after Cancel as well; -1 leaves the earlier one in place.
  if (dialog.GetLastPage() != -1) LastPage() = dialog.GetLastPage();
  if (ok) {
    // A caller's own record was written by SettingOk and is copied into the game's here. When both
    // are the same object there is nothing to copy.
    if (&live != &GetSystemInf()) GetSystemInf() = live;
    if (&liveKeys != &GetKeyAssignInfo() && !GetKeyAssignInfo().CopyFrom(&liveKeys)) TRACE_ERROR();
    if (!ApplySettings(GetSystemInf(), GetKeyAssignInfo())) {
      TRACE_ERROR();
      return false;
    }
    return true;
  }
  // After a Cancel the running sound follows the restored record. The result is false for a plain
  // Cancel and for a failure alike, so callers cannot tell them apart.
  if (!settingsOnly)
    if (SoundManager* manager = GetSoundManager(); manager && !manager->ApplyVolumes()) {
      TRACE_ERROR();
      return false;
    }
  return false;
}

namespace {
// Work of the settings task, which runs SnapshotStep, RunDialogStep and EndSettings in turn, each
// setting the next as its action.
struct SettingsTaskWork : TaskWork {
  GameTask* snapshot = nullptr;
};

// The task has no picture of its own; the snapshot task holds what is seen behind the dialog.
i32 DrawNothing(GameTask*) { return 0; }

i32 EndSettings(GameTask* task) {
  task->SetFlags(0);
  task->CallAliveCallback(0);
  return 0;
}

i32 RunDialogStep(GameTask* task) {
  // In full screen the GDI surface has to be the visible one, or the dialog's windows would not
  // show.
  if (!GetSystemInf().IsWindowMode()) CDD::FlipGDI();
  ShowSettingDialog(MainWindow(), nullptr, nullptr, 0);
  // The dialog's result is not looked at: the task ends after OK and Cancel alike.
  task->SetAction(EndSettings, 0);
  return 0;
}

i32 SnapshotStep(GameTask* task) {
  auto* work = static_cast<SettingsTaskWork*>(task->GetWork());
  // A snapshot that cannot be made is no error; the dialog then opens without the darkened
  // picture.
  if (GameTask* snapshot = BgCreateSnapshotTask(&work->snapshot))
    if (auto* shot = static_cast<ScreenSnapshotWork*>(snapshot->GetWork())) DimSurface(&shot->surface);
  task->SetAction(RunDialogStep, 0);
  return 0;
}
}  // namespace

GameTask* OpenSettingsTask(GameTask** table) {
  CTaskControler* controler = GetTaskControler();
  // Checked before anything is created, so a refusal leaves nothing to undo. Without a controller
  // the check is passed over.
  if (controler && controler->HasPendingPush()) {
    TRACE_ERROR();
    return nullptr;
  }
  GameTask* task = nullptr;
  SettingsTaskWork* work = CreateTaskWithWork<SettingsTaskWork>(table, "", &task);
  if (!work) {
    TRACE_ERROR();
    return nullptr;
  }
  task->SetPriority(0);
  task->SetDrawPriority(0);
  // Actions and priorities are set before PushRootTask, so the task is complete when it is handed
  // over.
  task->SetAction(SnapshotStep, 0);
  task->SetDrawAction(DrawNothing, 0);
  PushRootTask(task);
  return task;
}
