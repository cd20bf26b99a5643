// The key assignment: its binding rules, its text, and the key map it gives
// the input object, down to the game-button words of scripted input.
#include "LibApp/BoundedFile.h"
#include "Game/SaveControl/KeyAssignInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Game/InputFeed.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibGame/InputPlus.h"
#include "LibGame/JoystickDevice.h"
#include "LibGame/JoystickManager.h"
#include "LibGame/WheelAccumulator.h"
#include "Platform/Clock.h"
#include "Platform/File.h"
#include "Platform/GamePad.h"
#include "Platform/Headless/InputScript.h"
#include "Platform/Headless/ScriptedPads.h"
#include "Platform/VirtualKey.h"

namespace {

KeyCombination Kb(u32 vk, bool ctrl = false, bool shift = false, bool alt = false) {
  return MakeKeyCombination(0, vk, ctrl, shift, alt);
}
KeyCombination Pad(u32 pad, u32 code) { return MakeKeyCombination(pad, code); }

std::vector<std::pair<u32, u32>> ActionsAndKeys(const KeyAssignInfo& keys) {
  std::vector<std::pair<u32, u32>> out;
  for (const KeyAssignRecord& r : keys.Records()) out.emplace_back(r.action, r.combination.key);
  return out;
}

TEST(KeyAssignInfo, ACombinationBelongsToOneActionOnly) {
  KeyAssignInfo keys;
  KeyCombination enter = Kb(plat::VK_RETURN);
  ASSERT_NE(keys.Assign(0x80, &enter), nullptr);
  // Another action, or the same one again: refused, nothing changes.
  EXPECT_EQ(keys.Assign(0x100, &enter), nullptr);
  EXPECT_EQ(keys.Assign(0x80, &enter), nullptr);
  EXPECT_EQ(keys.Records().size(), 1u);
  EXPECT_EQ(keys.FindAction(&enter), 0x80u);
  // The same key with a modifier is a different combination.
  KeyCombination ctrlEnter = Kb(plat::VK_RETURN, true);
  ASSERT_NE(keys.Assign(0x100, &ctrlEnter), nullptr);
  EXPECT_EQ(keys.FindAction(&ctrlEnter), 0x100u);
  KeyCombination unbound = Kb('Q');
  EXPECT_EQ(keys.FindAction(&unbound), kNoKeyAction);
  // Refused outright.
  EXPECT_EQ(keys.Assign(kNoKeyAction, &unbound), nullptr);
  EXPECT_EQ(keys.Assign(0x8, nullptr), nullptr);
  EXPECT_EQ(keys.Records().size(), 2u);
}

TEST(KeyAssignInfo, AnUnassignedRecordStandsInOnlyWhileTheActionHasNoBinding) {
  KeyAssignInfo keys;
  KeyCombination none = UnassignedKey();
  KeyCombination s = Kb('S');
  ASSERT_NE(keys.Assign(0x400, &s), nullptr);
  EXPECT_EQ(keys.Assign(0x400, &none), nullptr);  // already bound
  // Two actions may both be without a key.
  ASSERT_NE(keys.Assign(0x800, &none), nullptr);
  ASSERT_NE(keys.Assign(0x1000, &none), nullptr);
  // A real binding replaces the stand-in.
  KeyCombination a = Kb('A');
  const KeyAssignRecord* stored = keys.Assign(0x800, &a);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->action, 0x800u);
  EXPECT_EQ(stored->combination.key, u32{'A'});
  EXPECT_EQ(ActionsAndKeys(keys),
            (std::vector<std::pair<u32, u32>>{{0x400, 'S'}, {0x800, 'A'}, {0x1000, kKeyNotAssigned}}));
}

TEST(KeyAssignInfo, RecordsKeepSetOrderAndIterateByAction) {
  KeyAssignInfo keys;
  struct Row {
    u32 action;
    KeyCombination key;
  } rows[] = {
      {0x80, Pad(1, 4)}, {0x10, Kb(plat::VK_DOWN)}, {0x80, Kb(plat::VK_SPACE)}, {0x80, Kb('Z', false, false, true)},
      {0x80, Kb('Z', true)}, {0x80, Kb('Z', false, true)}, {0x80000000, Kb('O')},
  };
  for (const Row& r : rows) ASSERT_NE(keys.Assign(r.action, &r.key), nullptr);
  // Action, then key word, then ctrl * 4 + shift * 2 + alt.
  std::vector<std::string> order;
  for (const KeyAssignRecord& r : keys.Records()) {
    std::string text;
    KeyAssignInfo::FormatKey(&text, &r.combination);
    order.push_back(std::to_string(r.action) + " " + text);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"16 Down", "128 Space", "128 Alt+Z", "128 Shift+Z", "128 Ctrl+Z",
                                             "128 GamePad 1 - Button 1", "2147483648 O"}));

  std::vector<u32> found;
  for (const KeyCombination* c = keys.FindNext(0x80); c; c = keys.FindMore()) found.push_back(c->key);
  EXPECT_EQ(found, (std::vector<u32>{0x20, 'Z', 'Z', 'Z', 0x104}));
  u32 all = 0;
  for (const KeyCombination* c = keys.FindNext(kNoKeyAction); c; c = keys.FindMore()) ++all;
  EXPECT_EQ(all, 7u);
  EXPECT_EQ(keys.FindNext(0x4), nullptr);

  EXPECT_EQ(keys.IndexOf(KeyAssignRecord{0x80, Kb('Z', false, true)}), 3);
  EXPECT_EQ(keys.IndexOf(KeyAssignRecord{0x100, Kb('Z', false, true)}), -1);
}

