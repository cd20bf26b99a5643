// The text window and the wait icon headless through the real task
// controller: the frame cut from the skin pieces at the window opacity, a
// page typed into it, the speaker's name in the name window, the wait icon
// at its place animating by its cells, hiding and showing; and the
// text-table commands on the current pack.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Game/AppMode.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioTask.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "LibGame/InputPlus.h"
#include "LibGame/SkipText.h"
#include "Platform/VirtualKey.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/VariableInformation.h"
#include "LibCompile/LabelDatabase.h"
#include "LibCompile/ScenarioAssembler.h"
#include "LibGame/ScenarioVariable.h"
#include "support/ScenarioWriter.h"
#include "Game/FrameClock.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/TextControl/AdvTextInfoPack.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/TextWindow.h"
#include "Game/WindowControl/WaitIcon.h"
#include "Game/WindowControl/WindowState.h"
#include "LibDx/BlendBlt.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "StageFixture.h"
#include "TextFieldFixture.h"
#include "WindowFixture.h"

using namespace windowfixture;

namespace {

constexpr i32 kX = 100, kY = 400;            // the window's place
constexpr i32 kW = 300, kH = 100;            // its art
constexpr i32 kNameX = kX, kNameY = kY - 30;  // name offset (0, -30)
constexpr u32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF;

Art Ring(int w, int h, int thickness, u32 argb) {
  Art a(w, h, 0);
  a.Fill(0, 0, w, thickness, argb);
  a.Fill(0, h - thickness, w, thickness, argb);
  a.Fill(0, 0, thickness, h, argb);
  a.Fill(w - thickness, 0, thickness, h, argb);
  return a;
}

const std::string kSkins = R"(
Skin "Test" {
  Option NameExist;
  ImageSet "Wnd.4ag";
  TextWindow { FrameMargin 8 8 8 8; TextMargin 10 10 10 10; TextFontSize 16; LineSpace 0; CharAlign Start; }
  NameWindow { Offset 0 -30; FrameMargin 4 4 4 4; TextMargin 4 4 4 4; TextFontSize 16; }
}
Skin "NoName" {
  ImageSet "Wnd.4ag";
  TextWindow { FrameMargin 8 8 8 8; TextMargin 10 10 10 10; TextFontSize 16; LineSpace 0; }
  WaitIcon PageEnd { Origin Window VCenter HRight; Offset -10 3; }
}
)";

