// The settings dialog's key page: the rows' texts over the default bindings,
// assigning and deleting on the working assignment (a refused step changes
// nothing), the capture box's keys, modifiers and pads, and the page run in
// the dialog up to OK, after which the game's input has the new bindings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/GameSettingProc.h"
#include "Game/SystemOption/KeyEditBox.h"
#include "Game/SystemOption/SettingKeyPage.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibGame/InputPlus.h"
#include "LibGame/JoystickDevice.h"
#include "Platform/DialogWindow.h"
#include "Platform/Headless/ScriptedPads.h"
#include "Platform/ModalDialog.h"
#include "Platform/VirtualKey.h"
#include "SettingDialogSteps.h"
#include "SoundFixture.h"
#include "support/TempDir.h"

namespace {

using namespace setting_steps;
namespace hl = plat::headless;

// Windows virtual-key codes, written out here for F5 and F10.
constexpr u8 kF5 = 0x74, kF10 = 0x79;
// Action masks with one bit each. FindAction returns such a mask, and the game's key map is later
// compared against the same value.
constexpr u32 kDecide = 0x80, kCancel = 0x100, kBacklog = 0x1000, kAuto = 0x800;

// An EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. A
// failure is therefore recorded, but the caller goes on with whatever keys holds.
KeyAssignInfo Defaults() {
  KeyAssignInfo keys;
  EXPECT_TRUE(SystemInf::SetDefaultKeys(&keys));
  return keys;
}

// Every row as "command|key".
std::vector<std::string> Rows(const KeyAssignInfo& keys) {
  std::vector<std::string> rows;
  // The command part is empty on the second and later rows of a command, so a row such as "|Space"
  // belongs to the nearest named row above it.
  for (size_t i = 0; i < keys.Records().size(); ++i)
    rows.push_back(KeyBindingRows::CommandText(keys, i) + "|" + KeyBindingRows::KeyText(keys, i));
  return rows;
}

// Finds a row by action and key together, so the tests need not hard-code positions in the default
// table. The index holds only until a row is added or removed before it.
i32 RowOf(const KeyAssignInfo& keys, u32 action, KeyCombination c) {
  return keys.IndexOf(KeyAssignRecord{action, c});
}

TEST(KeyBindingRowsTest, TheCommandNameStandsOnTheFirstRowOfEachCommand) {
  const KeyAssignInfo keys = Defaults();
  const std::vector<std::string> rows = Rows(keys);
  ASSERT_EQ(rows.size(), 30u);
  const i32 enter = RowOf(keys, kDecide, MakeKeyCombination(0, plat::VK_RETURN));
  // At least 1, not 0, because the row above is read as well. That row must have an empty name,
  // which shows that a command's later rows stay unnamed right up to the next command.
  ASSERT_GE(enter, 1);
  EXPECT_EQ(rows[enter - 1], "|GamePad 1 - Right");
  EXPECT_EQ(rows[enter], "決定|Enter");
  EXPECT_EQ(rows[enter + 1], "|Space");
  EXPECT_EQ(rows[enter + 2], "|GamePad 1 - Button 1");
  EXPECT_EQ(rows[enter + 3], "キャンセル|Esc");
}

// Refusal is reported as -1. The three refusals cover a key owned by another command, a row past
// the 30 defaults and a negative row. The full row list is compared afterwards, so a half-done
// step would show.
TEST(KeyBindingRowsTest, AKeyAnotherCommandUsesIsRefusedAndChangesNothing) {
  KeyAssignInfo keys = Defaults();
  const std::vector<std::string> before = Rows(keys);
  const i32 backlog = RowOf(keys, kBacklog, MakeKeyCombination(0, plat::VK_BACK));
  EXPECT_EQ(KeyBindingRows::Assign(keys, backlog, MakeKeyCombination(0, plat::VK_ESCAPE)), -1);
  EXPECT_EQ(KeyBindingRows::Assign(keys, 99, MakeKeyCombination(0, 'H')), -1) << "no such row";
  EXPECT_EQ(KeyBindingRows::Delete(keys, -1), -1);
  EXPECT_EQ(Rows(keys), before);

  // A free key given to a row that already has one is added as a further row, and the return value
  // is where it landed. BackSpace stays bound, so the new row is not the command's first and reads
  // "|H".
  const i32 added = KeyBindingRows::Assign(keys, backlog, MakeKeyCombination(0, 'H'));
  ASSERT_GE(added, 0);
  EXPECT_EQ(Rows(keys)[added], "|H");
  EXPECT_EQ(keys.FindAction(&keys.Records()[added].combination), kBacklog);
}

TEST(KeyBindingRowsTest, DeletingTheOnlyKeyLeavesAPlaceholderThatAnAssignmentReplaces) {
  KeyAssignInfo keys = Defaults();
  const i32 row = RowOf(keys, kAuto, MakeKeyCombination(0, 'A'));
  // The record is kept without a key instead of being removed, so the row index and the count of
  // 30 stay the same and the command can still be selected to receive a new key.
  EXPECT_EQ(KeyBindingRows::Delete(keys, row), row);
  EXPECT_EQ(Rows(keys)[row], "オートモード|<未設定>");
  EXPECT_EQ(keys.Records().size(), 30u);
  // A placeholder has no key to delete.
  EXPECT_EQ(KeyBindingRows::Delete(keys, row), -1);
  EXPECT_EQ(Rows(keys)[row], "オートモード|<未設定>");

  EXPECT_EQ(KeyBindingRows::Assign(keys, row, MakeKeyCombination(0, kF5)), row) << "replaced in place";
  EXPECT_EQ(Rows(keys)[row], "オートモード|F5");
  EXPECT_EQ(keys.Records().size(), 30u);
}

// A placeholder that cannot be replaced (the key is taken) stays.
TEST(KeyBindingRowsTest, ARefusedReplacementKeepsThePlaceholder) {
  KeyAssignInfo keys = Defaults();
  const i32 row = RowOf(keys, kAuto, MakeKeyCombination(0, 'A'));
  ASSERT_EQ(KeyBindingRows::Delete(keys, row), row);
  // S already belongs to another command. Taking the placeholder out before checking the new key
  // would lose the command's last row on this path.
  EXPECT_EQ(KeyBindingRows::Assign(keys, row, MakeKeyCombination(0, 'S')), -1);
  EXPECT_EQ(Rows(keys)[row], "オートモード|<未設定>");
}

TEST(KeyBindingRowsTest, DeletingMovesTheNameAndTheLastRowStaysInRange) {
  KeyAssignInfo keys = Defaults();
  struct Case {
    u32 action;
    KeyCombination deleted;
    std::string rowAfter;  // what the selected row shows afterwards
  };
  // The cases run on one assignment, so the deletions add up. BackSpace is the first key of its
  // command, so D moves up and takes over the name. Space is in the middle, so the pad button
  // moves into its row. The third is at the end of the list, so the selection steps back to the O
  // row.
  const Case cases[] = {
      {kBacklog, MakeKeyCombination(0, plat::VK_BACK), "履歴|D"},
      {kDecide, MakeKeyCombination(0, plat::VK_SPACE), "|GamePad 1 - Button 1"},
      {0x80000000, MakeKeyCombination(1, 7), "オプション画面|O"},
  };
  for (const Case& c : cases) {
    const i32 row = RowOf(keys, c.action, c.deleted);
    ASSERT_GE(row, 0) << c.rowAfter;
    const i32 selected = KeyBindingRows::Delete(keys, row);
    ASSERT_GE(selected, 0) << c.rowAfter;
    // The cast is sound because the line before has ruled out -1, which would become a huge
    // unsigned number.
    ASSERT_LT(static_cast<size_t>(selected), keys.Records().size());
    EXPECT_EQ(Rows(keys)[selected], c.rowAfter);
    // The key must also be gone from the lookup, not just from the row texts.
    EXPECT_EQ(keys.FindAction(&c.deleted), kNoKeyAction);
  }
}

// The capture box on an edit of a bare dialog page.
class KeyEditBoxTest : public ::testing::Test {
 protected:
  // Builds the nesting the box works in: a dialog, a page inside it and the edit on that page. The
  // page matters because the box's poll timer is set on it.
  void SetUp() override {
    dialog = plat::CreateDialogWindow({plat::DialogKind::TopLevel, nullptr, 0, "", {0, 0, 100, 100}});
    page = plat::CreateDialogWindow({plat::DialogKind::Page, dialog, 1, "", {0, 0, 100, 100}});
    edit = plat::CreateDialogWindow({plat::DialogKind::Edit, page, kKeyEdit, "", {0, 0, 50, 20}});
    ASSERT_NE(edit, nullptr);
  }
  void TearDown() override {
    // The box lets go of the edit before the windows are destroyed. The dialog script and the
    // scripted pads are shared by the whole process, so both are cleared to keep leftovers out of
    // the next test.
    box.Detach();
    plat::SetDialogScript({});
    plat::DestroyDialogWindow(dialog);
    hl::ResetScriptedPads();
  }
  // Plays the steps; the names the edit showed after each change.
  std::vector<std::string> Run(std::vector<DialogStep> steps) {
    std::vector<std::string> shown;
    plat::SetDialogScript(std::move(steps));
    plat::RunModalDialog(dialog, [&](const plat::DialogEvent& e) {
      // The step lists hold no close step, so the modal loop ends through this branch when a Close
      // event arrives.
      if (e.kind == plat::DialogEventKind::Close) plat::EndModalDialog(dialog, plat::IDCANCEL);
      bool changed = false;
      // The text is read right after the event that changed it. Events the box handles without a
      // change, such as key releases, add no entry.
      if (box.HandleEvent(e, &changed) && changed) shown.push_back(plat::GetDialogWindow(edit)->text);
    });
    return shown;
  }
  plat::WindowHandle dialog = nullptr, page = nullptr, edit = nullptr;
  KeyEditBox box;
};

TEST_F(KeyEditBoxTest, KeysAreCapturedWithThePermittedModifiers) {
  using plat::VK_MENU, plat::VK_SHIFT, plat::VK_CONTROL;
  struct Case {
    u32 permissions;
    std::vector<DialogStep> steps;
    std::vector<std::string> shown;
  };
  auto down = [](i32 vk) { return DialogStep{Kind::KeyDown, kKeyEdit, vk, {}}; };
  auto up = [](i32 vk) { return DialogStep{Kind::KeyUp, kKeyEdit, vk, {}}; };
  // Without permissions a modifier is just another key, so F5 pressed under Shift gives plain
  // "F5". With both permitted, Shift and then Ctrl show alone as they go down, F5 gives
  // "Ctrl+Shift+F5" with Ctrl named first whatever the press order, and after Shift is released Q
  // gives "Ctrl+Q".
  const Case cases[] = {
      {0, {down(VK_SHIFT), down(kF5), up(kF5), up(VK_SHIFT)}, {"Shift", "F5"}},
      {kKeyEditShift | kKeyEditCtrl,
       {down(VK_SHIFT), down(VK_CONTROL), down(kF5), up(kF5), up(VK_SHIFT), down('Q')},
       {"Shift", "Ctrl", "Ctrl+Shift+F5", "Ctrl+Q"}},
      // Alt and F10 are ordinary keys here; a held key's repeats add nothing.
      {0, {down(VK_MENU), up(VK_MENU), down(kF10), down(kF10), up(kF10)}, {"Alt", "F10"}},
      // A key without a name is not captured.
      {0, {down(0xE9), down(plat::VK_RETURN)}, {"Enter"}},
  };
  for (const Case& c : cases) {
    // The same box is attached again for each case. No pads are passed, so these cases involve the
    // keyboard alone.
    ASSERT_TRUE(box.Attach(edit, c.permissions, nullptr));
    EXPECT_EQ(Run(c.steps), c.shown) << c.shown.back();
  }
  // The captured key outlives the modal run; this is Enter from the last case.
  EXPECT_EQ(box.GetCaptured().key, plat::VK_RETURN);
  // Pad codes run ahead of the button numbers shown: code 10 is named Button 7, a difference of 3.
  const KeyCombination pad = MakeKeyCombination(2, 10);
  EXPECT_TRUE(box.Show(&pad));
  EXPECT_EQ(plat::GetDialogWindow(edit)->text, "GamePad 2 - Button 7");
  EXPECT_FALSE(box.Show(nullptr));
}

TEST_F(KeyEditBoxTest, AHeldPadButtonIsCapturedWithinATickWhileTheBoxHasTheFocus) {
  const int first = hl::AttachScriptedPad("first");
  const int second = hl::AttachScriptedPad("second");
  // Pad 1 answers another dialog, which is not the one running: never polled.
  plat::WindowHandle other = plat::CreateDialogWindow({plat::DialogKind::TopLevel, nullptr, 0, "", {0, 0, 10, 10}});
  // The position in this array gives the pad number in the text, so pads[1] is shown as "GamePad
  // 2".
  JoystickDevice pads[kKeyEditPadCount];
  ASSERT_TRUE(pads[0].Create(first, other));
  ASSERT_TRUE(pads[1].Create(second, dialog));
  ASSERT_TRUE(box.Attach(edit, 0, pads));
  // Captures by value because the step runs later, inside the modal loop, when press has long
  // returned. The calls pass 0 and 1 as literals, so they rely on the two attaches having returned
  // those numbers in that order.
  auto press = [](int pad, int button, bool on) {
    return DialogStep{Kind::Call, 0, 0, [=](plat::WindowHandle) { hl::SetScriptedPadButton(pad, button, on); }};
  };
  const std::vector<std::string> shown =
      Run({press(1, 2, true), {Kind::Wait, 150, 0, {}},          // no focus: ignored
           {Kind::Focus, kKeyEdit, 1, {}}, {Kind::Wait, 100, 0, {}},  // captured
           press(1, 5, true), {Kind::Wait, 200, 0, {}},           // the lowest held code wins
           press(1, 2, false), {Kind::Wait, 100, 0, {}}, press(0, 0, true), {Kind::Wait, 100, 0, {}}});
  // Scripted buttons count from 0, so button 2 reads "Button 3". Pressing button 5 as well changes
  // nothing while 2 is held; releasing 2 lets "Button 6" through. The last press, on the first
  // pad, adds no entry.
  const std::vector<std::string> want = {"GamePad 2 - Button 3", "GamePad 2 - Button 6"};
  EXPECT_EQ(shown, want);
  // The box was given a pointer to the local pad array, so it must be detached before the pads are
  // released and the array goes out of scope.
  box.Detach();
  EXPECT_TRUE(plat::GetDialogWindow(page)->timers.empty()) << "the poll timer goes with the box";
  for (JoystickDevice& pad : pads) pad.Release();
  plat::DestroyDialogWindow(other);
}

// The whole page in the dialog.
class KeyPageDialogTest : public SoundFixture {
 protected:
  // The dialog works on the global settings and keys, and OK writes to them, so each test starts
  // by putting the defaults back.
  void SetUp() override {
    ASSERT_TRUE(SystemInf::SetDefaults(&GetSystemInf()));
    ASSERT_TRUE(SystemInf::SetDefaultKeys(&GetKeyAssignInfo()));
  }
  void TearDown() override { plat::SetDialogScript({}); }
  // The page's control (the description shares its id with a frame button).
  static const plat::DialogWindow* PageControl(plat::WindowHandle d, i32 id) {
    // The list's id serves as the anchor: its parent is the key page, and searching from there
    // keeps the lookup away from the frame's controls.
    plat::WindowHandle page = plat::GetParentWindow(plat::FindDialogControl(d, kKeyList));
    return plat::GetDialogWindow(plat::GetDialogItem(page, id));
  }
  testsupport::ScopedEnv m_env;
};

TEST_F(KeyPageDialogTest, ACapturedKeyIsAssignedAndDeletedAndOkHandsItToTheGame) {
  // A separate copy of the defaults, used to work out row numbers and to keep D's combination at
  // hand after the dialog has changed its own assignment.
  const KeyAssignInfo keys = Defaults();
  const i32 back = RowOf(keys, kBacklog, MakeKeyCombination(0, plat::VK_BACK));
  const i32 d = RowOf(keys, kBacklog, MakeKeyCombination(0, 'D'));
  std::vector<std::string> seen;
  // One line per look: the captured key, the command that holds it, and whether the assign and
  // delete buttons are enabled.
  auto note = [&](plat::WindowHandle w) {
    seen.push_back(PageControl(w, kKeyEdit)->text + "|" + PageControl(w, kKeyBoundCommand)->text + "|" +
                   (PageControl(w, kKeyAssign)->enabled ? "assign" : "-") + "|" +
                   (PageControl(w, kKeyDelete)->enabled ? "delete" : "-"));
  };
  plat::SetDialogScript({Page(kKeyPageId),
                         Call([&](plat::WindowHandle w) {
                           EXPECT_EQ(PageControl(w, kKeyDescription)->text, kKeyPageToDo);
                           EXPECT_FALSE(PageControl(w, kKeyEdit)->enabled);
                           EXPECT_EQ(PageControl(w, kKeyList)->list.rows.size(), 30u);
                           EXPECT_EQ(PageControl(w, kKeyList)->list.columns.at(1).text, "キー");
                         }),
                         {Kind::Key, kKeyEdit, 'H', {}},  // missed: nothing is selected
                         {Kind::SelectRow, kKeyList, back, {}}, Call(note),
                         {Kind::Key, kKeyEdit, plat::VK_ESCAPE, {}}, Call(note),
                         Press(kKeyAssign),  // missed: the key is taken
                         {Kind::Key, kKeyEdit, 'H', {}}, Call(note),
                         Press(kKeyAssign), Call(note),
                         {Kind::SelectRow, kKeyList, d, {}},
                         Press(kKeyDelete), Call(note),  // H moved up into D's row
                         Call([&](plat::WindowHandle w) {
                           EXPECT_EQ(PageControl(w, kKeyList)->list.selection, d);
                           // Adding H made 31 rows and deleting D brought the list back to 30.
                           EXPECT_EQ(PageControl(w, kKeyList)->list.rows.size(), 30u);
                           EXPECT_EQ(PageControl(w, kKeyDescription)->text, "履歴を表示します。");
                           EXPECT_EQ(GetKeyAssignInfo().FindAction(&keys.Records()[d].combination), kBacklog)
                               << "the live keys wait for OK";
                         }),
                         Press(kSettingOkId)});
  EXPECT_TRUE(RunSettingDialog(nullptr, nullptr, nullptr, false));
  // The two misses are H typed while the edit was still disabled and the press on the assign
  // button, which is disabled while Esc belongs to another command.
  EXPECT_EQ(plat::DialogScriptMisses(), 2);
  // Assign is enabled only in the third look, where H has no owner. The last two are equal because
  // deleting D puts H, the next row of the same command, under the selection.
  const std::vector<std::string> want = {"BackSpace|履歴|-|delete", "Esc|キャンセル|-|delete", "H|なし|assign|delete",
                                         "H|履歴|-|delete", "H|履歴|-|delete"};
  EXPECT_EQ(seen, want);
  const KeyCombination h = MakeKeyCombination(0, 'H'), dKey = MakeKeyCombination(0, 'D');
  EXPECT_EQ(GetKeyAssignInfo().FindAction(&h), kBacklog);
  EXPECT_EQ(GetKeyAssignInfo().FindAction(&dKey), kNoKeyAction);
  bool hMapped = false, dMapped = false;
  // OK must reach the input layer too, not just the stored assignment. H has to be mapped to the
  // backlog bit on device 0, while D's code may not appear for any device.
  for (const auto& [bits, code] : g_InputPlus().GetKeyMap()) {
    hMapped = hMapped || (bits == kBacklog && code.device == 0 && code.code == 'H');
    dMapped = dMapped || code.code == 'D';
  }
  EXPECT_TRUE(hMapped);
  EXPECT_FALSE(dMapped);
}

TEST_F(KeyPageDialogTest, TheResetsPutBackTheDefaultsAndCancelKeepsTheLiveKeys) {
  const KeyAssignInfo keys = Defaults();
  const i32 a = RowOf(keys, kAuto, MakeKeyCombination(0, 'A'));
  std::vector<std::string> cells;
  // Row a stays valid through the whole script because deleting the only key leaves a placeholder
  // in the same place. Cell 1 is the key column.
  const DialogStep look = Call([&](plat::WindowHandle w) { cells.push_back(PageControl(w, kKeyList)->list.rows[a].cells[1].text); });
  const DialogStep deleteA[] = {{Kind::SelectRow, kKeyList, a, {}}, Press(kKeyDelete)};
  // The page's own reset is hidden; pressed anyway, it asks first.
  const DialogStep hiddenReset = Call([&](plat::WindowHandle w) {
    plat::WindowHandle reset = plat::GetParentWindow(plat::FindDialogControl(w, kKeyList));
    reset = plat::GetDialogItem(reset, kKeyReset);
    EXPECT_TRUE(plat::GetDialogWindow(reset)->hidden);
    // A scripted Press misses a hidden button, so the button is enabled and the press reported to
    // it directly, which reaches the page's handler.
    plat::EnableDialogWindow(reset, true);
    plat::ReportButtonPress(reset);
  });
  // The frame's page reset, then the hidden one answered no and yes, then cancel.
  m_env.Set("KELMAR_MSGBOX_ANSWERS", "yes,no,yes,yes");
  plat::SetDialogScript({Page(kKeyPageId), deleteA[0], deleteA[1], look,
                         Press(kSettingResetPageId), look, deleteA[0], deleteA[1],
                         Press(kKeyReset),  // missed: hidden
                         hiddenReset, look, hiddenReset, look, deleteA[0], deleteA[1],
                         Press(kSettingCancelId)});
  EXPECT_FALSE(RunSettingDialog(nullptr, nullptr, nullptr, false));
  EXPECT_EQ(plat::DialogScriptMisses(), 1);
  // After the first delete, the frame's reset, the refused hidden reset and the accepted one. The
  // refused reset must leave the placeholder from the second delete.
  const std::vector<std::string> want = {"<未設定>", "A", "<未設定>", "A"};
  EXPECT_EQ(cells, want);
  const KeyCombination aKey = MakeKeyCombination(0, 'A');
  // The third delete was still pending at cancel, so finding A here shows that the working
  // assignment was dropped.
  EXPECT_EQ(GetKeyAssignInfo().FindAction(&aKey), kAuto);
}

}  // namespace