TEST(KeyAssignInfo, RemovingAndCopying) {
  KeyAssignInfo keys;
  ASSERT_TRUE(SystemInf::SetDefaultKeys(&keys));
  ASSERT_EQ(keys.Records().size(), 30u);
  KeyCombination d = Kb('D');
  EXPECT_TRUE(keys.RemoveCombination(&d));
  EXPECT_FALSE(keys.RemoveCombination(&d));
  KeyCombination none = UnassignedKey();
  EXPECT_FALSE(keys.RemoveCombination(&none));
  EXPECT_FALSE(keys.RemoveCombination(nullptr));
  EXPECT_TRUE(keys.RemoveAction(0x80));  // Enter, Space and pad button 1
  EXPECT_FALSE(keys.RemoveAction(0x80));
  EXPECT_EQ(keys.Records().size(), 26u);

  KeyAssignInfo copy;
  KeyCombination q = Kb('Q');
  copy.Assign(0x4, &q);
  ASSERT_TRUE(copy.CopyFrom(&keys));
  EXPECT_EQ(ActionsAndKeys(copy), ActionsAndKeys(keys));
  EXPECT_FALSE(copy.CopyFrom(nullptr));
  copy.Clear();
  EXPECT_TRUE(copy.Records().empty());
  EXPECT_EQ(copy.FindNext(kNoKeyAction), nullptr);
}