class TextWindowTest : public StageTest, public ::testing::WithParamInterface<plat::PixelLayout> {
 protected:
  void SetUp() override {
    Start(GetParam());
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
    fonts = std::make_unique<FakeTextFonts>();
    ASSERT_TRUE(fonts->loaded);
    // Cells of the click icon: green, white, blue, 8 x 8 each.
    Art icon(24, 8, kGreen);
    icon.Fill(8, 0, 8, 8, kWhite);
    icon.Fill(16, 0, 8, 8, kBlue);
    const std::string skin =
        StandardIcons("Icon.4ag", "Origin TextEnd VBottom; Offset 2 -8;") + kSkins;
    ASSERT_TRUE(data.Write(skin, {{"Icon.4ag", windowfixture::Picture("Icon.4ag", {icon})},
                                  {"Wnd.4ag", windowfixture::Picture("Wnd.4ag", {Art(kW, kH, kRed), Ring(kW, kH, 4, kBlue),
                                                                                 Art(120, 28, kGreen), Ring(120, 28, 2, kWhite),
                                                                                 Art(50, 50, kGreen), Ring(50, 50, 2, kWhite)})}}));
    ASSERT_TRUE(CreateLiveSceneState());
    ASSERT_TRUE(GetUIFControl().Init());
    GetSystemInf().SetWindowOpacity(128);
    GetSystemInf().SetTextSpeed(10);
    pack = TextScene().GetTextPack(0);
    ASSERT_NE(pack, nullptr);
    pack->x = kX;
    pack->y = kY;
    ASSERT_TRUE(SkinDataLoad(data.folder.c_str()));
  }
  void TearDown() override {
    controler.ReleaseAll();
    TextWindowReleaseSkin();
    GetUIFControl().Release();
    ReleaseLiveSceneState();
    fonts.reset();
    Stop();
    ReleaseImageCodecs();
    cache.Clear();
  }
  // Loads skin n's art and opens the window and the icon in a frame, as the
  // scenario does; two more frames let both draw.
  void Open(u32 skin = 0) {
    pack->skin = skin;
    ASSERT_TRUE(TextWindowLoadSkin(data.folder.c_str()));
    bool ok = false;
    ASSERT_TRUE(FrameWith([&] {
      window = TextWindowCreateCurrent(GetTextWindowSlot());
      ok = window && WaitIconCreate(0, 0, TextWindowGetWaitIconDefs(window));
    }));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(Settle());
  }
  TextWindow* Work() { return static_cast<TextWindow*>(window->GetWork()); }
  WaitIconWork* Icon() { return static_cast<WaitIconWork*>(GetWaitIconTask()->GetWork()); }
  bool Say(const std::vector<std::string>& lines, u32 nameBit = 0) {
    records.clear();
    for (const std::string& l : lines) records.push_back(PekTextRecord{static_cast<u32>(l.size()), l.data()});
    bool ok = false;
    const bool framed = FrameWith([&] {
      ok = TextWindowSetMessage(window, 1, 0, 0, nameBit, static_cast<u32>(records.size()), records.data(), nullptr,
                                nullptr, nullptr, nullptr, 0);
    });
    return framed && ok;
  }
  bool Step(u32 ms) {
    GetFrameClock().SetFrameTime(ms);
    const bool ok = Frame();
    g_InputPlus().EndFrame();
    return ok;
  }
  bool TypeOut() {
    for (int i = 0; i < 40 && !TextWindowIsTextComplete(window); ++i)
      if (!Step(33)) return false;
    return TextWindowIsTextComplete(window) && Step(33);
  }
  u32 Rgb(i32 x, i32 y) {
    CDDS& s = *Picture();
    u8* bits;
    i32 pitch;
    u32 bpp;
    Rect r{x, y, x + 1, y + 1};
    EXPECT_TRUE(s.LockAndGetBitCount(&bits, &pitch, &bpp, &r));
    u32 v = 0;
    for (u32 i = 0; i < bpp / 8; ++i) v |= static_cast<u32>(bits[i]) << (8 * i);
    s.Unlock(&r);
    u32 masks[3];
    GetDisplayChannelMasks(&masks[0], &masks[1], &masks[2]);
    u32 out = 0;
    for (u32 m : masks) {
      u32 shift = 0;
      while (!(m & 1)) {
        m >>= 1;
        ++shift;
      }
      out = (out << 8) | (((v >> shift) & m) * 255 / m);
    }
    return out;
  }
  void ExpectNear(i32 x, i32 y, u32 want) {
    const u32 got = Rgb(x, y);
    const int tolerance = GetParam() == plat::PixelLayout::Bgrx32 ? 2 : 10;
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), tolerance)
          << "at " << x << "," << y << std::hex << " got " << got << " want " << want;
  }

  DataCache cache;
  std::unique_ptr<FakeTextFonts> fonts;
  DataFolderFixture data;
  AdvTextInfoPack* pack = nullptr;
  GameTask* window = nullptr;
  std::vector<PekTextRecord> records;
};

TEST_P(TextWindowTest, TheFrameIsDrawnFromTheSkinPiecesAtTheWindowOpacity) {
  Open();
  // The border opaque at the corners and edges, the background at opacity
  // 128 over the black stage in the middle, nothing outside.
  for (auto [x, y] : {std::pair{kX, kY}, {kX + kW - 1, kY}, {kX, kY + kH - 1}, {kX + kW - 1, kY + kH - 1},
                      {kX + 150, kY + 1}, {kX + 2, kY + 50}, {kX + 150, kY + kH - 3}, {kX + kW - 2, kY + 50}})
    ExpectNear(x, y, 0x0000FF);
  ExpectNear(kX + 150, kY + 60, 0x7F0000);
  ExpectNear(kX - 1, kY + 50, 0);
  ExpectNear(kX + kW, kY + 50, 0);
  // Without a name the name frame is not drawn.
  ExpectNear(kNameX + 60, kNameY + 14, 0);
  // The text field sits inside the text margins.
  EXPECT_EQ(Work()->GetText().GetTextField().GetX(), kX + 10);
  EXPECT_EQ(Work()->GetText().GetTextField().GetY(), kY + 10);
  // A new opacity takes effect through a new render.
  GetSystemInf().SetWindowOpacity(256);
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(TextWindowApplyOpacity()); }));
  ASSERT_TRUE(Step(33));
  ExpectNear(kX + 150, kY + 60, 0xFF0000);
}

