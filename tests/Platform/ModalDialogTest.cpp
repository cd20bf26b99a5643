// The modal dialog layer under the headless script: events reach the running
// dialog's handler, radio buttons of a group untick each other, disabled or
// missing controls are missed, a page's control is found before the frame's
// of the same id, timers fire as scripted time passes, and a script that runs
// out closes the dialog (cancelled when the handler keeps it open). List
// views keep their selection on the row it stood on while rows come and go,
// and the script selects rows and logs columns, cells and painted cells. An
// owner-drawn button shows what its painter drew.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/DialogWindow.h"
#include "Platform/MessageBox.h"
#include "Platform/ModalDialog.h"
#include "Platform/SurfaceDraw.h"

namespace {

using plat::DialogKind;
using plat::DialogStep;
using Kind = DialogStep::Kind;

// Makes a window with no text in a 10 by 10 box, which is enough for tests that look only at ids,
// kinds and state. The group matters only for radio buttons.
plat::WindowHandle Make(DialogKind kind, plat::WindowHandle parent, int32_t id, int32_t group = 0) {
  plat::DialogWindowDesc desc{kind, parent, id, "", {0, 0, 10, 10}};
  desc.radioGroup = group;
  return plat::CreateDialogWindow(desc);
}

// Gives each test a top-level dialog with one page in it, and a handler that records what it
// hears. Controls are made under either the dialog or the page, because which of the two holds an
// id decides which control a step finds.
class ModalDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = Make(DialogKind::TopLevel, nullptr, 0);
    page = Make(DialogKind::Page, dialog, 50);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    // A dialog that ends early leaves its remaining steps for the next one, so the script is
    // emptied here to keep them out of the following test.
    plat::SetDialogScript({});
    plat::DestroyDialogWindow(dialog);
  }
  // Runs the dialog over the steps, noting each event as "kind id value".
  int Run(std::vector<DialogStep> steps, bool keepOpenOnClose = false) {
    // The script must be set before the dialog runs, since the run takes its steps from it. The
    // handler ends the dialog with IDOK on a press of button 1 and with IDCANCEL on a close; with
    // keepOpenOnClose it ignores the close, which shows what the run does by itself.
    plat::SetDialogScript(std::move(steps));
    return plat::RunModalDialog(dialog, [&](const plat::DialogEvent& e) {
      // Activation reports go to a list of their own, because every run starts with one and it
      // would otherwise head each expected list of events.
      if (e.kind == plat::DialogEventKind::Activate) {
        activations.push_back(e.value);
        return;
      }
      heard.push_back(std::to_string(static_cast<int>(e.kind)) + " " + std::to_string(e.id) + " " +
                      std::to_string(e.value));
      if (e.kind == plat::DialogEventKind::Press && e.id == 1) plat::EndModalDialog(dialog, plat::IDOK);
      if (e.kind == plat::DialogEventKind::Close && !keepOpenOnClose) plat::EndModalDialog(dialog, plat::IDCANCEL);
    });
  }
  plat::WindowHandle dialog = nullptr, page = nullptr;
  std::vector<std::string> heard;
  std::vector<int32_t> activations;  // the dialog's activation reports, in order
};

TEST_F(ModalDialogTest, StepsReachTheHandlerByControlAndKind) {
  Make(DialogKind::Button, dialog, 1);
  Make(DialogKind::Button, dialog, 7);
  plat::WindowHandle pageBox = Make(DialogKind::CheckButton, page, 7);
  plat::WindowHandle off = Make(DialogKind::Trackbar, page, 8);
  plat::EnableDialogWindow(off, false);
  // The check ticks the page's box, and the press of the same id is heard as a press without
  // unticking it. The steps for 8 and 9 are missed. The press of 1 ends the dialog, so the sixth
  // step is never played and no close is heard.
  EXPECT_EQ(Run({{Kind::Check, 7, 1, {}}, {Kind::Press, 7, 0, {}}, {Kind::Slide, 8, 3, {}}, {Kind::Press, 9, 0, {}},
                 {Kind::Press, 1, 0, {}}, {Kind::Press, 7, 0, {}}}),
            plat::IDOK);
  EXPECT_TRUE(plat::GetButtonCheck(pageBox)) << "the page's box, not the frame's button of the same id";
  const std::vector<std::string> want = {"1 7 1", "0 7 0", "0 1 0"};
  EXPECT_EQ(heard, want);
  EXPECT_EQ(plat::DialogScriptMisses(), 2) << "the disabled slider and the missing button";
  EXPECT_EQ(plat::DialogScriptLeft(), 1) << "the steps after the end wait for the next dialog";
}

