/*
 * Shows the working key assignment as a list with one row per record, and lets the player capture
 * a key combination, bind it to the selected command or delete a binding. KeyPageProc builds the
 * page on Init, passes events to OnEvent and lets go of the capture box and pads on Destroy. Edits
 * go through KeyBindingRows, which changes a copy, stores it only on success and returns the row
 * to select. Row numbers double as record indexes, so the list must be refilled after each change
 * to the records.
 */
#include "Game/SystemOption/SettingKeyPage.h"

#include "Game/InputCommandNames.h"
#include "Game/ProgramStrings.h"
#include "Game/SystemOption/SettingDialogState.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/JoystickManager.h"
#include "Platform/DialogWindow.h"
#include "Platform/MessageBox.h"

const char kKeyPageToDo[] = "To Do : 上記一覧から割り当て/削除したいキー設定を選択してください。";

namespace {
using plat::DialogKind;

constexpr const char* kNoCommand = "なし";

// The cast is unchecked, so the page's user pointer must be the SettingDialogState; null passes
// through and is caught in KeyPageProc.
SettingDialogState* StateOf(void* user) { return static_cast<SettingDialogState*>(user); }
plat::WindowHandle Item(plat::WindowHandle page, i32 id) { return plat::GetDialogItem(page, id); }
void Enable(plat::WindowHandle page, i32 id, bool on) { plat::EnableDialogWindow(Item(page, id), on); }

// Gives null for a negative row or one past the end, so a missing selection needs no separate
// test. The pointer goes into the records of keys and must not be used once they change.
const KeyAssignRecord* RowRecord(const KeyAssignInfo& keys, i32 row) {
  if (row < 0 || static_cast<size_t>(row) >= keys.Records().size()) return nullptr;
  return &keys.Records()[static_cast<size_t>(row)];
}

void Build(plat::WindowHandle page) {
  struct Control {
    DialogKind kind;
    i32 id;
    const char* text;
    plat::PixelRect rect;
  };
  // Rectangles are left, top, right, bottom: the edit box spans x 94 to 300, leaving 8 pixels
  // before the button at 308.
  const Control controls[] = {
      {DialogKind::ListView, kKeyList, "", {8, 8, 444, 196}},
      {DialogKind::Static, kKeyDescription, "説明", {8, 202, 444, 238}},
      {DialogKind::Static, kKeyEditLabel, "キー(&K) :", {8, 250, 90, 270}},
      {DialogKind::Edit, kKeyEdit, "", {94, 246, 300, 272}},
      {DialogKind::Button, kKeyAssign, "割り当て(&A)", {308, 244, 444, 274}},
      {DialogKind::Static, 0, "割り当てられているコマンド :", {8, 284, 200, 304}},
      {DialogKind::Static, kKeyBoundCommand, "xxx", {204, 284, 444, 304}},
      {DialogKind::Button, kKeyDelete, "削除(&D)", {308, 310, 444, 340}},
      {DialogKind::Button, kKeyReset, "初期設定に戻す(&E)", {8, 310, 200, 340}},
  };
  for (const Control& c : controls) {
    plat::DialogWindowDesc desc{c.kind, page, c.id, c.text, c.rect};
    // Kept out of sight and reach: the frame's page reset does the same.
    desc.hidden = c.id == kKeyReset;
    plat::CreateDialogWindow(desc);
  }
  Enable(page, kKeyReset, false);
  plat::WindowHandle list = Item(page, kKeyList);
  plat::InsertListColumn(list, 0, {"コマンド", 150});
  plat::InsertListColumn(list, 1, {"キー", 200});
}

// The list shows the assignment's records, row for row.
void FillList(plat::WindowHandle page, const KeyAssignInfo& keys) {
  plat::WindowHandle list = Item(page, kKeyList);
  plat::DeleteAllListRows(list);
  for (size_t i = 0; i < keys.Records().size(); ++i) {
    const i32 row = plat::InsertListRow(list, static_cast<i32>(i), keys.Records()[i].action);
    // A failed insert ends the fill, leaving the list shorter than the records.
    if (row < 0) {
      TRACE_ERROR();
      return;
    }
    plat::SetListCellText(list, row, 0, KeyBindingRows::CommandText(keys, i).c_str());
    plat::SetListCellText(list, row, 1, KeyBindingRows::KeyText(keys, i).c_str());
  }
}

// The command already bound to the captured combination; assigning is
// possible only for a real key that no command has.
void ShowBoundCommand(plat::WindowHandle page, KeyPageState& s, const KeyAssignInfo& keys) {
  const KeyCombination& captured = s.box.GetCaptured();
  const u32 bound = keys.FindAction(&captured);
  plat::SetDialogItemText(Item(page, kKeyBoundCommand), bound == kNoKeyAction ? kNoCommand : GetInputCommandName(bound));
  // Selecting a row that has a key leaves this button off, because that key is found as bound to
  // its own command. It comes on once a free combination is captured.
  Enable(page, kKeyAssign, captured.IsAssigned() && bound == kNoKeyAction);
}

// Sets the controls for a row; a negative row means no selection, and one past the end is traced
// and treated the same way.
void OnSelection(plat::WindowHandle page, KeyPageState& s, const KeyAssignInfo& keys, i32 row) {
  const i32 rows = static_cast<i32>(keys.Records().size());
  const bool selected = row >= 0 && row < rows;
  if (row >= rows) TRACE_ERROR();
  if (selected) {
    const KeyAssignRecord& r = keys.Records()[static_cast<size_t>(row)];
    // The box must take the record's combination first, since ShowBoundCommand reads the captured
    // key back from it.
    s.box.Show(&r.combination);
    ShowBoundCommand(page, s, keys);
    plat::SetDialogItemText(Item(page, kKeyDescription), GetInputCommandDescription(r.action));
    // A command listed without a key has nothing to delete.
    Enable(page, kKeyDelete, r.combination.IsAssigned());
  } else {
    plat::SetDialogItemText(Item(page, kKeyDescription), kKeyPageToDo);
    Enable(page, kKeyAssign, false);
    Enable(page, kKeyDelete, false);
  }
  Enable(page, kKeyEdit, selected);
  Enable(page, kKeyEditLabel, selected);
}

void Select(plat::WindowHandle page, KeyPageState& s, const KeyAssignInfo& keys, i32 row) {
  plat::SelectListRow(Item(page, kKeyList), row);
  // Called directly, so the controls are updated without relying on a selection event from the
  // list.
  OnSelection(page, s, keys, row);
}

void CreatePads(plat::WindowHandle page, KeyPageState& s) {
  JoystickManager& manager = g_JoystickManager();
  plat::WindowHandle dialog = plat::GetParentWindow(page);
  // Stops at the smaller of the connected count and the size of the pads array. A pad that fails
  // is traced and the others are still tried.
  for (u32 i = 0; i < manager.GetCount() && i < kKeyEditPadCount; ++i)
    if (!s.pads[i].Create(manager.GetRawIndex(i), dialog)) TRACE_ERROR();
}

bool Init(plat::WindowHandle page, SettingDialogState& state) {
  KeyPageState& s = state.keyPage;
  Build(page);
  // Needs the edit control made by Build. The box gets the pads array here, before CreatePads
  // fills it.
  if (!s.box.Attach(Item(page, kKeyEdit), 0, s.pads)) {
    TRACE_ERROR();
    return false;
  }
  FillList(page, state.work.keys);
  // Nothing is selected yet, so these stay off until OnSelection sees a valid row.
  for (i32 id : {kKeyAssign, kKeyDelete, kKeyEdit, kKeyEditLabel}) Enable(page, id, false);
  plat::SetDialogItemText(Item(page, kKeyBoundCommand), kNoCommand);
  plat::SetDialogItemText(Item(page, kKeyDescription), kKeyPageToDo);
  CreatePads(page, s);
  return true;
}

void OnAssign(plat::WindowHandle page, KeyPageState& s, KeyAssignInfo& keys) {
  const i32 selected = plat::GetListSelection(Item(page, kKeyList));
  const i32 row = KeyBindingRows::Assign(keys, selected, s.box.GetCaptured());
  if (row < 0) return;
  FillList(page, keys);
  // Only the list selection is moved, not the whole page through Select, so the box keeps the
  // captured key. ShowBoundCommand then finds it bound to this command and keeps assigning off.
  plat::SelectListRow(Item(page, kKeyList), row);
  Enable(page, kKeyAssign, false);
  Enable(page, kKeyDelete, true);
  ShowBoundCommand(page, s, keys);
}

void OnDelete(plat::WindowHandle page, KeyPageState& s, KeyAssignInfo& keys) {
  const i32 row = KeyBindingRows::Delete(keys, plat::GetListSelection(Item(page, kKeyList)));
  if (row < 0) return;
  FillList(page, keys);
  Select(page, s, keys, row);
}

void OnReset(plat::WindowHandle page, KeyPageState& s, KeyAssignInfo& keys) {
  SrcPos pos = SRCPOS;
  // The second button, No, is the default, and any answer but Yes leaves the keys as they are.
  if (ShowMessageBox(&pos, plat::GetParentWindow(page), plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2,
                     "キー設定", "%s", "キー設定をデフォルトに戻します。よろしいですか？") != plat::IDYES)
    return;
  if (!SystemInf::SetDefaultKeys(&keys)) TRACE_ERROR();
  FillList(page, keys);
  Select(page, s, keys, -1);
}

void OnEvent(plat::WindowHandle page, SettingDialogState& state, const plat::DialogEvent& e) {
  KeyPageState& s = state.keyPage;
  KeyAssignInfo& keys = state.work.keys;
  bool textChanged = false;
  // The capture box sees every event first, and what it handles goes no further.
  if (s.box.HandleEvent(e, &textChanged)) {
    if (textChanged) ShowBoundCommand(page, s, keys);
    return;
  }
  if (e.kind == plat::DialogEventKind::ListSelect && e.id == kKeyList) {
    OnSelection(page, s, keys, e.value);
    return;
  }
  if (e.kind != plat::DialogEventKind::Press) return;
  switch (e.id) {
    case kKeyAssign: OnAssign(page, s, keys); break;
    case kKeyDelete: OnDelete(page, s, keys); break;
    case kKeyReset: OnReset(page, s, keys); break;
    default: break;
  }
}
}  // namespace

