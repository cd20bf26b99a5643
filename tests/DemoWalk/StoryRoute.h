// The route through the whole demo story that the story walks share: the
// logo skipped, new game, fast-forward (Ctrl held) up to each choice, the two
// choices made by keys or by pad (the crossroads two ways), in the pad's run
// the backlog over a page after the crossroads, auto mode over the voiced
// lines up to the movie, the last two pages passed by clicks and the first
// answer of the endings' choice taken by keys. Times are the input script's
// (ms).
#pragma once
#include <string>

#include "DemoWalk.h"

namespace story_route {

// Key presses: down then up 100 ms later.
inline std::string Key(int atMs, int vk) {
  return std::to_string(atMs) + " key down " + std::to_string(vk) + "\n+100 key up " + std::to_string(vk) + "\n";
}
inline std::string PadPress(int atMs, const std::string& what) {
  if (what == "down") return std::to_string(atMs) + " pad 1 axis y 256\n+100 pad 1 axis y 0\n";
  return std::to_string(atMs) + " pad 1 button 0 down\n+100 pad 1 button 0 up\n";
}

constexpr int kVkReturn = 13, kVkControl = 17, kVkDown = 40, kVkA = 65, kVkS = 83;
constexpr int kNewGame = 10000, kFirstFastForward = 14000, kFirstMenu = 17500, kFirstKeys = 18000;
constexpr int kSecondFastForward = 21000, kSecondMenu = 24500, kSecondKeys = 25000, kBranchPage = 28500;
constexpr int kAutoOn = 29000, kAutoOnPad = 36000, kEnding = 65000, kLastPage = 70000;
// The backlog of the second run, opened by the tray's button on the page
// after the crossroads and closed by a right click.
constexpr int kBackLogOpen = 30000, kBackLogClose = 32500;
// The last page is passed at kLastPage + 3000; the endings' choice opens,
// its first answer (ending 0) is focused and taken by keys, and the staff
// roll starts when the menu has closed.
constexpr int kEndingChoice = kLastPage + 3800;
constexpr int kRollStart = kLastPage + 6000;

// The input from the start to the last page passed.
inline std::string ToTheStaffRoll(bool pad) {
  std::string in;
  if (pad) in += "0 pad 1 attach\n";
  in += ClickAt(500, 710, 405);  // the logo skipped
  in += ClickAt(kNewGame, 710, 405);
  in += std::to_string(kNewGame + 1000) + " move 20 20\n";
  // Fast-forward to the story scene's choice of three, then its third item
  // by keys (down three times) or its first by pad.
  in += std::to_string(kFirstFastForward) + " key down 17\n" + std::to_string(kFirstMenu - 500) + " key up 17\n";
  if (!pad) {
    for (int i = 0; i < 3; ++i) in += Key(kFirstKeys + 500 * i, kVkDown);
    in += Key(kFirstKeys + 1500, kVkReturn);
  } else {
    in += PadPress(kFirstKeys, "down") + PadPress(kFirstKeys + 1500, "decide");
  }
  // Fast-forward to the crossroads: the river by keys, the hill by pad.
  in += std::to_string(kSecondFastForward) + " key down 17\n" + std::to_string(kSecondMenu - 500) + " key up 17\n";
  if (!pad) {
    in += Key(kSecondKeys, kVkDown) + Key(kSecondKeys + 1000, kVkReturn);
  } else {
    in += PadPress(kSecondKeys, "down") + PadPress(kSecondKeys + 500, "down") + PadPress(kSecondKeys + 1000, "decide");
  }
  // Auto mode over the voiced lines, on at once in the first run, after a
  // pause without input in the second; it carries the story to the movie.
  if (pad) in += ClickAt(kBackLogOpen, 576, 562) + RightClickAt(kBackLogClose, 300, 200);
  in += Key(pad ? kAutoOnPad : kAutoOn, kVkA);
  in += Click(kLastPage) + Click(kLastPage + 3000);
  in += Key(kEndingChoice, kVkDown) + Key(kEndingChoice + 400, kVkReturn);
  return in;
}

}  // namespace story_route