TEST(KeyAssignInfo, FormatKeyNamesEveryPart) {
  struct Case {
    KeyCombination key;
    const char* text;
    bool named;
  } cases[] = {
      {UnassignedKey(), "<未設定>", true},
      {Kb(plat::VK_F1 + 4, true, true), "Ctrl+Shift+F5", true},
      {Kb('A', true, true, true), "Ctrl+Shift+Alt+A", true},
      {Kb('7'), "7", true},
      {Kb(plat::VK_NUMPAD0 + 3, false, false, true), "Alt+NumPad 3", true},
      // A modifier key itself is named alone, whatever is held with it.
      {Kb(plat::VK_SHIFT, false, true), "Shift", true},
      {Kb(plat::VK_CONTROL, true, true, true), "Ctrl", true},
      // The keys whose face differs between Japanese and US keyboards keep the table's names.
      {Kb(plat::VK_OEM_1), ":", true},
      {Kb(plat::VK_OEM_PLUS), ";", true},
      {Kb(0xC0), "@", true},
      {Kb(0xDE), "^", true},
      {Kb(0xE2), "BackSlash", true},
      {Kb(0xDC), "\\", true},
      {Kb(0x1C), "Convert", true},
      {Kb(0xE9), "[@e9]", false},
      {Kb(plat::VK_LBUTTON), "[@01]", false},
      {Pad(2, 4 + 6), "GamePad 2 - Button 7", true},
      {Pad(16, 35), "GamePad 16 - Button 32", true},
      {Pad(1, 0), "GamePad 1 - Up", true},
      {Pad(1, 3), "GamePad 1 - Right", true},
      {Pad(1, 36), "GamePad 1 - [@24]", false},
      {MakeKeyCombination(17, 'A'), "no device", true},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(KeyAssignInfo::FormatKey(&text, &c.key), c.named) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

// The block written and read back, and the defects a reader must refuse.
class KeyBlockTest : public ::testing::Test {
 protected:
  std::string path = testing::TempDir() + "keys.bin";
  void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(KeyBlockTest, BlockRoundTripsInSetOrder) {
  KeyAssignInfo keys;
  ASSERT_TRUE(SystemInf::SetDefaultKeys(&keys));
  KeyCombination ctrlF5 = Kb(plat::VK_F1 + 4, true, true, true);
  keys.Assign(0x100000, &ctrlF5);
  {
    plat::File file;
    ASSERT_TRUE(file.Open(path.c_str(), plat::OpenMode::CreateAlways));
    ASSERT_TRUE(keys.Write(file));
    EXPECT_EQ(file.Tell(), 10 + 31 * 17);
  }
  KeyAssignInfo back;
  KeyCombination stale = Kb('Q');
  back.Assign(0x4, &stale);
  BoundedFile file;
  ASSERT_TRUE(file.Open(path.c_str(), plat::OpenMode::Read));
  ASSERT_TRUE(back.Read(file));
  EXPECT_EQ(ActionsAndKeys(back), ActionsAndKeys(keys));
  EXPECT_EQ(back.IndexOf(KeyAssignRecord{0x100000, ctrlF5}), keys.IndexOf(KeyAssignRecord{0x100000, ctrlF5}));
  BoundedFile closedReader;
  EXPECT_FALSE(back.Read(closedReader));
  plat::File closed;
  EXPECT_FALSE(keys.Write(closed));
}

}  // namespace

namespace {

// An input object gets the assignment; scripted keys, mouse buttons and pad
// inputs reach its game-button words. The objects are the test's own, so no
// state of another test's input can leak in.
TEST(KeyAssignInput, AssignmentsDriveTheGameButtonWords) {
  namespace hl = plat::headless;
  KeyAssignInfo keys;
  ASSERT_TRUE(SystemInf::SetDefaultKeys(&keys));
  // A reassigned key: Q for auto mode; a modifier on a binding is not passed on.
  KeyCombination q = Kb('Q', true);
  KeyCombination a = Kb('A');
  ASSERT_TRUE(keys.RemoveCombination(&a));
  ASSERT_NE(keys.Assign(0x800, &q), nullptr);
  KeyCombination none = UnassignedKey();
  ASSERT_NE(keys.Assign(0x100000, &none), nullptr);

  InputPlus in;
  WheelAccumulator wheel;
  InputEventFeed feed(in, wheel);
  in.SetScreenSize(800, 600);
  in.AssignKey(0x4, 0, 'Z');  // emptied first
  ASSERT_TRUE(KeyAssignInfo::ApplyToInput(&in, &keys));
  EXPECT_FALSE(KeyAssignInfo::ApplyToInput(nullptr, &keys));
  EXPECT_FALSE(KeyAssignInfo::ApplyToInput(&in, nullptr));
  // Three mouse buttons and the 30 bindings; the unassigned record adds nothing.
  EXPECT_EQ(in.GetKeyMap().size(), 33u);

  hl::ResetScriptedPads();
  hl::InputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("0 pad 1 attach\n"
                           "0 move 100 100\n"
                           "16 key down 13\n"           // Enter: decide
                           "32 key up 13\n"
                           "+0 key down 0x51\n"         // Q: auto mode, reassigned
                           "48 key up 0x51\n"
                           "+0 key down 0x41\n"         // A: no longer bound
                           "+0 key down 0x5A\n"         // Z: bound before the assignment only
                           "64 key up 0x41\n"
                           "+0 key up 0x5A\n"
                           "+0 pad 1 button 2 down\n"   // button 3: fast forward
                           "+0 button down right\n"
                           "80 pad 1 button 2 up\n"
                           "+0 button up right\n"
                           "+0 pad 1 axis y -200\n"     // up
                           "+0 key down 0x13\n"         // Pause: quit
                           "96 pad 1 axis y 0\n"
                           "+0 key up 0x13\n",
                           &error))
      << error;
  // Times after whatever clock an earlier test left.
  const u32 base = plat::GetTickMs() + 1000;
  plat::SetVirtualTime(base);
  script.Start(base);
  // The pad has no window; a window another test opened must not hold its input back.
  plat::SetPadForegroundQuery(nullptr);
  JoystickManager pads;
  JoystickDevice pad;
  ASSERT_TRUE(pads.Init());
  ASSERT_TRUE(pad.Attach(pads.GetDevice(0), nullptr, false));
  ASSERT_TRUE(in.SetDevice(0, &pad));

  struct Row {
    u32 time;
    u32 held;
  } rows[] = {
      {24, 0x80}, {40, 0x800}, {56, 0}, {72, 0x200 | kButtonRightClick}, {88, 0x8 | 0x40000000}, {104, 0},
  };
  for (const Row& r : rows) {
    plat::SetVirtualTime(base + r.time);
    script.DeliverDue(base + r.time, feed);
    in.SetMousePos(PackMousePos(in.GetCursorX(), in.GetCursorY()));
    in.Update(true, false);
    EXPECT_EQ(in.GetHeld(), r.held) << r.time;
    in.EndFrame();
  }

  in.ClearDevice(0);
  pad.Release();
  pads.Release();
  hl::ResetScriptedPads();
}

}  // namespace