std::string KeyBindingRows::CommandText(const KeyAssignInfo& keys, size_t row) {
  const KeyAssignRecord* r = RowRecord(keys, static_cast<i32>(row));
  if (!r) return {};
  const KeyAssignRecord* before = row > 0 ? RowRecord(keys, static_cast<i32>(row) - 1) : nullptr;
  // The name appears only on the first of neighbouring rows with the same command: actions 5, 5, 7
  // give a name, a blank and a name.
  return before && before->action == r->action ? std::string() : std::string(GetInputCommandName(r->action));
}

std::string KeyBindingRows::KeyText(const KeyAssignInfo& keys, size_t row) {
  const KeyAssignRecord* r = RowRecord(keys, static_cast<i32>(row));
  std::string text;
  if (r) KeyAssignInfo::FormatKey(&text, &r->combination);
  return text;
}

// Returns the new record's row, or -1 with keys unchanged.
i32 KeyBindingRows::Assign(KeyAssignInfo& keys, i32 row, const KeyCombination& captured) {
  const KeyAssignRecord* r = RowRecord(keys, row);
  if (!r) {
    TRACE_ERROR();
    return -1;
  }
  const u32 action = r->action;
  // Worked on a copy, so a refused step leaves the placeholder where it was.
  KeyAssignInfo trial = keys;
  // A row without a key is a placeholder and must go before the real key is added, so one keyless
  // record becomes one keyed record. A row that already has a key skips this, and the command
  // gains a further record.
  if (!r->combination.IsAssigned() && (!trial.RemoveAction(action) || trial.FindNext(action))) {
    TRACE_ERROR();
    return -1;
  }
  const KeyAssignRecord* added = trial.Assign(action, &captured);
  if (!added) {
    TRACE_ERROR();
    return -1;
  }
  // The new record need not land on the selected row, so its place is looked up.
  const i32 index = trial.IndexOf(*added);
  if (index < 0) {
    TRACE_ERROR();
    return -1;
  }
  keys = trial;
  return index;
}

