// The music page of the extra menu: fifteen tracks, each a button, with play
// and stop. Choosing a track plays it at once, looped; the page shows the
// chosen and the playing track and notices when a track has stopped.
#pragma once
#include "Game/Game/Extra/GameExtraModeInfo.h"

class GameExtraModeBgm : public GameExtraModeInfo {
 public:
  static constexpr i32 kPlay = 2000;
  static constexpr i32 kStop = 2001;
  static constexpr i32 kTrackCount = 15;

  GameExtraModeBgm();
  const char* GetRuntimeClassName() const override { return "GameExtraModeBgm"; }

  i32 Enter(GameExtraAction* menu) override;
  i32 BuildPage(GameExtraAction* menu) override;
  i32 OnButton(GameExtraAction* menu, i32 id) override;
  i32 Update(GameExtraAction* menu) override;
  i32 AdjustButton(GameExtraAction* menu, ExtraButtonRow* row) override;

  // Stops the music; then, for a track (not -1), switches music on and plays it looped.
  void PlayTrack(GameExtraAction* menu, i32 music);
  i32 GetChosenTrack() const { return m_chosen; }
  i32 GetPlayingTrack() const { return m_playing; }

 private:
  i32 StopRow() const { return m_playRow < 0 ? -1 : m_playRow + 1; }

  i32 m_chosen = -1;
  i32 m_playing = -1;
  i32 m_playRow = -1;
};
