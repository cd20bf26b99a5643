/*
 * Checks the translation of key events to one-byte key codes from three sides. The table's own
 * rows are turned back into events and sent through TranslateKey, hand-written events of two
 * keyboard layouts are compared with the codes they must give, and KeyPairing must give a key-up
 * the code its key-down had.
 */
#include "Platform/Desktop/KeyTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Platform/VirtualKey.h"

namespace {

using namespace plat::desktop;

// The codes the key page names (besides digits and letters, shown as themselves).
constexpr int kNamedCodes[] = {8,   9,   12,  13,  16,  17,  18,  19,  27,  28,  29,  32,  33,  34,  35,  36,
                               37,  38,  39,  40,  45,  46,  47,  93,  96,  97,  98,  99,  100, 101, 102, 103,
                               104, 105, 106, 107, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120,
                               121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 144,
                               145, 186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222, 226};

// Walks the table: every row is reached by its own key, a keyval without a
// condition appears once, and every code the key page can bind has a key.
TEST(KeyTable, WalkEveryRow) {
  std::set<int> reachable;
  std::map<uint32_t, int> unconditional;
  for (const KeyTableRow& row : GetKeyTable()) {
    // TranslateKey gives 0 for an unknown key, so a row with code 0 could not be told from no
    // match at all.
    ASSERT_NE(row.vk, 0);
    const bool function = row.keyval >= 0xFD00;
    // The second field is the key's value without Shift. For keyvals from 0xFD00 up it is left 0,
    // so those rows must be found by the first field alone; ';' (0x3B) lies below and is passed in
    // both.
    KeyEventDesc key{row.keyval, function ? 0u : row.keyval, row.shiftedKeyval, row.hardwareKeycode};
    EXPECT_EQ(TranslateKey(key), row.vk) << std::hex << "keyval 0x" << row.keyval;
    // Rows with a condition may share a keyval: ';' gives 187 when the shifted value is '+', but
    // 186 when it is ':'. Without a condition a second row could not be told apart, and emplace
    // then returns false.
    if (!row.shiftedKeyval && !row.hardwareKeycode) {
      EXPECT_TRUE(unconditional.emplace(row.keyval, row.vk).second) << std::hex << "keyval 0x" << row.keyval;
    }
    reachable.insert(row.vk);
  }
  for (int code : kNamedCodes) EXPECT_TRUE(reachable.count(code)) << "code " << code;
  for (int code = '0'; code <= '9'; ++code) EXPECT_TRUE(reachable.count(code)) << "code " << code;
  for (int code = 'A'; code <= 'Z'; ++code) EXPECT_TRUE(reachable.count(code)) << "code " << code;
}

// The fields are keyval, value without Shift, value with Shift and hardware keycode. Cases come in
// pairs that differ in one deciding field: numpad 1 is 97 or 35 by its keyval, and backslash is
// 220 or 226 by whether its shifted value is '|' or '_'.
TEST(KeyTable, EventsOfJapaneseAndUsLayouts) {
  struct Case {
    const char* what;
    KeyEventDesc key;
    uint8_t vk;
  } cases[] = {
      {"left Shift", {0xFFE1, 0xFFE1, 0xFFE1, 50}, 16},
      {"right Shift", {0xFFE2, 0xFFE2, 0xFFE2, 62}, 16},
      {"left Ctrl", {0xFFE3, 0xFFE3, 0xFFE3, 37}, 17},
      {"right Ctrl", {0xFFE4, 0xFFE4, 0xFFE4, 105}, 17},
      {"left Alt", {0xFFE9, 0xFFE9, 0xFFE9, 64}, 18},
      {"right Alt as AltGr", {0xFE03, 0xFE03, 0xFE03, 108}, 18},
      {"Shift+a", {'A', 'a', 'A', 38}, 'A'},
      {"Shift+1 on US", {'!', '1', '!', 10}, '1'},
      {"Shift+Tab", {0xFE20, 0xFF09, 0xFE20, 23}, 9},
      {"numpad 1, NumLock on", {0xFFB1, 0xFF9C, 0xFFB1, 87}, 97},
      {"numpad 1, NumLock off", {0xFF9C, 0xFF9C, 0xFFB1, 87}, 35},
      {"numpad 5, NumLock off", {0xFF9D, 0xFF9D, 0xFFB5, 84}, 12},
      {"numpad Enter", {0xFF8D, 0xFF8D, 0xFF8D, 104}, 13},
      {"F12", {0xFFC9, 0xFFC9, 0xFFC9, 96}, 123},
      {"JP ';' '+'", {';', ';', '+', 47}, 187},
      {"JP Shift+';'", {'+', ';', '+', 47}, 187},
      {"JP ':' '*'", {':', ':', '*', 48}, 186},
      {"US ';' ':'", {';', ';', ':', 47}, 186},
      {"US Shift+';'", {':', ';', ':', 47}, 186},
      {"US '=' '+'", {'=', '=', '+', 21}, 187},
      {"JP '@'", {'@', '@', '`', 34}, 192},
      {"US '`'", {'`', '`', '~', 49}, 192},
      {"JP '^'", {'^', '^', '~', 21}, 222},
      {"US quote", {'\'', '\'', '"', 48}, 222},
      {"JP yen key", {'\\', '\\', '|', 132}, 220},
      {"US backslash", {'\\', '\\', '|', 51}, 220},
      {"JP backslash by right Shift", {'\\', '\\', '_', 97}, 226},
      {"JP Shift+backslash key", {'_', '\\', '_', 97}, 226},
      {"Henkan", {0xFF23, 0xFF23, 0xFF23, 100}, 28},
      {"Muhenkan", {0xFF22, 0xFF22, 0xFF22, 102}, 29},
      {"unknown keysym", {0x1008FF11, 0x1008FF11, 0, 122}, 0},
      {"non-Latin letter", {0x6C1, 0x6C1, 0x6E1, 38}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslateKey(c.key), c.vk) << c.what;
}

TEST(KeyTable, KeyUpPairsWithItsKeyDown) {
  KeyPairing pairing;
  EXPECT_EQ(pairing.Press(87, 97), 97);          // numpad 1 with NumLock on
  EXPECT_EQ(pairing.Release(87, 35), 97);        // released after NumLock went off
  // The release above used up the pairing, so keycode 87 no longer counts as pressed.
  EXPECT_EQ(pairing.Release(87, 35), 35);        // never seen going down: the event's own code
  pairing.Press(38, 'A');
  pairing.Reset();
  // Had Reset kept the press of keycode 38, this would give 'A' instead of the 0 passed in.
  EXPECT_EQ(pairing.Release(38, 0), 0);
}

}  // namespace