TEST_P(TextWindowTest, APageIsTypedWithTheNameInItsWindowAndTheIconAtTheTextEnd) {
  Open();
  ASSERT_TRUE(Say({"AA", "AAAA", "AAAAAA"}, 1));
  EXPECT_TRUE(Work()->GetText().IsTyping());
  EXPECT_TRUE(Work()->HasNameShown());
  ASSERT_TRUE(TypeOut());
  // The message: two lines ("AAAA", "AAAAAA") below an empty first record.
  const i32 tx = kX + 10, ty = kY + 10;
  EXPECT_NE(Rgb(tx + 3, ty + 6), Rgb(kX + 150, kY + 60));
  EXPECT_NE(Rgb(tx + 40 + 3, ty + 16 + 6), Rgb(kX + 150, kY + 60));
  // The name in the name window: its frame (green at 128 in a white ring) behind it.
  ExpectNear(kNameX, kNameY, 0xFFFFFF);
  ExpectNear(kNameX + 100, kNameY + 14, 0x007F00);
  EXPECT_NE(Rgb(kNameX + 4 + 3, kNameY + 4 + 6), 0x007F00u);

  // The click wait: the icon's cell 0 just right of the last character.
  Rect last;
  ASSERT_TRUE(Work()->GetText().GetTextRect(&last));
  // Frames of 0 ms until the icon has taken its place: its time starts at 0.
  GetFrameClock().SetFrameTime(0);
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(TextWindowSetWaitState(window, kTextWaitClick)); }));
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(Work()->GetWaitIconType(), kWaitIconBreak);
  EXPECT_EQ(Icon()->type, kWaitIconBreak);
  EXPECT_EQ(Icon()->x, last.right + 2);
  EXPECT_EQ(Icon()->y, last.bottom - 8);
  const i32 ix = Icon()->x + 4, iy = Icon()->y + 4;
  ExpectNear(ix, iy, 0x00FF00);
  // 100 ms a cell, one cell a frame at most, the rest kept: 60, 110 (cell 1),
  // 260 (cell 2 only), 160 in a frame of 0 ms (cell 0 again), 90.
  const u32 want[] = {0x00FF00, 0xFFFFFF, 0x0000FF, 0x00FF00, 0x00FF00};
  const u32 frameMs[] = {60, 50, 250, 0, 30};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Step(frameMs[i]));
    ExpectNear(ix, iy, want[i]);
  }
  // The page wait moves the icon to the window's corner and starts it over.
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(TextWindowSetWaitState(window, kTextWaitPage)); }));
  ASSERT_TRUE(Step(10));
  EXPECT_EQ(Icon()->type, kWaitIconPageEnd);
  EXPECT_EQ(Icon()->cell, 0u);
  EXPECT_EQ(Icon()->x, kX + kW);
  EXPECT_EQ(Icon()->y, kY + kH);
  // The wait ends: the icon goes and its place is redrawn.
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(TextWindowSetWaitState(window, kTextWaitNone)); }));
  ASSERT_TRUE(Step(33));
  EXPECT_EQ(Icon()->type, kWaitIconNone);
  ExpectNear(ix, iy, Rgb(kX + 150, kY + 60));
}

