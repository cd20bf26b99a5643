#include "Game/SystemOption/SettingDialog.h"

int ShowSettingDialog(plat::WindowHandle, void*, KeyAssignInfo*, u32) { return 0; }
