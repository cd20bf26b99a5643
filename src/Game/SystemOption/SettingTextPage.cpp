/*
 * Builds the text controls, keeps them in step with the working settings and animates a preview
 * line at the chosen speed and wait. TextPageProc builds, fills and starts a timer on Init, and
 * stops the timer on Destroy. In between, slider and box events write through the references from
 * SliderField and BoxField, while timer events hand the current speed and wait to TextPreview and
 * redraw the line when Tick reports a change. Two helpers convert between setting values and
 * slider steps.
 */
#include "Game/SystemOption/SettingTextPage.h"

#include <algorithm>
#include <string>

#include "Game/SystemOption/SettingDialogState.h"
#include "LibApp/Trace.h"
#include "Platform/DialogWindow.h"

namespace {
using plat::DialogKind;
using plat::PixelRect;

// The pause before the first character, and again between the end of the page wait and the cleared
// line.
constexpr u32 kPreviewEdgeMs = 30;

// A slider: its control, label, the ends' captions and its range.
struct TextSlider {
  i32 id, label;
  const char* caption;
  const char* low;
  const char* high;
  // minimum and maximum are setting values, while steps is the trackbar's highest position: 5000
  // over 10 steps makes 500 per step.
  i32 minimum, maximum, steps;
};

const TextSlider kSliders[] = {
    {kTextOpacitySlider, 1149, "ウィンドウの不透明度(&W)", "透明", "不透明", 0, 256, 256},
    {kTextSpeedSlider, 1150, "文字送り速度(&C)", "速い", "遅い", 0, 100, 10},
    {kTextAutoWaitSlider, 1151, "改頁待ち時間(&P)", "短い", "長い", 0, 5000, 10},
};

struct TextBox {
  i32 id;
  const char* caption;
  PixelRect rect;
};

const TextBox kBoxes[] = {
    {kTextAntialias, "アンチエイリアス(&A)", {16, 234, 220, 254}},
    {kTextDecoration, "文字装飾(&D)", {16, 256, 220, 276}},
    {kTextCharaColor, "キャラクター文字色(&R)", {16, 278, 220, 298}},
    {kTextLinkStopsSkip, "選択でスキップモードを解除(&K)", {230, 212, 450, 232}},
    {kTextClickStopsSkip, "クリックでスキップモードを解除(&L)", {230, 234, 450, 254}},
    {kTextLinkStopsAuto, "選択でオートモードを解除(&G)", {230, 256, 450, 276}},
    {kTextClickStopsAuto, "クリックでオートモードを解除(&H)", {230, 278, 450, 298}},
    {kTextSkipUnread, "未読テキストもスキップする(S)", {230, 300, 450, 320}},
};

SettingDialogState* StateOf(void* user) { return static_cast<SettingDialogState*>(user); }

plat::WindowHandle Item(plat::WindowHandle page, i32 id) { return plat::GetDialogItem(page, id); }

// An id other than opacity or speed yields autoWait, so callers pass only ids from kSliders.
u32& SliderField(SettingWork& w, i32 id) {
  return id == kTextOpacitySlider ? w.windowOpacity : id == kTextSpeedSlider ? w.textSpeed : w.autoWait;
}

// The working skipUnread is not a bool and can't be bound to the result, so the caller lends a
// local one and must copy it back after a write. Ids without a case of their own get that local
// too.
bool& BoxField(SettingWork& w, i32 id, bool& skipUnread) {
  switch (id) {
    case kTextAntialias: return w.antialias;
    case kTextDecoration: return w.textDecoration;
    case kTextCharaColor: return w.charaColorOn;
    case kTextLinkStopsSkip: return w.linkStopsSkip;
    case kTextClickStopsSkip: return w.clickStopsSkip;
    case kTextLinkStopsAuto: return w.linkStopsAuto;
    case kTextClickStopsAuto: return w.clickStopsAuto;
    default: return skipUnread;
  }
}

void ShowPreview(plat::WindowHandle page, u32 shown) {
  std::string line;
  for (u32 i = 0; i < shown; ++i) line += "■";
  plat::SetDialogItemText(Item(page, kTextPreview), line.c_str());
}

void Build(plat::WindowHandle page) {
  for (size_t i = 0; i < std::size(kSliders); ++i) {
    const TextSlider& s = kSliders[i];
    // Rows are 56 pixels apart, so the third slider ends at 120 + 48 = 168, just above the preview
    // line at 178.
    const i32 y = 8 + static_cast<i32>(i) * 56;
    plat::CreateDialogWindow({DialogKind::Static, page, s.label, s.caption, {8, y, 200, y + 20}});
    plat::CreateDialogWindow({DialogKind::Static, page, 0, s.low, {8, y + 24, 60, y + 44}});
    plat::CreateDialogWindow({DialogKind::Trackbar, page, s.id, "", {64, y + 20, 380, y + 48}});
    plat::CreateDialogWindow({DialogKind::Static, page, 0, s.high, {384, y + 24, 450, y + 44}});
  }
  plat::CreateDialogWindow({DialogKind::Static, page, kTextPreview, "", {8, 178, 450, 200}});
  plat::CreateDialogWindow({DialogKind::Static, page, 0, "フォント", {8, 212, 220, 232}});
  for (const TextBox& b : kBoxes) plat::CreateDialogWindow({DialogKind::CheckButton, page, b.id, b.caption, b.rect});
}

void Fill(plat::WindowHandle page, SettingDialogState& state) {
  SettingWork& w = state.work;
  plat::SetDialogTimer(page, kTextPreviewTimer, kTextPreviewTickMs);
  for (const TextSlider& s : kSliders) {
    plat::WindowHandle slider = Item(page, s.id);
    plat::SetTrackbarRange(slider, 0, s.steps);
    plat::SetTrackbarPosition(slider,
                              SettingSliderPosition(s.minimum, s.maximum, s.steps, static_cast<i32>(SliderField(w, s.id))));
  }
  // Only read here, so unlike in the Check event nothing is copied back.
  bool skipUnread = w.skipUnread != 0;
  for (const TextBox& b : kBoxes) plat::SetButtonCheck(Item(page, b.id), BoxField(w, b.id, skipUnread));
  // The preview starts over with an empty line whenever the page is filled.
  state.textPreview.Reset();
  ShowPreview(page, 0);
}

void OnEvent(plat::WindowHandle page, SettingDialogState& state, const plat::DialogEvent& e) {
  SettingWork& w = state.work;
  TextPreview& preview = state.textPreview;
  switch (e.kind) {
    case plat::DialogEventKind::Timer:
      if (e.value != static_cast<i32>(kTextPreviewTimer)) return;
      // Taken over on every tick, so a moved slider affects the running preview without further
      // notice.
      preview.msPerChar = w.textSpeed;
      preview.pageWait = w.autoWait;
      if (preview.Tick(kTextPreviewTickMs)) ShowPreview(page, preview.shown);
      return;
    case plat::DialogEventKind::Scroll:
      for (const TextSlider& s : kSliders)
        if (s.id == e.id) {
          SliderField(w, s.id) = static_cast<u32>(SettingSliderValue(s.minimum, s.maximum, s.steps, e.value));
          // The speed and the wait restart the line's count and clock; the opacity plays no part
          // in the preview.
          if (s.id != kTextOpacitySlider) {
            preview.shown = 0;
            preview.elapsed = 0;
          }
        }
      return;
    case plat::DialogEventKind::Check: {
      bool skipUnread = w.skipUnread != 0;
      BoxField(w, e.id, skipUnread) = e.value != 0;
      // Stored back after every box, which for the other boxes just writes the same truth value as
      // 0 or 1.
      w.skipUnread = skipUnread ? 1 : 0;
      return;
    }
    default: return;
  }
}
}  // namespace

