// The settings dialog's character page under the headless dialog script: the
// rows and their names by the known characters, the controls of a selected
// category (the protagonist has no voice), the colour and voice cells, the
// colour chooser and the painted colour button, and what OK, cancel and the
// page's reset leave in the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/GameSettingProc.h"
#include "Game/SystemOption/SettingCharaPage.h"
#include "Game/SystemOption/SettingDialogState.h"
#include "Game/SystemOption/SystemInf.h"
#include "Platform/ColourChooser.h"
#include "Platform/DialogWindow.h"
#include "Platform/ModalDialog.h"
#include "Platform/Surface.h"
#include "SettingDialogSteps.h"
#include "SoundFixture.h"
#include "support/TempDir.h"

namespace {

using namespace setting_steps;

// Selects a list row by its position, not by its category; a row of -1 leaves no row selected.
DialogStep Row(i32 row) { return {Kind::SelectRow, kCharaList, row, {}}; }

// Dereferences the look-up without a null check, so it may be called only while the character page
// is shown: the list belongs to that page and is not found from another.
const plat::ListViewState& List(plat::WindowHandle dialog) { return Control(dialog, kCharaList)->list; }

// Gives the cell's text followed by its paint, if it has one, as "@" and six hex digits. A painted
// cell without text reads "@D0D0FF", so comparing against that also proves the text is empty. The
// digits are the stored number, which has red in its lowest byte: red 33, green 66, blue CC reads
// "@CC6633".
std::string Cell(plat::WindowHandle dialog, i32 row, i32 column) {
  const plat::ListCell& cell = List(dialog).rows.at(row).cells.at(column);
  char colour[16] = "";
  if (cell.painted) std::snprintf(colour, sizeof colour, "@%06X", cell.colour);
  return cell.text + colour;
}

// The rows' place in the list.
constexpr i32 kMioRow = 0, kSatsukiRow = 1, kHeroRow = 3, kFemaleRow = 4;

class SettingCharaPageTest : public SoundFixture {
 protected:
  // The settings, the keys and the global save are shared by the whole program, so they are put to
  // their defaults before a test changes them. The expected colours and volumes of 255 below are
  // those defaults.
  void SetUp() override {
    ASSERT_TRUE(SystemInf::SetDefaults(&GetSystemInf()));
    ASSERT_TRUE(SystemInf::SetDefaultKeys(&GetKeyAssignInfo()));
    GlobalSave::SetDefaults();
  }
  // Empties the script and the colour answers so that steps or answers left by a failed test
  // cannot reach the next dialog. The global save is reset too, as the known characters would
  // otherwise stay changed.
  void TearDown() override {
    plat::SetDialogScript({});
    plat::SetColourAnswers("");
    GlobalSave::SetDefaults();
  }
  // Runs the dialog on the character page over the steps.
  bool Run(std::vector<DialogStep> steps) {
    // The dialog may open on the page it was last closed on, so the page is chosen first and the
    // caller's steps can count on the character list being there.
    steps.insert(steps.begin(), Page(kCharaPageId));
    plat::SetDialogScript(std::move(steps));
    const bool ok = RunSettingDialog(nullptr, nullptr, nullptr, false);
    // Nothing left means the dialog did not close before the last step. A step aimed at a disabled
    // control is still used up; it is counted as a miss, which the tests that provoke one check
    // themselves.
    EXPECT_EQ(plat::DialogScriptLeft(), 0);
    return ok;
  }
  testsupport::ScopedEnv m_env;
};

TEST_F(SettingCharaPageTest, RowsNameOnlyTheKnownHeroinesAndTheOthersAlways) {
  struct Case {
    u32 known;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {0x3F, {"【澪】", "【紗月】", "【柚葉】", "主人公", "【女性】", "【男性】", "【その他】"}},
      {0x2F, {"【澪】", "？？？", "【柚葉】", "主人公", "【女性】", "【男性】", "【その他】"}},
      {0x00, {"？？？", "？？？", "？？？", "主人公", "【女性】", "【男性】", "【その他】"}},
  };
  for (const Case& c : cases) {
    // The bit number is the category: 0x2F is 0x3F without 0x10, so bit 4 is clear and category 4,
    // in row 1, shows question marks. The last four rows keep their names even at 0x00.
    GetGlobalSaveRecord().knownCharacters = c.known;
    std::vector<std::string> names;
    std::vector<int64_t> categories;
    // No button is pressed, so the script runs out and the dialog ends as cancelled. The lists are
    // compared after the run, where a callback that was never called would show as empty lists.
    EXPECT_FALSE(Run({Call([&](plat::WindowHandle d) {
      for (const plat::ListRow& r : List(d).rows) {
        names.push_back(r.cells.at(kCharaNameColumn).text);
        categories.push_back(r.data);
      }
      EXPECT_EQ(List(d).selection, 0) << "the first row is selected";
      std::string headings;
      for (const plat::ListColumn& col : List(d).columns) headings += col.text + "|";
      EXPECT_EQ(headings, "名前|色|声|");
    })}));
    EXPECT_EQ(names, c.names) << std::hex << c.known;
    // The row's data holds its category, and the two numberings differ: row 0 is category 3 and
    // row 4 is category 0. The settings calls in these tests take the category, the list steps
    // take the row.
    EXPECT_EQ(categories, (std::vector<int64_t>{3, 4, 5, 6, 0, 1, 2}));
  }
}

TEST_F(SettingCharaPageTest, TheSelectedCategoryDecidesWhichControlsWork) {
  struct Case {
    const char* what;
    i32 row;
    bool colourBox, voiceBox, voiceTicked, slider;
  };
  const Case cases[] = {
      {"a heroine", kSatsukiRow, true, true, true, true},
      {"the protagonist has no voice", kHeroRow, true, false, false, false},
      {"no row", -1, false, false, false, false},
      {"anyone female", kFemaleRow, true, true, true, true},
  };
  // The cases run in one dialog, one after another, so they also test the switch between rows: the
  // voice controls go off for the protagonist and must come back for the last row.
  std::vector<DialogStep> steps;
  for (const Case& c : cases) {
    steps.push_back(Row(c.row));
    // The case is captured by reference, which holds because the array outlives the run below.
    steps.push_back(Call([&c](plat::WindowHandle d) {
      EXPECT_EQ(Control(d, kCharaColourUsed)->enabled, c.colourBox) << c.what;
      EXPECT_EQ(Control(d, kCharaVoiceOn)->enabled, c.voiceBox) << c.what;
      EXPECT_EQ(Control(d, kCharaVoiceOn)->checked, c.voiceTicked) << c.what;
      EXPECT_EQ(Control(d, kCharaVolumeSlider)->enabled, c.slider) << c.what;
      // The button needs two things, a row whose colour can be set and a ticked box. The tick is
      // read from the control, so the case table need not repeat the default.
      EXPECT_EQ(Control(d, kCharaColourButton)->enabled, c.colourBox && Control(d, kCharaColourUsed)->checked)
          << c.what;
    }));
  }
  // With no row selected the edits go nowhere: the controls are off.
  steps.push_back(Row(-1));
  steps.push_back(Check(kCharaColourUsed, false));
  EXPECT_FALSE(Run(steps));
  // The one miss is the click on the disabled colour box just above.
  EXPECT_EQ(plat::DialogScriptMisses(), 1);
}

TEST_F(SettingCharaPageTest, TheCellsShowTheColourAndVolumeOrACross) {
  // Category 4 is the row at kSatsukiRow; 90 differs from the default 255, so the cell must come
  // from this category's own setting.
  GetSystemInf().SetCharaVoiceVolume(4, 90);
  EXPECT_FALSE(Run({Call([](plat::WindowHandle d) {
                      EXPECT_EQ(Cell(d, kMioRow, kCharaColourColumn), "@D0D0FF") << "a used colour paints its cell";
                      EXPECT_EQ(Cell(d, kMioRow, kCharaVoiceColumn), "255");
                      EXPECT_EQ(Cell(d, kSatsukiRow, kCharaVoiceColumn), "90");
                      EXPECT_EQ(Cell(d, kHeroRow, kCharaVoiceColumn), "×") << "no voice whatever its switch";
                    }),
                    Row(kSatsukiRow), Check(kCharaColourUsed, false),
                    Call([](plat::WindowHandle d) {
                      EXPECT_EQ(Cell(d, kSatsukiRow, kCharaColourColumn), "×");
                      EXPECT_FALSE(Control(d, kCharaColourButton)->enabled);
                      EXPECT_FALSE(Control(d, kCharaColourLabel)->enabled);
                    }),
                    Check(kCharaColourUsed, true),
                    Call([](plat::WindowHandle d) {
                      EXPECT_EQ(Cell(d, kSatsukiRow, kCharaColourColumn), "@A0C0FF") << "the untick kept the colour";
                    }),
                    Check(kCharaVoiceOn, false), Slide(kCharaVolumeSlider, 10),  // the slider is off: missed
                    Call([](plat::WindowHandle d) {
                      EXPECT_EQ(Cell(d, kSatsukiRow, kCharaVoiceColumn), "×");
                      EXPECT_FALSE(Control(d, kCharaVolumeSlider)->enabled);
                    }),
                    Check(kCharaVoiceOn, true), Slide(kCharaVolumeSlider, 40),
                    Call([](plat::WindowHandle d) {
                      EXPECT_EQ(Cell(d, kSatsukiRow, kCharaVoiceColumn), "40");
                      EXPECT_EQ(Control(d, kCharaVolumeSlider)->trackbar.rangeMax, 255);
                    }),
                    Row(kMioRow),
                    Call([](plat::WindowHandle d) {
                      // The slider was at 40 for the row before, so 255 shows that selecting a row
                      // loads that row's volume into the shared slider.
                      EXPECT_EQ(Control(d, kCharaVolumeSlider)->trackbar.position, 255) << "the row's own volume";
                    }),
                    Press(kSettingCancelId)}));
  // The slide to 10 is the miss, made while the voice box was unticked. The later slide to 40
  // counts because the box was ticked again first.
  EXPECT_EQ(plat::DialogScriptMisses(), 1);
  // The row showed 40 just before the cancel: the edits had gone to the dialog's working values,
  // not to the live settings.
  EXPECT_EQ(GetSystemInf().GetCharaVoiceVolume(4), 90) << "cancel throws the edits away";
  EXPECT_TRUE(GetSystemInf().IsCharaVoiceOn(4));
}

TEST_F(SettingCharaPageTest, TheColourButtonShowsTheChosenColourAndOkStoresIt) {
  m_env.Set("KELMAR_DIALOG_LOG", "");
  // The answers are taken in order, one for each opening of the chooser. The first press is
  // cancelled and must leave the old colour; the second picks red 33, green 66, blue CC.
  plat::SetColourAnswers("!cancel|3366CC");
  std::string before, after;
  EXPECT_TRUE(Run({Row(kFemaleRow),
                   Call([&](plat::WindowHandle d) { before = plat::DescribeDialog(d); }),
                   Press(kCharaColourButton),
                   Call([](plat::WindowHandle d) { EXPECT_EQ(Cell(d, kFemaleRow, kCharaColourColumn), "@D0FFFF"); }),
                   Press(kCharaColourButton),
                   Call([&](plat::WindowHandle d) {
                     EXPECT_EQ(Cell(d, kFemaleRow, kCharaColourColumn), "@CC6633");
                     after = plat::DescribeDialog(d);
                   }),
                   Slide(kCharaVolumeSlider, 128), Row(kMioRow), Check(kCharaVoiceOn, false), Press(kSettingOkId)}));
  // The description writes the button's colour with red first, the cell with red last, so FFFFD0
  // here and D0FFFF in the cell are the same colour.
  EXPECT_NE(before.find("button 1267 on 0 color(&F) @FFFFD0\n"), std::string::npos) << before;
  EXPECT_NE(after.find("button 1267 on 0 color(&F) @3366CC\n"), std::string::npos) << after;
  const SystemInf& s = GetSystemInf();
  // Row 4 is category 0. The chosen 3366CC is stored with red in the lowest byte, as 0xCC6633.
  EXPECT_EQ(s.GetCharaColor(0, false), 0xCC6633);
  EXPECT_EQ(s.GetCharaVoiceVolume(0), 128);
  EXPECT_FALSE(s.IsCharaVoiceOn(3));
  EXPECT_TRUE(s.IsCharaVoiceOn(4));
  // A fresh record is read back from the saved file, since the live settings alone would not show
  // that OK wrote them to disk.
  SystemInf read;
  KeyAssignInfo keys;
  ASSERT_TRUE(SystemInf::ReadFile((std::string(SaveFolder()) + "KelmarSys.bin").c_str(), &read, &keys, nullptr));
  EXPECT_EQ(read.GetCharaColor(0, false), 0xCC6633);
  EXPECT_EQ(read.GetCharaVoiceVolume(0), 128);
  EXPECT_FALSE(read.IsCharaVoiceOn(3));
}

TEST_F(SettingCharaPageTest, ThePageResetTakesTheCharacterDefaultsOnly) {
  // Category 5 is row 2 of the list. Its colour and voice are moved off the defaults, and so is
  // one sound volume, which the reset of this page must not touch.
  GetSystemInf().SetCharaColorEnabled(5, false);
  GetSystemInf().SetCharaVoiceVolume(5, 7);
  GetSystemInf().SetVolume(1, 9);
  m_env.Set("KELMAR_MSGBOX_ANSWERS", "yes");
  EXPECT_TRUE(Run({Call([](plat::WindowHandle d) { EXPECT_EQ(Cell(d, 2, kCharaColourColumn), "×"); }),
                   Press(kSettingResetPageId),
                   Call([](plat::WindowHandle d) {
                     EXPECT_EQ(Cell(d, 2, kCharaColourColumn), "@C0F0C0");
                     EXPECT_EQ(Cell(d, 2, kCharaVoiceColumn), "255");
                     // The reset fills the page again from the defaults, which also puts the
                     // selection on the first row.
                     EXPECT_EQ(List(d).selection, 0);
                   }),
                   Press(kSettingOkId)}));
  EXPECT_TRUE(GetSystemInf().IsCharaColorEnabled(5));
  EXPECT_EQ(GetSystemInf().GetCharaVoiceVolume(5), 255);
  EXPECT_EQ(GetSystemInf().GetVolume(1), 9u) << "the sound group stays";
}

TEST(CharaColourButtonTest, ItPaintsRaisedOrSunkenWithAFocusRectangleInside) {
  // The painter of a page shown in a bare dialog: the first row (category 3) is selected.
  plat::WindowHandle dialog = plat::CreateDialogWindow({plat::DialogKind::TopLevel, nullptr, 0, "", {0, 0, 500, 400}});
  plat::WindowHandle page = plat::CreateDialogWindow({plat::DialogKind::Page, dialog, 1, "", {0, 0, 460, 350}});
  SettingDialogState state;
  ASSERT_TRUE(SystemInf::SetDefaults(&GetSystemInf()));
  // The working values are loaded before Init, because the page is handed this state there and
  // works from it until Destroy.
  state.work.Load(GetSystemInf(), kSettingGroupAll);
  ASSERT_TRUE(CharaPageProc(page, ListPropPageMessage::Init, nullptr, &state));
  plat::WindowHandle button = plat::GetDialogItem(page, kCharaColourButton);
  struct Case {
    bool pushed, focused;
    u32 corner, focusPixel;  // 0x00RRGGBB at (0, 0) and at (3, 3)
  };
  // The same colour as the cell's "@D0D0FF", written here with red first to match what PixelToRgb
  // returns.
  const u32 fill = 0xFFD0D0;  // category 3's colour
  const Case cases[] = {
      {false, false, 0xFFFFFF, fill},
      {true, false, 0x696969, fill},
      {false, true, 0xFFFFFF, 0x000000},
  };
  for (const Case& c : cases) {
    plat::OwnerDrawState draw;
    draw.pushed = c.pushed;
    draw.focused = c.focused;
    // The returned surface belongs to the caller, so each pass releases it, after unlocking it.
    plat::Surface* painted = plat::PaintOwnerDrawnButton(button, draw);
    ASSERT_NE(painted, nullptr);
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    ASSERT_EQ(painted->Lock(nullptr, &bits, &pitch), plat::SurfaceResult::Ok);
    const u32 bytes = painted->BytesPerPixel();
    // Converts from the surface's own pixel layout, so the expected colours hold whatever its
    // pixel size. The pitch counts bytes from one line to the next, which need not equal the width
    // times the pixel size.
    auto at = [&](int x, int y) {
      return plat::PixelToRgb(painted->Layout(), plat::ReadLayoutPixel(bits + y * pitch + x * bytes, bytes));
    };
    EXPECT_EQ(at(0, 0), c.corner) << c.pushed;
    EXPECT_EQ(at(3, 3), c.focusPixel) << c.focused;
    EXPECT_EQ(at(painted->Width() / 2, painted->Height() / 2), fill);
    painted->Unlock();
    painted->Release();
  }
  // No row: the button face.
  const plat::DialogEvent none{plat::DialogEventKind::ListSelect, plat::GetDialogItem(page, kCharaList), kCharaList, -1};
  // No script is running, so the list's event is handed straight to the page procedure; its -1
  // stands for no selected row.
  CharaPageProc(page, ListPropPageMessage::Event, &none, &state);
  EXPECT_NE(plat::DescribeDialog(dialog).find("color(&F) @F0F0F0"), std::string::npos);
  // The page is told first, while its windows and the state it was given still exist.
  CharaPageProc(page, ListPropPageMessage::Destroy, nullptr, &state);
  plat::DestroyDialogWindow(dialog);
}

}  // namespace
