// The system-voice page of the extra menu: fourteen short clips of each
// speaker, played when chosen, saved as WAV files and made the sounds of the
// desktop's events. The fourth speaker comes once the game is all cleared.
#pragma once
#include <memory>

#include "Game/Game/Extra/GameExtraModeInfo.h"

class COV;

class GameExtraModeWss : public GameExtraModeInfo {
 public:
  static constexpr i32 kReplay = 100;
  static constexpr i32 kStop = 101;
  static constexpr i32 kAssign = 102;
  static constexpr i32 kSave = 103;

  GameExtraModeWss();
  ~GameExtraModeWss() override;
  const char* GetRuntimeClassName() const override { return "GameExtraModeWss"; }

  i32 Enter(GameExtraAction* menu) override;
  i32 BuildPage(GameExtraAction* menu) override;
  i32 Leave(GameExtraAction* menu) override;
  i32 Release(GameExtraAction* menu) override;
  i32 OnButton(GameExtraAction* menu, i32 id) override;
  i32 Update(GameExtraAction* menu) override;
  i32 RunSubState(GameExtraAction* menu) override;
  i32 AdjustButton(GameExtraAction* menu, ExtraButtonRow* row) override;

  i32 GetSelectedClip() const { return m_selected; }
  bool IsClipPlaying() const { return m_playing != 0; }

  // Saves the clip where the player chooses.
  void SaveClipAs(i32 speaker, i32 clip);
  // Writes the clip's file (into the install folder's system-voice folder
  // when fixedFolder, else where the player chooses) and makes it the
  // event's sound; the failures are told in a box.
  bool AssignClip(i32 speaker, i32 clip, bool fixedFolder);

 private:
  // 0 played (or no device), else the box was shown.
  i32 PlayClip(i32 clip);
  void StopPlayer();
  void UpdateControls(GameExtraAction* menu, bool selected, bool assignable);

  i32 m_selected = -1;
  u32 m_answer = 0;
  std::unique_ptr<COV> m_player;
  i32 m_firstControl = -1;
  u8 m_playing = 0;
};
