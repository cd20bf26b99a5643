/*
 * Passes the dialog call on to RunSettingDialog, turning bit 0 into its settings-only switch.
 */
#include "Game/SystemOption/SettingDialog.h"

#include "Game/SystemOption/GameSettingProc.h"

int ShowSettingDialog(plat::WindowHandle owner, void* settings, KeyAssignInfo* keys, u32 flags) {
  return RunSettingDialog(owner, static_cast<SystemInf*>(settings), keys, (flags & 1) != 0) ? 1 : 0;
}