TEST_P(TextWindowTest, HidingAndShowingInvalidateExactlyTheWindow) {
  // A black stage behind, which repaints what the window leaves.
  ASSERT_NE(Solid(1, 0, 0, 800, 600, 0), nullptr);
  Open();
  ASSERT_TRUE(Say({"AAAA"}));
  ASSERT_TRUE(TypeOut());
  const Rect windowRect = *window->GetRect();
  // The text rectangle with the name window's area above it.
  EXPECT_EQ(windowRect.left, kX);
  EXPECT_EQ(windowRect.top, kNameY);
  EXPECT_EQ(windowRect.right, kX + kW);
  EXPECT_EQ(windowRect.bottom, kY + kH);
  for (bool show : {false, true}) {
    SCOPED_TRACE(show);
    stack->calls.clear();
    ASSERT_TRUE(FrameWith([&] { SetTaskVisible(window, show); }));
    bool whole = false;
    for (const InvalidateCall& c : stack->calls) {
      if (c.whole) continue;
      EXPECT_GE(c.rect.left, windowRect.left);
      EXPECT_GE(c.rect.top, windowRect.top);
      EXPECT_LE(c.rect.right, windowRect.right);
      EXPECT_LE(c.rect.bottom, windowRect.bottom);
      if (std::memcmp(&c.rect, &windowRect, sizeof windowRect) == 0) whole = true;
    }
    EXPECT_TRUE(whole);
    EXPECT_EQ(TextWindowIsShown(window), show);
    EXPECT_EQ(Work()->GetText().GetTask()->IsVisible(), show);
    ASSERT_TRUE(Step(33));
    ExpectNear(kX + 2, kY + 50, show ? 0x0000FF : 0);
  }
}

TEST_P(TextWindowTest, TheTextsHaveInputItemsThatFollowTypingAndVisibility) {
  Open();
  UIFItem* root = GetUIFControl().GetRoot();
  UIFItem* message = root->FindChild(kTextWindowMessageItem);
  UIFItem* name = root->FindChild(kTextWindowNameItem);
  ASSERT_NE(message, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(message, Work()->GetText().GetTextField().GetInputItem());
  EXPECT_STREQ(message->GetClass()->name, "Item");
  // Over the text field: the window less its text margins.
  EXPECT_EQ(message->GetAbsX(), kX + 10);
  EXPECT_EQ(message->GetAbsY(), kY + 10);
  EXPECT_EQ(message->GetDesc().width, kW - 20);
  EXPECT_EQ(message->GetDesc().height, kH - 20);
  EXPECT_EQ(name->GetAbsX(), kNameX + 4);
  // Disabled while the message types, enabled when it is done.
  ASSERT_TRUE(Say({"AAAA"}));
  EXPECT_TRUE(message->IsDisabled());
  ASSERT_TRUE(TypeOut());
  EXPECT_FALSE(message->IsDisabled());
  Work()->GetText().EnableLinks(false);
  EXPECT_TRUE(message->IsDisabled());
  Work()->GetText().EnableLinks(true);
  // Hidden with the window.
  ASSERT_TRUE(FrameWith([&] { HideTask(window); }));
  EXPECT_TRUE(message->GetFlags() & kUIFHidden);
  EXPECT_TRUE(message->IsDisabled());
  ASSERT_TRUE(FrameWith([&] { ShowTask(window); }));
  EXPECT_TRUE(message->GetFlags() & kUIFShown);
  EXPECT_FALSE(message->IsDisabled());
  // Detaching removes the item from the tree.
  Work()->GetText().GetTextField().DetachItem();
  EXPECT_EQ(root->FindChild(kTextWindowMessageItem), nullptr);
  EXPECT_EQ(Work()->GetText().GetTextField().GetInputItem(), nullptr);
}

TEST_P(TextWindowTest, ASkinWithoutNameWindowAndTheIconChoice) {
  Open(1);
  EXPECT_FALSE(Work()->HasNameWindow());
  EXPECT_EQ(Work()->GetNameFrame(), nullptr);
  EXPECT_FALSE(Work()->GetName().GetTask() && Work()->GetName().GetTask()->IsVisible());
  // The task rectangle is the text rectangle only.
  const Rect r = *window->GetRect();
  EXPECT_EQ(r.top, kY);
  EXPECT_EQ(r.right - r.left, kW);
  // A name with no name window stays the message's first line.
  ASSERT_TRUE(Say({"AA", "AAAA"}, 1));
  EXPECT_FALSE(Work()->HasNameShown());

  struct Case {
    u32 state;
    bool skip, autoMode;
    u32 type;
  };
  const Case cases[] = {{kTextWaitClick, false, false, kWaitIconBreak}, {kTextWaitPage, false, false, kWaitIconPageEnd},
                        {kTextWaitClick, true, false, kWaitIconSkip},   {kTextWaitIdle, false, true, kWaitIconAuto},
                        {kTextWaitVoice, true, true, kWaitIconVoice},   {kTextWaitNone, false, false, kWaitIconNone},
                        {kTextWaitIdle, false, false, kWaitIconNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetSkipMode(c.skip);
    SetAutoMode(c.autoMode);
    ASSERT_TRUE(TextWindowSetWaitState(window, c.state));
    EXPECT_EQ(Work()->GetWaitIconType(), c.type);
  }
  SetSkipMode(false);
  SetAutoMode(false);
  EXPECT_FALSE(TextWindowSetWaitState(window, 5));
  // This skin's page icon: Window | VCenter | HRight moved by (-10, 3).
  ASSERT_TRUE(TextWindowSetWaitState(window, kTextWaitPage));
  Point at;
  ASSERT_TRUE(Work()->GetWaitIconPos(&at));
  EXPECT_EQ(at.x, kX + kW - 10);
  EXPECT_EQ(at.y, kY + kH / 2 + 3);
  // Creating the window again keeps the icon type; the size given is not the window's.
  ASSERT_TRUE(FrameWith([&] {
    ASSERT_EQ(TextWindowCreate(GetTextWindowSlot(), kX, kY, 10, 10, 0, 1, SkinDataGetSkin(1)), window);
  }));
  EXPECT_EQ(Work()->GetWaitIconType(), kWaitIconPageEnd);
  EXPECT_EQ(window->GetRect()->right - window->GetRect()->left, kW);
}

TEST_P(TextWindowTest, AnIconWithoutCellsStaysOnItsFirstCell) {
  ASSERT_NE(Solid(1, 0, 0, 800, 600, 0), nullptr);
  Open();
  // Definitions without an Animation statement: no cells, no cell time.
  WaitIconDef defs[kWaitIconTypes];
  for (WaitIconDef& d : defs) d = SkinDataGetDefaultWaitIcons()[0];
  defs[kWaitIconPush].cells = 0;
  defs[kWaitIconPush].time = 0;
  defs[kWaitIconPush].offsetX = -40;
  defs[kWaitIconPush].offsetY = -40;
  ASSERT_TRUE(FrameWith([&] {
    ASSERT_TRUE(WaitIconCreate(0, 0, defs));
    ASSERT_TRUE(WaitIconShow(kWaitIconPush));
  }));
  // The screen's bottom-right corner moved by the offset.
  EXPECT_EQ(Icon()->x, 760);
  EXPECT_EQ(Icon()->y, 560);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Step(33));
    EXPECT_EQ(Icon()->cell, 0u);
    ExpectNear(764, 564, 0x00FF00);
  }
  // Hiding with type 8 redraws the place without it.
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(WaitIconShow(kWaitIconNone)); }));
  ASSERT_TRUE(Step(33));
  ExpectNear(764, 564, 0);
}

