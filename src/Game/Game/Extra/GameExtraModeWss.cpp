/*
 * Plays, saves and assigns the system-voice clips of one speaker at a time, the speaker being the
 * menu's category. Choosing a clip sets m_selected and starts m_player; the four control buttons
 * then act on that clip, and UpdateControls greys those that do not apply. Update notices when the
 * stream ends and greys the stop button. Assigning takes two steps: OnButton gets an answer into
 * m_answer, and RunSubState acts on it. The files themselves are written through the functions of
 * SystemVoiceExport.
 */
#include "Game/Game/Extra/GameExtraModeWss.h"

#include <cstdio>

#include "Game/AppGlobals.h"
#include "Game/Game/Extra/GameExtraAction.h"
#include "Game/Game/Extra/SystemVoiceExport.h"
#include "Game/ProgramStrings.h"
#include "Game/SaveControl/ScenarioVariableStores.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SurfaceUtility.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/WindowControl/MessageDialog.h"
#include "Game/WindowControl/YesNoDialog.h"
#include "LibApp/Trace.h"
#include "LibDx/DD.h"
#include "LibDx/OV.h"
#include "Platform/File.h"
#include "Platform/Text.h"

namespace {

// Ids 0 to 13 are the clip numbers themselves, so OnButton can use an id as a clip. The second
// value is the layout frame, 1 to 18; frame 0 is the page and the speakers follow from 19.
constexpr ExtraButtonPlace kButtons[] = {
    {0, 1, 50, 96, 246, 36},    {1, 2, 50, 138, 246, 36},   {2, 3, 50, 182, 246, 36},   {3, 4, 50, 226, 246, 36},
    {4, 5, 50, 270, 246, 36},   {5, 6, 50, 314, 246, 36},   {6, 7, 50, 360, 246, 36},   {7, 8, 308, 196, 204, 36},
    {8, 9, 308, 240, 204, 36},  {9, 10, 308, 282, 204, 36}, {10, 11, 308, 328, 204, 36}, {11, 12, 308, 372, 204, 36},
    {12, 13, 308, 416, 204, 36}, {13, 14, 308, 458, 204, 36},
    {GameExtraModeWss::kReplay, 15, 456, 496, 78, 78},     {GameExtraModeWss::kStop, 16, 532, 496, 78, 78},
    {GameExtraModeWss::kAssign, 17, 610, 496, 78, 78},     {GameExtraModeWss::kSave, 18, 688, 496, 78, 78}};
constexpr u32 kFirstSpeakerFrame = 19;
constexpr i32 kVoiceVolume = 2;
constexpr u32 kDoneConfirmId = 17;

// Paths are host text (UTF-8); the boxes show game text, with the host's separators.
void ShowFileError(const char* format, const std::string& path) {
  // The format needs exactly one %s, for the path.
  CDD::MsgBox(MainWindow(), plat::MB_ICONERROR, ProgramStrings[PS_GameTitle], format,
              plat::Utf8ToCp932(plat::ResolvePath(path.c_str()).c_str()).c_str());
}
const char* const kSaveFailed = "ファイル \"%s\" を保存できませんでした。";
const char* const kSetFailed = "ファイル \"%s\" を設定できませんでした。";

}  // namespace

// The layout is not loaded by the base class on entry; Enter below does it once. The count of 3
// categories holds until Enter has read the clear flag.
GameExtraModeWss::GameExtraModeWss() : m_player(std::make_unique<COV>()) {
  m_layoutName = "extra_wss.4ag";
  m_columns = 1;
  m_rows = 14;
  m_hasCategories = true;
  m_categoryCount = 3;
  m_loadLayoutOnEnter = false;
}

// Defined here because COV is only declared in the header, and unique_ptr needs the full type to
// destroy it.
GameExtraModeWss::~GameExtraModeWss() { StopPlayer(); }

// Returns after the stream has ended, so the caller may destroy the player or start another clip.
// Does nothing when no stream runs.
void GameExtraModeWss::StopPlayer() {
  if (m_player && m_player->IsStreamRunning()) {
    m_player->Buffer().Stop();
    m_player->WaitStreamEnd();
  }
}

