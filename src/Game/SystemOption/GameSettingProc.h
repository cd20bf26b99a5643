// The settings dialog "環境設定" of the game: its page table, the callbacks
// of its frame over the working values, the run over the live settings with
// what OK applies to the running game, and the task that opens it from a
// game screen.
#pragma once
#include "Game/SystemOption/SettingDialogState.h"
#include "Game/SystemOption/SettingListProp.h"

class GameTask;
class KeyAssignInfo;
class SystemInf;

// The pages the tree shows, ended by id -1.
extern const SettingPageRow kSettingPages[];

// Callbacks of the frame (argument: the page id for reset, -1 for all).
bool SettingInit(plat::WindowHandle dialog, i32 argument, void* state);
bool SettingDestroy(plat::WindowHandle dialog, i32 argument, void* state);
bool SettingOk(plat::WindowHandle dialog, i32 argument, void* state);
bool SettingCancel(plat::WindowHandle dialog, i32 argument, void* state);
bool SettingReset(plat::WindowHandle dialog, i32 argument, void* state);
bool SettingPageShown(plat::WindowHandle dialog, i32 argument, void* state);
bool SettingPageLeaving(plat::WindowHandle dialog, i32 argument, void* state);

// Runs the dialog over the live settings and key assignment (pass null for
// both); true when it ended with OK and the settings were applied and saved.
bool RunSettingDialog(plat::WindowHandle owner, SystemInf* settings, KeyAssignInfo* keys, bool settingsOnly);
// The page the dialog showed when it last closed (the first page of the next run).
i32 GetLastSettingPage();

// Opens the dialog from a game screen over a darkened snapshot of it, with
// the game's tasks parked (the task kept in table[0] when a table is given);
// the new task, or null while a change of the root task is pending.
GameTask* OpenSettingsTask(GameTask** table);
