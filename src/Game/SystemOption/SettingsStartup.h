// The settings steps of start-up and shut-down: read the settings file (or
// make a new one), bind the keys, and write the file back at the end.
#pragma once
#include "LibApp/Types.h"
#include "Platform/MessageBox.h"

// Start-up exit code when the keys cannot be bound.
constexpr u32 kInitNoKeyAssign = 26;

// Tells the player the settings are new, keeps an unreadable file as a
// backup and sets the defaults (the file is not written).
void MakeNewSettings();
// Reads the settings file; when it cannot be read the player is told, an
// unreadable file is kept as a backup, and the defaults are set and written.
// True when the settings were newly made.
bool LoadSettingsAtStartup();
// The live key assignment into the program's input object.
bool ApplyKeyAssignAtStartup();
// Writes the settings file, asking over owner whether to try again while it fails.
void SaveSettingsAtShutdown(plat::WindowHandle owner);
