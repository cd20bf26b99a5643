// The modal dialog layer under the headless script: events reach the running
// dialog's handler, radio buttons of a group untick each other, disabled or
// missing controls are missed, a page's control is found before the frame's
// of the same id, timers fire as scripted time passes, and a script that runs
// out closes the dialog (cancelled when the handler keeps it open).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/DialogWindow.h"
#include "Platform/MessageBox.h"
#include "Platform/ModalDialog.h"

namespace {

using plat::DialogKind;
using plat::DialogStep;
using Kind = DialogStep::Kind;

plat::WindowHandle Make(DialogKind kind, plat::WindowHandle parent, int32_t id, int32_t group = 0) {
  plat::DialogWindowDesc desc{kind, parent, id, "", {0, 0, 10, 10}};
  desc.radioGroup = group;
  return plat::CreateDialogWindow(desc);
}

class ModalDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = Make(DialogKind::TopLevel, nullptr, 0);
    page = Make(DialogKind::Page, dialog, 50);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    plat::SetDialogScript({});
    plat::DestroyDialogWindow(dialog);
  }
  // Runs the dialog over the steps, noting each event as "kind id value".
  int Run(std::vector<DialogStep> steps, bool keepOpenOnClose = false) {
    plat::SetDialogScript(std::move(steps));
    return plat::RunModalDialog(dialog, [&](const plat::DialogEvent& e) {
      heard.push_back(std::to_string(static_cast<int>(e.kind)) + " " + std::to_string(e.id) + " " +
                      std::to_string(e.value));
      if (e.kind == plat::DialogEventKind::Press && e.id == 1) plat::EndModalDialog(dialog, plat::IDOK);
      if (e.kind == plat::DialogEventKind::Close && !keepOpenOnClose) plat::EndModalDialog(dialog, plat::IDCANCEL);
    });
  }
  plat::WindowHandle dialog = nullptr, page = nullptr;
  std::vector<std::string> heard;
};

TEST_F(ModalDialogTest, StepsReachTheHandlerByControlAndKind) {
  Make(DialogKind::Button, dialog, 1);
  Make(DialogKind::Button, dialog, 7);
  plat::WindowHandle pageBox = Make(DialogKind::CheckButton, page, 7);
  plat::WindowHandle off = Make(DialogKind::Trackbar, page, 8);
  plat::EnableDialogWindow(off, false);
  EXPECT_EQ(Run({{Kind::Check, 7, 1, {}}, {Kind::Press, 7, 0, {}}, {Kind::Slide, 8, 3, {}}, {Kind::Press, 9, 0, {}},
                 {Kind::Press, 1, 0, {}}, {Kind::Press, 7, 0, {}}}),
            plat::IDOK);
  EXPECT_TRUE(plat::GetButtonCheck(pageBox)) << "the page's box, not the frame's button of the same id";
  const std::vector<std::string> want = {"1 7 1", "0 7 0", "0 1 0"};
  EXPECT_EQ(heard, want);
  EXPECT_EQ(plat::DialogScriptMisses(), 2) << "the disabled slider and the missing button";
  EXPECT_EQ(plat::DialogScriptLeft(), 1) << "the steps after the end wait for the next dialog";
}

TEST_F(ModalDialogTest, RadioButtonsOfAGroupUntickEachOther) {
  plat::WindowHandle a = Make(DialogKind::RadioButton, page, 1, 1), b = Make(DialogKind::RadioButton, page, 2, 1),
                     other = Make(DialogKind::RadioButton, page, 3, 2);
  plat::SetButtonCheck(a, true);
  plat::SetButtonCheck(other, true);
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

}  // namespace

// An edit reports keys and focus instead of taking text: a key held down
// again is a repeat, a release it never saw go down is not reported, losing
// the focus forgets the held keys, and a disabled edit hears nothing.
TEST_F(ModalDialogTest, AnEditReportsItsKeysAndFocus) {
  plat::WindowHandle edit = Make(DialogKind::Edit, page, 5);
  plat::WindowHandle off = Make(DialogKind::Edit, page, 6);
  plat::EnableDialogWindow(off, false);
  std::vector<std::string> keys;
  plat::SetDialogScript({{Kind::Key, 5, 0x41, {}},
                         {Kind::KeyDown, 5, 0x10, {}},
                         {Kind::KeyDown, 5, 0x10, {}},
                         {Kind::KeyUp, 5, 0x11, {}},
                         {Kind::Focus, 5, 0, {}},
                         {Kind::KeyUp, 5, 0x10, {}},
                         {Kind::Key, 6, 0x42, {}}});
  plat::RunModalDialog(dialog, [&](const plat::DialogEvent& e) {
    using E = plat::DialogEventKind;
    if (e.kind == E::Close) {
      plat::EndModalDialog(dialog, plat::IDCANCEL);
      return;
    }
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