const SettingHelpRow kTextPageHelp[] = {
    {kTextOpacitySlider, 1149, "ウインドウの内部の不透明度を設定します。"},
    {kTextSpeedSlider, 1150, "次の文字を表示するまでの時間を設定します。"},
    {kTextAutoWaitSlider, 1151, "オートモードが有効になっている時に、改ページを行うまでの待ち時間を設定します。"},
    {kTextPreview, 0, "文字送りと改頁待ちのプレビュー。"},
    {kTextAntialias, 0, "文字にアンチエイリアスを付けて表示します。"},
    {kTextDecoration, 0, "文字装飾を付けて表示します。"},
    {kTextCharaColor, 0, "主要キャラクターの文字をキャラクター別の色で表示します。"},
    {kTextLinkStopsSkip, 0, "リンクテキストが表示された時に、スキップモードを解除します。"},
    {kTextLinkStopsAuto, 0, "リンクテキストが表示された時に、オートモードを解除します。"},
    {kTextClickStopsSkip, 0, "スキップモードを skip ボタン以外をクリックしても解除できるようにします。"},
    {kTextClickStopsAuto, 0, "オートモードを auto ボタン以外をクリックしても解除できるようにします。"},
    {kTextSkipUnread, 0, "未読のテキストも警告せずにスキップします。"},
    {-1, 0, nullptr},
};

