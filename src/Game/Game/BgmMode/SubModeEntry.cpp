/*
 * Matches the control's text exactly and only swaps the root task's action, so the mode itself is
 * created when that action runs; other names change nothing.
 */
#include "Game/Game/BgmMode/SubModeEntry.h"

#include <cstring>

#include "Game/Game/BgmMode/BgmMode.h"
#include "Game/Game/CgMode/CGMode.h"
#include "Platform/Backend.h"

bool EnterSubModeFromControl(GameTask* root) {
  const char* mode = plat::GetControl("KELMAR_SUB_MODE");
  if (!root || !mode) return false;
  if (std::strcmp(mode, "music-room") == 0) {
    root->SetAction(StartMusicRoomAction, 0);
    return true;
  }
  if (std::strcmp(mode, "gallery") == 0) {
    root->SetAction(StartCgModeAction, 0);
    return true;
  }
  return false;
}
