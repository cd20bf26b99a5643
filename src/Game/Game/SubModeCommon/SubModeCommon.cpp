/*
 * Holds what the sub-modes share: the picture frames, the current music, the skip request and the
 * selected character, kept in one object owned by a task. CreateSubModeCommon makes that task or
 * reuses a living one, and the task's release callback deletes the object and clears the shared
 * pointer. The layer functions make, show and order tasks whose work belongs to other components.
 * The remaining functions choose wipes and turn button numbers into modes.
 */
#include "Game/Game/SubModeCommon/SubModeCommon.h"

#include <cstdio>
#include <new>

#include "Game/EngineContext.h"
#include "Game/PopupMenuTask.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/TaskUtility.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/VarcArchive.h"

namespace {

constexpr const char* kLayoutEntry = "SubModeCommon.4ag";

i32 NoLayerAction(GameTask*) { return 0; }

// The work of a layer task belongs to the component that made it.
i32 ForgetLayerWork(GameTask* task) {
  task->SetWork(nullptr);
  return 0;
}

i32 ReleaseCommon(GameTask* task) {
  auto* common = static_cast<SubModeCommon*>(task->GetWork());
  SubModeState& state = GetSubModeState();
  // The shared pointer is cleared before the delete so that GetSubModeCommon can't return a dead
  // object, and only if it still points to this one.
  if (state.common == common) state.common = nullptr;
  delete common;
  task->SetWork(nullptr);
  return 0;
}

}  // namespace

SubModeState& GetSubModeState() { return *Engine().subModes; }

SubModeCommon::~SubModeCommon() {
  for (CDDS& frame : m_frames) frame.Release();
}

bool SubModeCommon::Initialize(const char* dataFolder, i32 music) {
  if (!dataFolder) {
    TRACE_ERROR();
    return false;
  }
  // Nothing is put between the two parts, so dataFolder must end with its separator: "data/" gives
  // "data/gd.arc".
  std::snprintf(m_archivePath, sizeof m_archivePath, "%s%s", dataFolder, "gd.arc");
  m_character = 0;
  m_rememberedPage = 0;
  // This sets what counts as the current music; if it is 1, the PlayMusic call below returns at
  // once.
  if (music != -1) m_currentMusic = music;
  PlayMusic(1, 0);
  return true;
}