// Sets a line of 30 characters before its first pause. The speed and the wait are left alone,
// since the timer event sets them before each Tick.
void TextPreview::Reset() {
  state = 0;
  length = 30;
  shown = 0;
  elapsed = 0;
}

// Runs the cycle 0 pause, 1 typing, 2 page wait, 3 pause and back to 0, moving on by at most one
// state per call. The result says whether the number of shown characters changed, so that the
// caller redraws only then.
bool TextPreview::Tick(u32 elapsedMs) {
  const u32 before = shown;
  elapsed += elapsedMs;
  switch (state) {
    case 0:
      if (elapsed >= kPreviewEdgeMs) {
        state = 1;
        elapsed = 0;
      }
      break;
    case 1:
      // A speed of 0 shows the whole line at once.
      while (shown < length && elapsed >= msPerChar) {
        // Only the time used is taken off, so the rest counts towards the next character: at 40 ms
        // each, 100 ms shows two and keeps 20.
        elapsed -= msPerChar;
        ++shown;
      }
      if (shown >= length) {
        state = 2;
        elapsed = 0;
      }
      break;
    case 2:
      if (elapsed >= pageWait) {
        state = 3;
        elapsed = 0;
      }
      break;
    default:
      if (elapsed >= kPreviewEdgeMs) {
        // Clearing the count makes the result true after a typed line, which gets the empty line
        // drawn.
        shown = 0;
        state = 0;
        elapsed = 0;
      }
      break;
  }
  return shown != before;
}

// The position is clamped into the steps, so the result stays between low and high: position 3 of
// 10 on 0 to 5000 gives 1500. Without steps it is low, which also avoids a division by zero.
i32 SettingSliderValue(i32 low, i32 high, i32 steps, i32 position) {
  if (steps <= 0) return low;
  return low + (high - low) * std::clamp(position, 0, steps) / steps;
}

// Rounds to the nearest step by adding half a step: on 0 to 5000 with 10 steps, 1740 gives (34800
// + 5000) / 10000 = 3 and 1760 gives 4. Filling the page does not write this rounding back, so a
// value between steps is kept until its slider moves. An empty or reversed range gives 0, before
// it could become a zero divisor.
i32 SettingSliderPosition(i32 low, i32 high, i32 steps, i32 value) {
  if (high <= low) return 0;
  const i64 scaled = static_cast<i64>(value - low) * steps * 2 + (high - low);
  return std::clamp(static_cast<i32>(scaled / ((high - low) * 2)), 0, steps);
}

bool TextPageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user) {
  SettingDialogState* state = StateOf(user);
  if (!state) {
    TRACE_ERROR();
    return false;
  }
  switch (message) {
    case ListPropPageMessage::Init:
      Build(page);
      Fill(page, *state);
      return true;
    // Ends the timer that Fill started, so the page gets no further preview ticks while it goes
    // away.
    case ListPropPageMessage::Destroy: plat::KillDialogTimer(page, kTextPreviewTimer); return true;
    case ListPropPageMessage::Event:
      // Events count as handled even when OnEvent has no use for them or the pointer is null.
      if (event) OnEvent(page, *state, *event);
      return true;
    default: return false;
  }
}
