// The settings dialog.
#pragma once
#include "LibApp/Types.h"
#include "Platform/MessageBox.h"

class KeyAssignInfo;

// Runs the dialog modally over owner (null: none) on the live settings when
// settings is null; flags 1 in the settings-only mode, 0 from the menu.
// 1 when it ended with OK (the settings applied and saved), else 0.
int ShowSettingDialog(plat::WindowHandle owner, void* settings, KeyAssignInfo* keys, u32 flags);
