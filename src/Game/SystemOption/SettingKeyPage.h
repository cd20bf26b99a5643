// The settings dialog's key page "キー": every binding of the working key
// assignment in a list grouped by command; the player selects a row, presses
// a key or a pad button in the capture box and assigns it to the row's
// command, or deletes the row's binding. A command left without a key stays
// listed with its unassigned placeholder.
#pragma once
#include <string>

#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/KeyEditBox.h"
#include "Game/SystemOption/SettingListProp.h"
#include "LibGame/JoystickDevice.h"

constexpr i32 kKeyPageId = 5;
constexpr u32 kKeyPageTemplate = 165;

constexpr i32 kKeyList = 1117, kKeyDescription = 1119, kKeyEditLabel = 1158, kKeyEdit = 1153, kKeyAssign = 1120,
              kKeyBoundCommand = 1157, kKeyDelete = 1154, kKeyReset = 1156;

extern const char kKeyPageToDo[];

// The list's rows: one per record of the assignment, in its order.
struct KeyBindingRows {
  // The rows' texts: the command's name on the first row of each command
  // only, and the record's key ("<未設定>" for a command without a key).
  static std::string CommandText(const KeyAssignInfo& keys, size_t row);
  static std::string KeyText(const KeyAssignInfo& keys, size_t row);

  // Binds the captured combination to the command of the row (replacing its
  // placeholder); the row of the new binding, or -1 (traced) with the
  // assignment unchanged.
  static i32 Assign(KeyAssignInfo& keys, i32 row, const KeyCombination& captured);
  // Removes the row's binding (a command left without one gets its
  // placeholder); the row to select afterwards, or -1 (traced) with the
  // assignment unchanged.
  static i32 Delete(KeyAssignInfo& keys, i32 row);
};

// The page's part of the dialog's state.
struct KeyPageState {
  KeyEditBox box;
  JoystickDevice pads[kKeyEditPadCount];
  void ReleasePads();
};

extern const SettingHelpRow kKeyPageHelp[];

bool KeyPageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user);