TEST_P(TextWindowTest, AnUndefinedSkinFailsWithItsMessage) {
  pack->skin = 7;
  TraceRecorder traces;
  EXPECT_FALSE(TextWindowLoadSkin(data.folder.c_str()));
  EXPECT_TRUE(traces.Contains("スキン 7 が存在していません。"));
  GameTask* made = reinterpret_cast<GameTask*>(1);
  ASSERT_TRUE(FrameWith([&] { made = TextWindowCreateCurrent(GetTextWindowSlot()); }));
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(GetTextWindowTask(), nullptr);
  EXPECT_TRUE(traces.Contains("スキン 7 はスキン情報に定義されていません。"));
}

// The text-table commands, run by the scenario task on the current pack.
class TextTableCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fixture::MakeTempFolder("texttables");
    SetScenarioDataFolder(dir.c_str());
    ASSERT_TRUE(CreateLiveSceneState());
    ASSERT_TRUE(controler.Init(&compositor, &gui, &widgets));
    controler.GetRootTask()->SetAction(RootIdle, 0);
    GetTaskSystemState().controler = &controler;
    GetTaskSystemState().compositor = &compositor;
    pack = TextScene().GetTextPack(0);
    ASSERT_NE(pack, nullptr);
    // The page's current record: index 4, 10 characters shown.
    pack->recordIndex = 4;
    pack->recordDisplayLength = 10;
  }
  void TearDown() override {
    controler.ReleaseAll();
    GetTaskSystemState().controler = nullptr;
    GetTaskSystemState().compositor = nullptr;
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    GetStoryCursor().Reset();
    ReleaseLiveSceneState();
    fixture::RemoveFolder(dir);
    ClearFatalReport();
  }
  // Runs the script until "mark" is set; false when it does not get there.
  bool Run(const std::string& body) {
    std::string error;
    scenario_data::AssembledData assembled;
    const std::string source = "var mark global 0\nfile 0 \"t.txt\"\n*start\n" + body + "SetVariable mark 1\nWait 1000\n";
    if (!scenario_data::AssembleScenario(source, &assembled, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    if (!scenario_data::WriteAssembled(assembled, dir) || !LoadVariableInformation()) return false;
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    if (GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()) != 0) return false;
    if (!StartScenarioTask(0, 0, nullptr)) return false;
    for (int f = 0; f < 4; ++f) {
      GetFrameClock().SetFrameTime(33);
      if (!controler.RunFrame()) return false;
      if (*FindScenarioVariable("mark")) return true;
    }
    return false;
  }
  std::string dir;
  AdvTextInfoPack* pack = nullptr;
  RecordingCompositor compositor;
  RecordingGui gui;
  RecordingWidgets widgets;
  CTaskControler controler;
};