// A running dialog is reported active once; script steps change it, a
// report that changes nothing is not passed on.
TEST_F(ModalDialogTest, ARunningDialogIsActiveUntilAStepSaysOtherwise) {
  // The start of the run already reports 1, so the first step changes nothing. The next reports 0,
  // the third is again no change, and the last reports 1, which makes three reports out of four
  // steps and a start.
  EXPECT_EQ(Run({{Kind::Activate, 0, 1, {}}, {Kind::Activate, 0, 0, {}}, {Kind::Activate, 0, 0, {}},
                 {Kind::Activate, 0, 1, {}}}),
            plat::IDCANCEL);
  EXPECT_EQ(activations, (std::vector<int32_t>{1, 0, 1}));
  // The window still counts as active after its run has ended.
  EXPECT_TRUE(plat::GetDialogWindow(dialog)->active);
}

TEST_F(ModalDialogTest, RadioButtonsOfAGroupUntickEachOther) {
  plat::WindowHandle a = Make(DialogKind::RadioButton, page, 1, 1), b = Make(DialogKind::RadioButton, page, 2, 1),
                     other = Make(DialogKind::RadioButton, page, 3, 2);
  plat::SetButtonCheck(a, true);
  plat::SetButtonCheck(other, true);
  // The first step ticks the second button and so unticks the first; the step with value 0 leaves
  // the second one ticked. The script then runs out, and the close it causes gives IDCANCEL.
  EXPECT_EQ(Run({{Kind::Check, 2, 1, {}}, {Kind::Check, 2, 0, {}}}), plat::IDCANCEL);
  EXPECT_FALSE(plat::GetButtonCheck(a));
  EXPECT_TRUE(plat::GetButtonCheck(b)) << "a click never unticks a radio button";
  EXPECT_TRUE(plat::GetButtonCheck(other)) << "another group stays";
}

TEST_F(ModalDialogTest, TimersFireAsTheScriptedTimePassesAndAClosedScriptCancels) {
  ASSERT_TRUE(plat::SetDialogTimer(page, 4, 16));
  EXPECT_FALSE(plat::SetDialogTimer(Make(DialogKind::Static, page, 9), 1, 16)) << "only windows and pages hold timers";
  // The handler keeps the dialog open on close: the run ends cancelled all the same.
  EXPECT_EQ(Run({{Kind::Wait, 50, 0, {}}, {Kind::Call, 0, 0, [&](plat::WindowHandle) { plat::KillDialogTimer(page, 4); }},
                 {Kind::Wait, 50, 0, {}}},
                true),
            plat::IDCANCEL);
  const std::vector<std::string> want = {"5 50 4", "5 50 4", "5 50 4", "4 0 0"};
  EXPECT_EQ(heard, want);
}

TEST_F(ModalDialogTest, AListKeepsItsSelectionOnItsRowWhileRowsComeAndGo) {
  plat::WindowHandle list = Make(DialogKind::ListView, page, 20);
  ASSERT_TRUE(plat::InsertListColumn(list, 0, {"name", 70, plat::ListAlign::Left}));
  // Index 99 lies past the end, so each row is appended and the rows stand as 30, 40, 50.
  for (int64_t data : {30, 40, 50}) plat::InsertListRow(list, 99, data);
  ASSERT_TRUE(plat::InsertListColumn(list, 1, {"vol", 30, plat::ListAlign::Right}));
  EXPECT_TRUE(plat::SetListCellText(list, 2, 1, "7")) << "rows take a cell for a column added after them";
  // There are three rows and two columns, so row 3 and column 2 are each the first index out of
  // range.
  EXPECT_FALSE(plat::SetListCellText(list, 3, 0, "x"));
  EXPECT_FALSE(plat::SetListCellText(list, 0, 2, "x"));
  ASSERT_TRUE(plat::SelectListRow(list, 1));
  // The cases build on one another and must run in this order: each changes the list the one
  // before it left. The selection starts on the row with data 40, and its index follows that row
  // from 1 to 2, stays at 2, returns to 1 and becomes -1 when the row itself is deleted.
  struct Case {
    const char* what;
    std::function<void()> change;
    int32_t selection;
    std::vector<int64_t> data;
  };
  const Case cases[] = {
      {"a row before it", [&] { plat::InsertListRow(list, 0, 20); }, 2, {20, 30, 40, 50}},
      {"a row after it", [&] { plat::InsertListRow(list, 3, 45); }, 2, {20, 30, 40, 45, 50}},
      {"a row before it goes", [&] { plat::DeleteListRow(list, 0); }, 1, {30, 40, 45, 50}},
      {"the selected row goes", [&] { plat::DeleteListRow(list, 1); }, -1, {30, 45, 50}},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(plat::GetListSelection(list), c.selection) << c.what;
    std::vector<int64_t> data;
    for (int32_t r = 0; r < plat::GetListRowCount(list); ++r) {
      int64_t d = 0;
      // Reading the data back row by row shows that the rows themselves are in order, not just the
      // selection index.
      ASSERT_TRUE(plat::GetListRowData(list, r, &d));
      data.push_back(d);
    }
    EXPECT_EQ(data, c.data) << c.what;
  }
  // Three rows are left, so 3 is one past the last.
  EXPECT_FALSE(plat::SelectListRow(list, 3));
  EXPECT_EQ(plat::InsertListRow(Make(DialogKind::Static, page, 21), 0, 1), -1) << "only a list takes rows";
}