bool SubModeCommon::LoadFrame(u32 k) {
  if (k >= kFrameCount) return false;
  CDDS& surface = m_frames[k];
  // A surface that already has a size counts as loaded, so repeated calls cost nothing.
  if (surface.GetWidth() > 0 && surface.GetHeight() > 0) return true;
  char name[sizeof m_archivePath + 32];
  std::snprintf(name, sizeof name, "%s%c%s", m_archivePath, '?', kLayoutEntry);
  BoundedFile file;
  const int code = VarcOpenEntry(&file, m_archivePath, kLayoutEntry, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (code != 0) {
    ReportBrokenData(0, 2, static_cast<u32>(code), name);
    return false;
  }
  u8 key[320];
  const u32 keyLength = MakePictureKeyFromPath(kLayoutEntry, key);
  const bool read = LoadPictureFrame(&surface, &file, k, name, key, keyLength, DDSCAPS_SYSTEMMEMORY, kNoColorKey, true);
  // Closed before the result is looked at, so that success and failure both leave the file closed.
  file.Close();
  if (!read) {
    // A partly read surface must not pass the size test above on a later call.
    surface.Release();
    ReportBrokenData(0, 0, k, name);
    return false;
  }
  return true;
}

CDDS* SubModeCommon::GetFrame(u32 k) { return k < kFrameCount ? &m_frames[k] : nullptr; }

void SubModeCommon::PlayMusic(i32 music, u32 fadeMs) {
  if (music == m_currentMusic) return;
  // With -1 the number is kept and the test for music already playing is skipped, so the current
  // music is started again.
  if (music != -1) m_currentMusic = music;
  if (music != -1 && IsBgmPlaying(music)) return;
  // The first fade lasts at least 100 ms, while the second takes the time as given: fadeMs 0 gives
  // 100 and 0.
  BgmCommand(0, -1, false, fadeMs < 100 ? 100 : fadeMs, 256);
  BgmCommand(1, m_currentMusic, true, fadeMs, 256);
}

void SubModeCommon::FadeOutMusic(u32 ms) {
  if (m_currentMusic != 0) BgmCommand(0, m_currentMusic, false, ms, 256);
}

u8 SubModeCommon::CheckSkipInput() {
  // The request is sticky: once input was seen, later calls keep returning 1, since nothing here
  // resets it.
  if (IsAnyCommandInput()) m_skipRequest = 1;
  return m_skipRequest;
}

bool SubModeCommon::SelectCharacter(const u8* table, u32 index) {
  if (!table || index >= kCharacterCount || table[index] == 0 || m_character < 0 ||
      m_character >= static_cast<i32>(kCharacterCount)) {
    TRACE_ERROR();
    return false;
  }
  // The index is only a fallback. With character 2 selected and table[2] nonzero, asking for 3
  // succeeds but leaves 2 selected.
  if (table[m_character] == 0) m_character = static_cast<i32>(index);
  return true;
}

SubModeCommon* GetSubModeCommon() { return GetSubModeState().common; }

bool CreateSubModeCommon(const char* dataFolder, i32 music, const u8* table, u32 character) {
  SubModeState& state = GetSubModeState();
  // When a living task is reused, dataFolder and music have no effect; only the character
  // selection below still runs.
  if (!state.commonTask || !state.commonTask->IsAlive()) {
    GameTask* task = CreateTask(&state.commonTask, "");
    if (!task) {
      TRACE_ERROR();
      return false;
    }
    auto* common = new (std::nothrow) SubModeCommon;
    if (!common) {
      TRACE_ERROR();
      KillTaskAndSlot(task);
      return false;
    }
    if (!common->Initialize(dataFolder, music)) {
      TRACE_ERROR();
      KillTaskAndSlot(task);
      // The task doesn't own the object until SetWork and the release callback are set, so it is
      // deleted by hand here.
      delete common;
      return false;
    }
    task->SetWork(common);
    task->SetReleaseCallback(ReleaseCommon);
    task->SetPriority(1);
    task->SetDrawPriority(0);
    task->SetAction(NoLayerAction, 0);
    task->SetDrawAction(NoLayerAction, 0);
    AddTask(0, task, false);
    state.common = common;
  }
  if (table && !state.common->SelectCharacter(table, character)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

GameTask* CreateSubModeLayerTask(GameTask** slot, u32 taskPriority, u32 drawPriority, TaskWork* work,
                                 const char* name, bool shown) {
  GameTask* task = CreateTask(slot, name);
  if (!task) return nullptr;
  task->SetWork(work);
  task->SetReleaseCallback(ForgetLayerWork);
  task->SetPriority(taskPriority);
  task->SetDrawPriority(drawPriority);
  task->SetAction(NoLayerAction, 0);
  task->SetDrawAction(NoLayerAction, 0);
  // A task made hidden gets neither the flags nor the callback here; ShowSubModeLayerTask supplies
  // both later.
  if (shown) {
    task->AddFlags(GameTask::kAlive | GameTask::kVisible);
    task->CallVisibleCallback(1);
  }
  AddTask(0, task, shown);
  return task;
}

void ShowSubModeLayerTask(GameTask* task) {
  if (!task) return;
  GameTask* root = GetRootTask();
  // A node already in the draw list must not be inserted a second time, and a task without a draw
  // action needs no place there.
  if (root && task->HasDrawAction() && !task->GetDrawNode()->IsLinked())
    root->GetDrawNode()->InsertByPriority(task->GetDrawNode());
  task->AddFlags(GameTask::kAlive | GameTask::kVisible);
  task->CallVisibleCallback(1);
}

void SetSubModeLayerPriority(GameTask* task, u32 priority) {
  // Only a linked node has a place in the draw order to change; otherwise the number is just
  // stored for the later insertion.
  if (task && task->GetDrawNode()->IsLinked())
    SetTaskDrawPriority(task, priority);
  else if (task)
    task->SetDrawPriority(priority);
}

SubModeWipe NextSubModeWipe() {
  SubModeState& state = GetSubModeState();
  const bool first = state.wipeToggle == 0;
  // The toggle lives in the shared state, so successive calls alternate between the two wipes
  // whichever sub-mode asks.
  state.wipeToggle ^= 1;
  return first ? SubModeWipe{11, -100} : SubModeWipe{6, 100};
}

void OpenSubModePopupMenu(GameTask* task) {
  if (!task) return;
  StartPopupMenuTask(task, task->GetAction());
}

i32 SubModeFromButton(i32 currentMode, i32 buttonIndex) {
  if (buttonIndex < 0 || buttonIndex > 3) return -1;
  if (buttonIndex == 3) return SubModeCommon::kModeTitle;
  // The current mode has no button, so numbers from it on move up by one: in mode 1, buttons 0, 1
  // and 2 give modes 0, 2 and 3.
  return buttonIndex < currentMode ? buttonIndex : buttonIndex + 1;
}

bool IsKnownSubMode(i32 mode) {
  return mode == SubModeCommon::kModeGallery || mode == SubModeCommon::kModeSceneReplay ||
         mode == SubModeCommon::kModeMusicRoom || mode == SubModeCommon::kModeTitle;
}