TEST_F(TextTableCommandTest, RubyAndIndentsCountFromTheEndOfTheCurrentText) {
  // Ruby on row 1 column 2 (base 1, placement 9, id 7) and on row 3 column 2
  // (id 8), then the indent of row 2 by 3, and the deletion of id 7.
  ASSERT_TRUE(Run("opblock 68 0 u16:1 u16:2 u16:1 u16:9 u32:7 u32:2 bytes:\"ab\"\n"
                  "opblock 68 0 u16:3 u16:2 u16:1 u16:0 u32:8 u32:0\n"
                  "op 79 0 0x00030002\n"
                  "op 69 0 7\n"));
  const auto& ruby = pack->standingRuby.GetEntries();
  ASSERT_EQ(ruby.size(), 2u);
  // Row 1 counts its column from the end of the current record; the placement becomes 3.
  EXPECT_EQ(ruby[0].id, 8u);
  EXPECT_EQ(ruby[0].line, 6);
  EXPECT_EQ(ruby[0].column, 1);
  EXPECT_TRUE(ruby[0].shown);
  // The deletion record of id 7 follows.
  EXPECT_TRUE(ruby[1].IsDeletion());
  EXPECT_EQ(ruby[1].id, 7u);
  const auto& indents = pack->indents.GetEntries();
  ASSERT_EQ(indents.size(), 1u);
  EXPECT_EQ(indents[0].line, 5);
  EXPECT_EQ(indents[0].count, 2);
  EXPECT_TRUE(indents[0].shown);
}

TEST_F(TextTableCommandTest, RubyOnRowOneIsPlacedAfterTheCurrentText) {
  ASSERT_TRUE(Run("opblock 68 0 u16:1 u16:2 u16:1 u16:9 u32:7 u32:2 bytes:\"ab\"\n"));
  ASSERT_EQ(pack->standingRuby.GetEntries().size(), 1u);
  const TextRubyEntry& e = pack->standingRuby.GetEntries()[0];
  EXPECT_EQ(e.line, 4);
  EXPECT_EQ(e.column, 11);
  EXPECT_EQ(e.flags, 3);
  EXPECT_EQ(e.text.size(), 2u);
}

TEST_F(TextTableCommandTest, RubyIdZeroEmptiesTheTable) {
  static const u8 kText[1] = {'x'};
  const TextRubyRecord standing{1, 1, 1, 0, 5, 1, kText};
  ASSERT_TRUE(pack->standingRuby.Add(&standing));
  ASSERT_EQ(pack->standingRuby.GetEntries().size(), 1u);
  ASSERT_TRUE(Run("op 69 0 0\n"));
  ASSERT_EQ(pack->standingRuby.GetEntries().size(), 1u);
  EXPECT_TRUE(pack->standingRuby.GetEntries()[0].IsDeletion());
}