TEST_F(ModalDialogTest, TheScriptSelectsRowsAndTheDumpShowsCellsAndPaints) {
  plat::WindowHandle list = Make(DialogKind::ListView, page, 20);
  plat::InsertListColumn(list, 0, {"name", 70, plat::ListAlign::Left});
  plat::InsertListColumn(list, 1, {"col", 30, plat::ListAlign::Centre});
  plat::InsertListRow(list, 0, 3);
  plat::InsertListRow(list, 1, 0);
  plat::SetListCellText(list, 0, 0, "Aoi");
  // The value holds blue 33, green 66 and red 99, while the dump writes red first, hence @996633
  // below.
  plat::SetListCellColour(list, 0, 1, 0x00336699);  // BBGGRR
  plat::SetListCellText(list, 1, 1, "x");
  std::string dump;
  // The dump is taken in a call step, while the dialog is running and row 0 is selected. The list
  // is disabled only after that, so the last step is missed and the selection stays on row 0.
  EXPECT_EQ(Run({{Kind::SelectRow, 20, 1, {}},
                 {Kind::SelectRow, 20, 5, {}},
                 {Kind::SelectRow, 20, 0, {}},
                 {Kind::Call, 0, 0, [&](plat::WindowHandle d) { dump = plat::DescribeDialog(d); }},
                 {Kind::Call, 0, 0, [&](plat::WindowHandle) { plat::EnableDialogWindow(list, false); }},
                 {Kind::SelectRow, 20, 1, {}}}),
            plat::IDCANCEL);
  const std::vector<std::string> want = {"6 20 1", "6 20 -1", "6 20 0", "4 0 0"};
  EXPECT_EQ(heard, want) << "a row beyond the last is a click where no row is";
  EXPECT_EQ(plat::DialogScriptMisses(), 1) << "the disabled list";
  EXPECT_EQ(plat::GetListSelection(list), 0);
  // After its index a row shows its data value, then each cell behind a tab. A painted cell
  // without text shows only its colour, and an empty cell leaves nothing after its tab.
  EXPECT_NE(dump.find("list 20 on 0 \ncolumn 0 70 left name\ncolumn 1 30 centre col\nrow 0 3\tAoi\t@996633\nrow 1 0\t\tx\n"),
            std::string::npos)
      << dump;
  plat::ClearListCellColour(list, 0, 1);
  EXPECT_NE(plat::DescribeDialog(dialog).find("row 0 3\tAoi\t\n"), std::string::npos) << "the paint is gone";
}

// A label's own font is kept and described after it; nonsense is refused.
TEST_F(ModalDialogTest, ALabelsFontIsKeptAndDescribed) {
  plat::WindowHandle label = Make(DialogKind::Static, page, 12);
  EXPECT_FALSE(plat::SetDialogItemFont(label, nullptr, 16, 700));
  EXPECT_FALSE(plat::SetDialogItemFont(label, "face", 0, 700));
  EXPECT_FALSE(plat::SetDialogItemFont(nullptr, "face", 16, 700));
  // None of the refused calls may leave a font line behind.
  EXPECT_EQ(plat::DescribeDialog(dialog).find("font "), std::string::npos);
  ASSERT_TRUE(plat::SetDialogItemFont(label, "face", 16, 700));
  EXPECT_NE(plat::DescribeDialog(dialog).find("static 12 on 0 \nfont 12 face 16 700\n"), std::string::npos)
      << plat::DescribeDialog(dialog);
}

