/*
 * Enter lists the tracks, BuildPage turns the button table into menu rows, and a click reaches
 * OnButton, which starts or stops music through PlayTrack. m_chosen and m_playing carry the state
 * between these calls: AdjustButton derives the pictures from them, and Update clears m_playing
 * once the sound has ended. Rows are addressed by index, so the table's order matters: tracks,
 * then play, then stop.
 */
#include "Game/Game/Extra/GameExtraModeBgm.h"

#include "Game/Game/Extra/GameExtraAction.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SurfaceUtility.h"
#include "Game/SystemOption/SystemInf.h"

namespace {

constexpr i32 kMenuMusic = 12;

// The fifteen tracks in the page's order, then play and stop.
constexpr ExtraButtonPlace kButtons[] = {
    {16, 1, 56, 60, 204, 60},   {1, 2, 56, 148, 134, 30},   {2, 3, 56, 182, 88, 30},    {3, 4, 56, 216, 204, 30},
    {4, 5, 56, 250, 54, 30},    {5, 6, 56, 284, 50, 30},    {6, 7, 56, 318, 94, 30},    {7, 8, 56, 352, 150, 30},
    {8, 9, 310, 254, 30, 30},   {9, 10, 310, 288, 132, 30}, {10, 11, 310, 322, 88, 30}, {11, 12, 310, 356, 70, 30},
    {12, 13, 310, 390, 88, 30}, {13, 14, 310, 424, 50, 30}, {14, 15, 310, 458, 114, 42},
    {GameExtraModeBgm::kPlay, 16, 54, 426, 84, 80},          {GameExtraModeBgm::kStop, 17, 142, 426, 84, 80}};

}  // namespace

GameExtraModeBgm::GameExtraModeBgm() {
  m_layoutName = "extra_bgm.4ag";
  // One column of 16 holds the 15 tracks, so the base BuildPage counts (15 + 16 - 1) / 16 = 1
  // page.
  m_columns = 1;
  m_rows = 16;
}

i32 GameExtraModeBgm::Enter(GameExtraAction* menu) {
  const i32 result = GameExtraModeInfo::Enter(menu);
  for (i32 i = 0; i < kTrackCount; ++i) {
    const i32 music = kButtons[i].id;
    m_items.push_back({music, 0, 0, 0, 0, 0, 0, 0, music, 1, 1, 0});
  }
  m_itemCount = kTrackCount;
  // Music 12 is also a track of the table, so if it is already playing its row shows as playing on
  // entry.
  if (IsBgmPlaying(kMenuMusic)) m_playing = kMenuMusic;
  return result;
}

i32 GameExtraModeBgm::BuildPage(GameExtraAction* menu) {
  GameExtraModeInfo::BuildPage(menu);
  CopySurface(&m_pageSurface, m_layout.GetFrame(0));
  m_playRow = -1;
  for (const ExtraButtonPlace& b : kButtons) {
    const i32 index = menu->AddButton(MakeButtonRow(b, m_layout.GetFrame(b.frame)));
    if (index < 0) return -1;
    // StopRow() is this index plus one, so stop must directly follow play in the table.
    if (b.id == kPlay) m_playRow = index;
  }
  return 0;
}

void GameExtraModeBgm::PlayTrack(GameExtraAction* menu, i32 music) {
  m_playing = -1;
  BgmCommand(0, 0, false, 100, 256);
  SetRowState(menu, m_playRow, 0);
  // Stop is enabled again below only when a track starts; -1, which play also passes while nothing
  // is chosen, leaves it disabled.
  SetRowState(menu, StopRow(), 3);
  if (music != -1) {
    GetSystemInf().SetBgmOn(true);
    BgmCommand(1, music, true, 0, 256);
    SetRowState(menu, StopRow(), 0);
    m_playing = music;
  }
  menu->InvalidateView();
}

i32 GameExtraModeBgm::OnButton(GameExtraAction* menu, i32 id) {
  if (id == kPlay) {
    RequestSystemSe(1);
    PlayTrack(menu, m_chosen);
  } else if (id == kStop) {
    RequestSystemSe(2);
    PlayTrack(menu, -1);
  } else {
    RequestSystemSe(1);
    for (i32 i = 0; i < kTrackCount; ++i) SetRowState(menu, i, 0);
    m_chosen = id;
    PlayTrack(menu, id);
  }
  return 0;
}

i32 GameExtraModeBgm::Update(GameExtraAction* menu) {
  if (m_playing != -1 && !IsBgmPlaying(m_playing)) {
    m_playing = -1;
    SetRowState(menu, m_playRow, 0);
    SetRowState(menu, StopRow(), 3);
    menu->InvalidateView();
  }
  return 0;
}

i32 GameExtraModeBgm::AdjustButton(GameExtraAction*, ExtraButtonRow* row) {
  // The playing test comes second so that it wins: a track both chosen and playing gets 2, and
  // falls back to 1 when stopped.
  if (row->id == m_chosen) row->pictureState = 1;
  if (row->id == m_playing) row->pictureState = 2;
  if (row->id == kPlay && m_playing != -1) row->pictureState = 2;
  return 0;
}