TEST_F(TextTableCommandTest, ARubyTextPastTheDataAreaFails) {
  EXPECT_FALSE(Run("opblock 68 0 u16:1 u16:2 u16:1 u16:0 u32:7 u32:5000\n"));
  EXPECT_TRUE(pack->standingRuby.GetEntries().empty());
}

// The message command over the demo game's own skin and art: the page the
// demo's window scene shows.
TEST_P(TextWindowTest, TheDemoSkinShowsAMessagePageWithTheNameAndThePageIcon) {
  // The scenario's folder is the data folder: the demo's skin and art beside the script.
  const std::string hd = std::string(KELMAR_DEMO_DATA) + "/HD/";
  GetSkinData().Reset();
  const std::string scripts = fixture::MakeTempFolder("demowindow");
  SetScenarioDataFolder(scripts.c_str());
  for (const char* name : {"skin.dta", "wnd.arc"})
    std::filesystem::copy_file(hd + name, std::string(DataFolder()) + name);
  ASSERT_TRUE(CreateSkipTextTables());
  InstallStoryWaitHooks();
  g_InputPlus().AssignKey(kButtonLeftClick, 0, plat::VK_LBUTTON);
  g_InputPlus().SetScreenSize(800, 600);
  std::string error;
  scenario_data::AssembledData assembled;
  ASSERT_TRUE(scenario_data::AssembleScenario(
      "var mark global 0\nfile 0\nMoveTextWindow 60 430\nOpenTextWindow\n"
      "Message name=\"AA\" \"AAAA\" \"AAAAAAAA\"\np\nSetVariable mark 1\nIdle105\n",
      &assembled, &error))
      << error;
  ASSERT_TRUE(scenario_data::WriteAssembled(assembled, scripts));
  ASSERT_TRUE(LoadVariableInformation());
  GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
  ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
  // As the scenario mode does when it starts.
  ASSERT_TRUE(TextWindowLoadSkin(DataFolder()));
  ASSERT_NE(StartScenarioTask(0, 0, nullptr), nullptr);
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(Step(33));
  window = GetTextWindowTask();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(TextWindowIsTextComplete(window));
  EXPECT_TRUE(Work()->HasNameShown());
  EXPECT_EQ(Work()->GetWaitIconType(), kWaitIconPageEnd);
  // The window at (60, 430), its art 680 x 150: the corner ornament and the
  // line of the border opaque, the background translucent over the black stage.
  // (The bottom-right corner lies under the story's tray bar.)
  ExpectNear(60, 430, 0xE8F0FF);
  ExpectNear(60, 579, 0xE8F0FF);
  ExpectNear(739, 430, 0xE8F0FF);
  ExpectNear(300, 431, 0xC8D8F0);
  EXPECT_NE(Rgb(400, 540), 0u);
  // The name window 44 above, 12 in; the page icon 40 and 36 in from the corner.
  ExpectNear(72 + 100, 386, 0xC8D8F0);
  ASSERT_NE(GetWaitIconTask(), nullptr);
  EXPECT_EQ(Icon()->x, 60 + 680 - 40);
  EXPECT_EQ(Icon()->y, 430 + 150 - 36);
  EXPECT_EQ(*FindScenarioVariable("mark"), 0u);
  // A click passes the page.
  g_InputPlus().OnMouseDown(plat::VK_LBUTTON);
  g_InputPlus().Update(true, false);
  g_InputPlus().OnMouseUp(plat::VK_LBUTTON);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Step(33));
  EXPECT_EQ(*FindScenarioVariable("mark"), 1u);
  EXPECT_EQ(Work()->GetWaitIconType(), kWaitIconNone);
  controler.ReleaseAll();
  ReleaseScenarioNameTable();
  ReleaseVariableInformation();
  ReleaseSkipTextTables();
  GetStoryCursor().Reset();
  GetScenarioState().waitHooks.Set(nullptr);
  fixture::RemoveFolder(scripts);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TextWindowTest,
                         ::testing::Values(plat::PixelLayout::Bgrx32, plat::PixelLayout::Rgb565));

}  // namespace