TEST_F(ModalDialogTest, AnOwnerDrawnButtonShowsWhatItsPainterDrew) {
  plat::DialogWindowDesc desc{DialogKind::Button, page, 30, "color(&F)", {0, 0, 40, 20}};
  desc.ownerDrawn = true;
  plat::WindowHandle button = plat::CreateDialogWindow(desc);
  plat::WindowHandle plain = Make(DialogKind::Button, page, 31);
  // A button made without ownerDrawn does not accept a painter.
  EXPECT_FALSE(plat::SetOwnerDrawPainter(plain, [](plat::SurfaceDC*, const plat::OwnerDrawState&) {}));
  EXPECT_EQ(plat::PaintOwnerDrawnButton(button, {}), nullptr) << "no painter yet";
  // The painter captures this by reference, so assigning a new value changes what the next paint
  // draws without setting the painter again.
  uint32_t fill = 0x000000FF;  // red, as 0x00BBGGRR
  bool sawPushed = false;
  ASSERT_TRUE(plat::SetOwnerDrawPainter(button, [&](plat::SurfaceDC* dc, const plat::OwnerDrawState& state) {
    sawPushed = state.pushed;
    plat::SurfaceFillRect(dc, {0, 0, dc->width, dc->height}, fill);
  }));
  // The description writes red first: 0x000000FF shows as @FF0000, and 0x00FF0000 further down as
  // @0000FF.
  EXPECT_NE(plat::DescribeDialog(dialog).find("button 30 on 0 color(&F) @FF0000\n"), std::string::npos);
  fill = 0x00FF0000;
  // The count is read just before the redraw request, so that earlier paints do not matter and
  // exactly one more is expected.
  const uint32_t redraws = plat::GetDialogWindow(button)->redraws;
  EXPECT_TRUE(plat::RedrawDialogControl(button));
  EXPECT_EQ(plat::GetDialogWindow(button)->redraws, redraws + 1);
  EXPECT_NE(plat::DescribeDialog(dialog).find("color(&F) @0000FF\n"), std::string::npos);
  plat::OwnerDrawState pushed;
  pushed.pushed = true;
  // The state given here is handed on to the painter, and the surface has the button's own size of
  // 40 by 20. The caller owns the returned surface and has to release it.
  plat::Surface* surface = plat::PaintOwnerDrawnButton(button, pushed);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->Width(), 40);
  EXPECT_EQ(surface->Height(), 20);
  EXPECT_TRUE(sawPushed);
  surface->Release();
}

}  // namespace

// An edit reports keys and focus instead of taking text: a key held down
// again is a repeat, a release it never saw go down is not reported, losing
// the focus forgets the held keys, and a disabled edit hears nothing.
TEST_F(ModalDialogTest, AnEditReportsItsKeysAndFocus) {
  plat::WindowHandle edit = Make(DialogKind::Edit, page, 5);
  plat::WindowHandle off = Make(DialogKind::Edit, page, 6);
  plat::EnableDialogWindow(off, false);
  std::vector<std::string> keys;
  // The first key step also brings the focus, so focus 1 comes before down 65 and up 65. Key 0x10
  // goes down twice, giving down 16 and repeat 16, and the release of 0x11 is ignored. Losing the
  // focus forgets 0x10, so its later release is not heard either.
  plat::SetDialogScript({{Kind::Key, 5, 0x41, {}},
                         {Kind::KeyDown, 5, 0x10, {}},
                         {Kind::KeyDown, 5, 0x10, {}},
                         {Kind::KeyUp, 5, 0x11, {}},
                         {Kind::Focus, 5, 0, {}},
                         {Kind::KeyUp, 5, 0x10, {}},
                         {Kind::Key, 6, 0x42, {}}});
  // This runs with its own handler instead of Run, as it needs the repeat flag and the control,
  // which Run does not record.
  plat::RunModalDialog(dialog, [&](const plat::DialogEvent& e) {
    using E = plat::DialogEventKind;
    if (e.kind == E::Close) {
      plat::EndModalDialog(dialog, plat::IDCANCEL);
      return;
    }
    if (e.kind == E::Activate) return;
    // Close and activation have been dealt with above; whatever else arrives must come from the
    // enabled edit.
    EXPECT_EQ(e.control, edit);
    if (e.kind == E::KeyDown) keys.push_back(std::string(e.repeat ? "repeat " : "down ") + std::to_string(e.value));
    if (e.kind == E::KeyUp) keys.push_back("up " + std::to_string(e.value));
    if (e.kind == E::Focus) keys.push_back("focus " + std::to_string(e.value));
  });
  const std::vector<std::string> want = {"focus 1", "down 65", "up 65", "down 16", "repeat 16", "focus 0"};
  EXPECT_EQ(keys, want);
  EXPECT_EQ(plat::DialogScriptMisses(), 1) << "the disabled edit";
  EXPECT_FALSE(plat::GetDialogWindow(edit)->focused);
}