i32 KeyBindingRows::Delete(KeyAssignInfo& keys, i32 row) {
  const KeyAssignRecord* r = RowRecord(keys, row);
  if (!r) {
    TRACE_ERROR();
    return -1;
  }
  // Copied because the action is still needed after the removal.
  const KeyAssignRecord removed = *r;
  KeyAssignInfo trial = keys;
  if (!trial.RemoveCombination(&removed.combination)) {
    TRACE_ERROR();
    return -1;
  }
  i32 index = row;
  // With another key left for the command, the same row number is kept and falls on whatever
  // record moved up.
  if (!trial.FindNext(removed.action)) {
    // The command stays listed, without a key.
    const KeyCombination none = UnassignedKey();
    const KeyAssignRecord* placeholder = trial.Assign(removed.action, &none);
    index = placeholder ? trial.IndexOf(*placeholder) : -1;
    if (index < 0) {
      TRACE_ERROR();
      return -1;
    }
  }
  const i32 rows = static_cast<i32>(trial.Records().size());
  // Deleting row 9 of 10 without adding a placeholder leaves 9 rows, so the selection moves to row
  // 8.
  if (index >= rows) index = rows - 1;
  keys = trial;
  return index;
}

void KeyPageState::ReleasePads() {
  for (JoystickDevice& pad : pads) pad.Release();
}

const SettingHelpRow kKeyPageHelp[] = {
    {kKeyList, 0, "キー操作設定の一覧です。"},
    {kKeyEdit, 0, "一覧で選択したコマンドに割り当てるキーをここに入力してください。\n直接割り当てたいキーを押すことで入力されます。"},
    {kKeyAssign, 0, "指定されたキーを割り当てます。"},
    {kKeyBoundCommand, 0, "指定されたキーに割り当てられているコマンドの名前です。"},
    {kKeyDelete, 0, "一覧で選択したキー設定を削除します。"},
    {kKeyReset, 0, "キー設定を全て初期状態に戻します。"},
    {-1, 0, nullptr},
};

bool KeyPageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user) {
  SettingDialogState* state = StateOf(user);
  if (!state) {
    TRACE_ERROR();
    return false;
  }
  switch (message) {
    case ListPropPageMessage::Init: return Init(page, *state);
    case ListPropPageMessage::Destroy:
      // The box was attached with the pads array, so it is detached before the pads are released.
      state->keyPage.box.Detach();
      state->keyPage.ReleasePads();
      return true;
    case ListPropPageMessage::Event:
      if (event) OnEvent(page, *state, *event);
      return true;
    default: return false;
  }
}
