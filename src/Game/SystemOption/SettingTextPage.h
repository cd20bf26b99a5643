// The settings dialog's text page "テキスト": the text windows' opacity, the
// typing speed, the auto mode's page wait, how text is drawn and when skip
// and auto mode end. A preview line of squares types itself out at the
// chosen speed, waits the chosen page wait and starts again.
#pragma once
#include "Game/SystemOption/SettingListProp.h"

constexpr i32 kTextPageId = 2;
constexpr u32 kTextPageTemplate = 141;

constexpr i32 kTextOpacitySlider = 1032, kTextSpeedSlider = 1034, kTextAutoWaitSlider = 1060, kTextPreview = 1121;
constexpr i32 kTextAntialias = 1043, kTextDecoration = 1045, kTextCharaColor = 1050, kTextLinkStopsSkip = 1046,
              kTextClickStopsSkip = 1048, kTextLinkStopsAuto = 1047, kTextClickStopsAuto = 1049, kTextSkipUnread = 1000;
constexpr u32 kTextPreviewTimer = 1;
constexpr u32 kTextPreviewTickMs = 16;

// The typing preview: a line that types, waits and starts over.
struct TextPreview {
  u32 state = 0;  // 0 before typing, 1 typing, 2 the page wait, 3 before starting over
  u32 length = 30;
  u32 msPerChar = 0;
  u32 pageWait = 0;
  u32 shown = 0;
  u32 elapsed = 0;

  void Reset();
  // elapsedMs pass; true when the shown count changed.
  bool Tick(u32 elapsedMs);
};

// A settings slider's value from its position (low + (high - low) * position /
// steps) and back (rounded to the nearest step); the form pages share them.
i32 SettingSliderValue(i32 low, i32 high, i32 steps, i32 position);
i32 SettingSliderPosition(i32 low, i32 high, i32 steps, i32 value);

extern const SettingHelpRow kTextPageHelp[];

bool TextPageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user);