i32 GameExtraModeWss::Enter(GameExtraAction* menu) {
  const i32 result = GameExtraModeInfo::Enter(menu);
  // The pictures are kept between visits: a layout that already has frames skips the loader
  // altogether.
  if (m_layout.GetCount() == 0 && (!m_loader.IsOpen() || m_loader.LoadPicture(&m_layout) != 0)) {
    TRACE_ERROR();
    return -1;
  }
  m_itemCount = kSystemVoiceClips;
  const u32* allCleared = FindGlobalVariable("flgAllCleared");
  if (!allCleared) {
    TRACE_ERROR();
    return -1;
  }
  m_categoryCount = *allCleared ? 4 : 3;
  return result;
}

i32 GameExtraModeWss::BuildPage(GameExtraAction* menu) {
  GameExtraModeInfo::BuildPage(menu);
  // A new page or speaker starts with no clip chosen, so the control buttons begin greyed.
  m_selected = -1;
  CopySurface(&m_pageSurface, m_layout.GetFrame(0));
  CDDS* speaker = m_layout.GetFrame(kFirstSpeakerFrame + static_cast<u32>(m_category));
  if (!speaker) {
    TRACE_ERROR();
    return -1;
  }
  DrawLayoutFrame(kFirstSpeakerFrame + static_cast<u32>(m_category), 468, 134);
  m_items.clear();
  for (i32 clip = 0; clip < kSystemVoiceClips; ++clip) m_items.push_back({clip, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  m_firstControl = -1;
  for (const ExtraButtonPlace& b : kButtons) {
    // Remembers the row at which the controls start, since UpdateControls and Update address them
    // by row, not by id. The clip buttons are added first because OnButton uses the clip number as
    // a row.
    if (b.id == kReplay) m_firstControl = static_cast<i32>(menu->GetButtonCount());
    if (menu->AddButton(MakeButtonRow(b, m_layout.GetFrame(b.frame))) < 0) return -1;
  }
  UpdateControls(menu, false, false);
  return 0;
}

i32 GameExtraModeWss::Leave(GameExtraAction*) {
  StopPlayer();
  m_playing = 0;
  return 0;
}

i32 GameExtraModeWss::Release(GameExtraAction*) {
  StopPlayer();
  m_playing = 0;
  return 0;
}

// The four control rows follow the button table's order: replay, stop, assign, save.
void GameExtraModeWss::UpdateControls(GameExtraAction* menu, bool selected, bool assignable) {
  // Still -1 while BuildPage has not reached the replay button; there are no rows to set then.
  if (m_firstControl < 0) return;
  const bool plays = selected && m_player->IsStreamRunning();
  SetRowState(menu, m_firstControl, selected ? 0 : 3);
  SetRowState(menu, m_firstControl + 1, plays ? 0 : 3);
  // State 3 is the greyed one. Assign needs more than a chosen clip: callers pass assignable for
  // clips 0 to 7, the ones that have a desktop event.
  SetRowState(menu, m_firstControl + 2, selected && assignable ? 0 : 3);
  SetRowState(menu, m_firstControl + 3, selected ? 0 : 3);
  menu->InvalidateView();
}

i32 GameExtraModeWss::PlayClip(i32 clip) {
  std::string pack;
  BuildWssPath(&pack, -1, -1);
  // The pack holds the speakers one after another, 14 clips each: category 2, clip 5 is entry 2 *
  // 14 + 5 = 33.
  const u32 entry = static_cast<u32>(m_category * kSystemVoiceClips + clip);
  const i32 r = PlayPackEntry(m_player.get(), pack.c_str(), entry, static_cast<i32>(GetSystemInf().GetVolume(kVoiceVolume)), 0);
  if (r != 0) ShowSoundError(static_cast<u32>(r), pack.c_str(), static_cast<i32>(entry), "音声", false);
  return r;
}

i32 GameExtraModeWss::OnButton(GameExtraAction* menu, i32 id) {
  if (id >= 0 && id < kSystemVoiceClips) {
    m_selected = id;
    if (PlayClip(id) != 0) return 0;
    m_playing = 1;
    // Exactly one clip row is marked as chosen; setting all of them clears the mark of the
    // previous clip.
    for (i32 row = 0; row < kSystemVoiceClips; ++row) SetRowState(menu, row, row == id ? 1 : 0);
    UpdateControls(menu, true, id < kSystemVoiceEvents);
  } else if (id == kReplay) {
    // Checked before PlayClip so that the player is told why the replay button stays silent.
    if (!IsSoundAvailable()) {
      CDD::MsgBox(MainWindow(), plat::MB_ICONERROR, ProgramStrings[PS_GameTitle], "%s",
                  "サウンドカードが使用できないため再生できません。");
      return 0;
    }
    if (m_selected < 0 || PlayClip(m_selected) != 0) return 0;
    m_playing = 1;
    UpdateControls(menu, true, m_selected < kSystemVoiceEvents);
  } else if (id == kStop) {
    // m_playing stays set on purpose of the flow: the next Update sees the stopped stream and
    // greys the stop button.
    StopPlayer();
  } else if (id == kAssign) {
    // With the folder setting on, the answer is yes at once, because the folder chooser in
    // AssignClip lets the player cancel. Otherwise the dialog gets the address of m_answer, which
    // has to be a member as RunSubState reads it later.
    m_answer = GetSystemInf().IsSystemVoiceFolder() ? 1 : 0;
    if (m_answer == 0) {
      const u32 flags = kYesNoCancelAnswersNo | (GetSystemInf().IsAutoSelectDefault() ? kYesNoFocusSecond : 0);
      YesNoDialogOpen(&m_answer, "システムボイスを設定します。\nよろしいですか？", "はい", "いいえ", flags, nullptr);
    }
    menu->SetState(9);
  } else if (id == kSave) {
    RequestSystemSe(1);
    SaveClipAs(m_category, m_selected);
  }
  return 0;
}

i32 GameExtraModeWss::RunSubState(GameExtraAction* menu) {
  if (m_answer) {
    // Cleared before acting, so one answer assigns once. The done message follows a success alone;
    // AssignClip shows its own boxes for failures to write or register the file.
    m_answer = 0;
    if (AssignClip(m_category, m_selected, !GetSystemInf().IsSystemVoiceFolder())) MessageDialogOpen("設定完了", kDoneConfirmId);
  }
  menu->SetState(5);
  return 0;
}

i32 GameExtraModeWss::Update(GameExtraAction* menu) {
  // Runs its body once per clip, when the stream has ended by itself or through the stop button.
  // Replay stays usable because the clip is still chosen.
  if (m_playing && !m_player->IsStreamRunning()) {
    m_playing = 0;
    SetRowState(menu, m_firstControl, m_selected >= 0 ? 0 : 3);
    SetRowState(menu, m_firstControl + 1, 3);
    menu->InvalidateView();
  }
  return 0;
}

i32 GameExtraModeWss::AdjustButton(GameExtraAction*, ExtraButtonRow* row) {
  // m_selected is 0 to 13 and the controls start at id 100, so this matches clip rows only.
  if (m_selected >= 0 && row->id == m_selected) row->pictureState = 2;
  if (row->id == kReplay && m_playing && m_player->IsStreamRunning()) row->pictureState = 2;
  return 0;
}

void GameExtraModeWss::SaveClipAs(i32 speaker, i32 clip) {
  // In full screen the GDI surface is brought forward first, so that the folder dialog can be
  // seen.
  if (!GetSystemInf().IsWindowMode()) CDD::FlipGDI();
  std::string path = SystemVoiceFileName(speaker, clip);
  // A cancelled chooser ends quietly; it is not a failure to report.
  if (!BrowseSaveFolder(&path)) return;
  if (speaker < 0 || !ExportClip(path, speaker, clip)) {
    TRACE_ERROR();
    ShowFileError(kSaveFailed, path);
  }
}

bool GameExtraModeWss::AssignClip(i32 speaker, i32 clip, bool fixedFolder) {
  std::string path;
  if (fixedFolder) {
    BuildWssPath(&path, speaker, clip);
  } else {
    path = SystemVoiceFileName(speaker, clip);
    if (!BrowseSaveFolder(&path)) return false;
  }
  // For a negative speaker BuildWssPath yields the path of the pack itself, so this has to stop
  // before anything is written there.
  if (speaker < 0) {
    TRACE_ERROR();
    return false;
  }
  if (!ExportClip(path, speaker, clip)) {
    TRACE_ERROR();
    ShowFileError(kSaveFailed, path);
    return false;
  }
  // The file is written first, so the event is not pointed at a file that failed to export. Clips
  // 8 to 13 have no event and fail here.
  if (!SetEventSoundRegistry(clip, path)) {
    TRACE_ERROR();
    ShowFileError(kSetFailed, path);
    return false;
  }
  RequestSystemSe(1);
  return true;
}
