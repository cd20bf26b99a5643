/*
 * Builds five pages of the settings dialog (mouse, confirmations, screen, other, information) from
 * tables of controls and keeps the working values in step with them. Each page procedure gives its
 * init and click functions to RunForm, which picks one by the message. An init function creates
 * the controls first and then loads the values into them; a click function writes the changed
 * value back to SettingWork and enables or disables the controls that depend on it. The
 * information page edits no value: it shows the version and the folders, and opens two of them in
 * the shell.
 */
#include "Game/SystemOption/SettingFormPages.h"

#include <cstdio>
#include <iterator>

#include "Game/AppGlobals.h"
#include "Game/AppInit.h"
#include "Game/ProgramStrings.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SystemOption/SettingDialogColours.h"
#include "Game/SystemOption/SettingDialogState.h"
#include "Game/SystemOption/SettingTextPage.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibApp/WinUtil.h"
#include "Platform/Cursor.h"
#include "Platform/DialogWindow.h"
#include "Platform/SurfaceDraw.h"

namespace {
using plat::DialogKind;
using plat::PixelRect;

// One control of a form: its kind, id, caption, place, radio group and
// whether it is kept hidden (its value still loaded, reset and written).
struct FormItem {
  DialogKind kind;
  i32 id;
  const char* caption;
  PixelRect rect;
  // Radio buttons with the same number form one choice; 0 is for controls outside such a group.
  i32 group = 0;
  bool hidden = false;
};

// A control that can't be created is traced and passed over, and the rest of the form is still
// built.
template <size_t N>
void BuildForm(plat::WindowHandle page, const FormItem (&items)[N]) {
  for (const FormItem& item : items) {
    plat::DialogWindowDesc desc{item.kind, page, item.id, item.caption, item.rect};
    desc.radioGroup = item.group;
    desc.hidden = item.hidden;
    if (!plat::CreateDialogWindow(desc)) TRACE_ERROR();
  }
}

plat::WindowHandle Item(plat::WindowHandle page, i32 id) { return plat::GetDialogItem(page, id); }
void Tick(plat::WindowHandle page, i32 id, bool on) { plat::SetButtonCheck(Item(page, id), on); }
void Enable(plat::WindowHandle page, i32 id, bool on) { plat::EnableDialogWindow(Item(page, id), on); }
// Asks the control itself for its state, for handlers that don't take it from the event.
bool Ticked(plat::WindowHandle page, i32 id) { return plat::GetButtonCheck(Item(page, id)); }

SettingDialogState* StateOf(void* user) { return static_cast<SettingDialogState*>(user); }

// Runs the page's init or click handler over the working values.
template <typename Init, typename Click>
bool RunForm(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user,
             Init init, Click click) {
  SettingDialogState* state = StateOf(user);
  if (!state) {
    TRACE_ERROR();
    return false;
  }
  // The page functions get only the working values, not the whole dialog state, so they can't
  // disturb what the other pages keep there.
  if (message == ListPropPageMessage::Init) {
    init(page, state->work);
    return true;
  }
  if (message == ListPropPageMessage::Event && event) {
    click(page, state->work, *event);
    return true;
  }
  // Other messages, Destroy among them, are not handled: these pages keep no state of their own
  // that would have to be dropped. An event message without an event ends here too.
  return false;
}

// ------------------------------------------------------------------ mouse
constexpr i32 kDelayLow = 1000, kDelayHigh = 10000, kDelaySteps = 9;
// Nine steps cover both sliders' ranges. Spread evenly, a step is one unit of the wheel value (1
// to 10) and 1000 ms of the hide delay (1000 to 10000).
constexpr i32 kWheelLow = 1, kWheelHigh = 10, kWheelSteps = 9;
// The index is the stored cursor type, so type 3 is control 1283. The ids are not consecutive,
// which is why a table is used here instead of a base id plus the value.
const i32 kCursorRadios[] = {1276, 1277, 1278, 1283};

// The picture rectangles below are 33 pixels square, so the 32 pixel frame fits with one pixel
// left over at the right and the bottom.
constexpr i32 kCursorFrame = 32;
// The pictures of the cursor kinds 0 to 3, each beside its radio button.
const PixelRect kCursorPictures[] = {
    {16, 21, 49, 54}, {120, 21, 153, 54}, {220, 21, 253, 54}, {320, 21, 353, 54}};

// Groups 1, 2 and 3 keep the cursor shape, the menu position and the right-click action apart; in
// a shared group, picking one of them would clear another.
const FormItem kMouseItems[] = {
    {DialogKind::Static, 0, "マウスカーソル形状", {8, 4, 440, 22}},
    {DialogKind::RadioButton, 1276, "(&1)", {52, 28, 116, 48}, 1},
    {DialogKind::RadioButton, 1277, "(&2)", {156, 28, 216, 48}, 1},
    {DialogKind::RadioButton, 1278, "(&3)", {256, 28, 316, 48}, 1},
    {DialogKind::RadioButton, 1283, "(&4)", {356, 28, 416, 48}, 1},
    {DialogKind::Static, 0, "メニューの表示位置", {8, 54, 440, 72}},
    {DialogKind::RadioButton, 1029, "画面右下(&R)", {16, 74, 150, 94}, 2},
    {DialogKind::RadioButton, 1030, "画面左上(&L)", {150, 74, 290, 94}, 2},
    {DialogKind::RadioButton, 1031, "カーソルの位置(&P)", {290, 74, 440, 94}, 2},
    {DialogKind::CheckButton, kMouseWheelNext, "マウスホイールでテキストを進める(&B)", {8, 100, 440, 120}},
    {DialogKind::CheckButton, kMouseWheelUpLog, "マウスホイールで履歴を開く(&O)", {8, 122, 440, 142}},
    {DialogKind::CheckButton, kMouseWheelDownClose, "マウスホイールで履歴を閉じる(&D)", {8, 144, 440, 164}},
    {DialogKind::Static, 0, "右クリックの動作", {8, 170, 440, 188}},
    {DialogKind::RadioButton, kMouseRightOption, "オプション画面表示(&S)", {16, 190, 160, 210}, 3},
    {DialogKind::RadioButton, kMouseRightMenu, "メニュー表示(&M)", {160, 190, 290, 210}, 3},
    {DialogKind::RadioButton, kMouseRightHide, "ウィンドウ非表示(&H)", {290, 190, 440, 210}, 3},
    {DialogKind::CheckButton, kMouseAutoHide, "カーソルを自動的に隠す(&A)", {8, 216, 440, 236}},
    {DialogKind::Static, 1092, "消すまでの待ち時間(&T)", {24, 240, 180, 260}},
    {DialogKind::Trackbar, kMouseHideDelaySlider, "", {180, 238, 370, 262}},
    {DialogKind::Static, kMouseHideDelayText, "", {376, 240, 440, 260}},
    {DialogKind::Static, 1090, "マウスホイール感度(&W)", {8, 272, 180, 292}},
    {DialogKind::Static, 1054, "最小", {180, 296, 230, 316}},
    {DialogKind::Trackbar, kMouseWheelSlider, "", {180, 270, 370, 294}},
    {DialogKind::Static, 1055, "最大", {330, 296, 380, 316}},
};

// Shows milliseconds as seconds with one decimal: 3000 becomes "3.0 秒".
void ShowDelay(plat::WindowHandle page, u32 ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f 秒", ms * 0.001);
  plat::SetDialogItemText(Item(page, kMouseHideDelayText), text);
}

// Label, slider and number go together, since the delay has a meaning only while the cursor hides
// by itself.
void EnableDelay(plat::WindowHandle page, bool on) {
  for (i32 id : {1092, kMouseHideDelaySlider, kMouseHideDelayText}) Enable(page, id, on);
}

// A cursor kind's picture: a 32 x 32 frame in the button-shadow colour at
// the corner and the cursor of that kind drawn there.
void PaintCursorPicture(plat::SurfaceDC* dc, u32 kind) {
  if (kind > 4) {
    TRACE_ERROR();
    return;
  }
  // The button is owner-drawn, so the background has to be filled here before anything else is
  // drawn on it.
  plat::SurfaceFillRect(dc, {0, 0, dc->width, dc->height}, kDialogButtonFace);
  plat::SelectSurfacePen(dc, kDialogButtonShadow, plat::kPenSolid);
  // The line goes once round the corners 0 and 31 and ends where it began.
  plat::SurfaceMoveTo(dc, 0, 0);
  plat::SurfaceLineTo(dc, kCursorFrame - 1, 0);
  plat::SurfaceLineTo(dc, kCursorFrame - 1, kCursorFrame - 1);
  plat::SurfaceLineTo(dc, 0, kCursorFrame - 1);
  plat::SurfaceLineTo(dc, 0, 0);
  // Drawn last, so that the cursor lies over the frame.
  plat::DrawCursorPicture(dc, 0, 0, GetCursorOfKind(kind));
}

void BuildCursorPictures(plat::WindowHandle page) {
  for (u32 kind = 0; kind < std::size(kCursorPictures); ++kind) {
    plat::DialogWindowDesc desc{DialogKind::Button, page, kMouseCursorPicture0 + static_cast<i32>(kind), "",
                                kCursorPictures[kind]};
    desc.ownerDrawn = true;
    plat::WindowHandle picture = plat::CreateDialogWindow(desc);
    // The painter keeps its own copy of the kind. A reference to the loop variable would be dead
    // by the time the button is painted.
    if (!picture ||
        !plat::SetOwnerDrawPainter(picture, [kind](plat::SurfaceDC* dc, const plat::OwnerDrawState&) {
          PaintCursorPicture(dc, kind);
        }))
      TRACE_ERROR();
  }
}

void MouseInit(plat::WindowHandle page, SettingWork& w) {
  // The controls have to exist before the code below looks them up by id.
  BuildForm(page, kMouseItems);
  BuildCursorPictures(page);
  // A stored position above 2 ticks none of the three buttons, and the value stays as it is until
  // the user picks one.
  if (w.popupMenuPos <= 2) Tick(page, kMousePopupPos0 + w.popupMenuPos, true);
  plat::WindowHandle wheel = Item(page, kMouseWheelSlider), delay = Item(page, kMouseHideDelaySlider);
  // The range is set before the position, because a position counts within the slider's current
  // range. SettingSliderPosition turns a stored value into a step, and MouseClick goes the other
  // way with SettingSliderValue, so both must be given the same limits and step count.
  plat::SetTrackbarRange(wheel, 0, kWheelSteps);
  plat::SetTrackbarPosition(wheel, SettingSliderPosition(kWheelLow, kWheelHigh, kWheelSteps, w.wheelPosition));
  plat::SetTrackbarRange(delay, 0, kDelaySteps);
  plat::SetTrackbarPosition(delay, SettingSliderPosition(kDelayLow, kDelayHigh, kDelaySteps,
                                                         static_cast<i32>(w.cursorHideDelay)));
  ShowDelay(page, w.cursorHideDelay);
  Tick(page, kMouseWheelNext, w.wheelDownNext);
  Tick(page, kMouseWheelUpLog, w.wheelUpLog);
  Tick(page, kMouseWheelDownClose, w.wheelDownCloseLog);
  Tick(page, kMouseAutoHide, w.cursorAutoHide);
  // Sets the delay controls from the stored switch once; after that MouseClick keeps them in step
  // with the tick box.
  EnableDelay(page, w.cursorAutoHide);
  if (w.cursorType < std::size(kCursorRadios)) Tick(page, kCursorRadios[w.cursorType], true);
  // Actions other than 1 and 2 show as the option screen, so this group has a tick whatever value
  // is stored. The stored value is not changed by that.
  Tick(page, w.rightClickAction == 1 ? kMouseRightMenu : w.rightClickAction == 2 ? kMouseRightHide : kMouseRightOption,
       true);
}

void MouseClick(plat::WindowHandle page, SettingWork& w, const plat::DialogEvent& e) {
  if (e.kind == plat::DialogEventKind::Scroll) {
    if (e.id == kMouseHideDelaySlider) {
      // The slider reports a step, not a time, so it is turned into milliseconds before it is
      // stored; the number beside the slider is then written from the stored value.
      w.cursorHideDelay = static_cast<u32>(SettingSliderValue(kDelayLow, kDelayHigh, kDelaySteps, e.value));
      ShowDelay(page, w.cursorHideDelay);
    } else if (e.id == kMouseWheelSlider) {
      w.wheelPosition = SettingSliderValue(kWheelLow, kWheelHigh, kWheelSteps, e.value);
    }
    // Scroll events end here, so a slider position is never taken for a tick state below.
    return;
  }
  if (e.kind != plat::DialogEventKind::Check) return;
  const bool on = e.value != 0;
  // The place in the table is the value to store: control 1278 is at index 2 and sets cursor type
  // 2. An id that is not in the table leaves the type alone.
  for (u8 kind = 0; kind < std::size(kCursorRadios); ++kind)
    if (e.id == kCursorRadios[kind]) w.cursorType = kind;
  // The distance from the first button is the stored position, so the three ids must stay
  // consecutive and in the order of the values. MouseInit relies on the same layout when it adds
  // the value to the first id.
  if (e.id >= kMousePopupPos0 && e.id <= kMousePopupPos0 + 2) w.popupMenuPos = static_cast<u8>(e.id - kMousePopupPos0);
  // Here too the ids must stay in order: option screen, menu, hidden window. The menu button gives
  // 1 and the hide button 2, the values MouseInit tests for.
  if (e.id >= kMouseRightOption && e.id <= kMouseRightHide) w.rightClickAction = static_cast<u8>(e.id - kMouseRightOption);
  if (e.id == kMouseWheelNext) w.wheelDownNext = on;
  if (e.id == kMouseWheelUpLog) w.wheelUpLog = on;
  if (e.id == kMouseWheelDownClose) w.wheelDownCloseLog = on;
  if (e.id == kMouseAutoHide) {
    w.cursorAutoHide = on;
    // The delay value itself is kept while its controls are disabled, so switching the hiding on
    // again restores the earlier time.
    EnableDelay(page, on);
  }
}

// ------------------------------------------------------------------ confirmations
constexpr u32 kChapterHistoryBit = 13;

// The chapter history controls and the quick save and quick load boxes are built hidden. They
// can't be left out of the table, because ConfirmInit ticks a control for every row of
// kConfirmBindings.
const FormItem kConfirmItems[] = {
    {DialogKind::CheckButton, 1146, "セーブ確認(&1)", {8, 8, 220, 28}},
    {DialogKind::CheckButton, 1050, "ロード確認(&2)", {8, 32, 220, 52}},
    {DialogKind::CheckButton, 1060, "セーブデータの削除確認(&3)", {8, 56, 220, 76}},
    {DialogKind::CheckButton, 1055, "オートセーブのロード確認(&4)", {8, 80, 220, 100}},
    {DialogKind::CheckButton, 1056, "設定の確定確認(&5)", {230, 8, 450, 28}},
    {DialogKind::CheckButton, 1057, "設定のキャンセル確認(&6)", {230, 32, 450, 52}},
    {DialogKind::CheckButton, 1145, "未読テキストのスキップ警告(&7)", {230, 56, 450, 76}},
    {DialogKind::CheckButton, 1058, "タイトルに戻る確認(&8)", {230, 80, 450, 100}},
    {DialogKind::CheckButton, 1059, "ゲーム終了確認(&9)", {230, 104, 450, 124}},
    {DialogKind::CheckButton, 1061, "チャプタ履歴の上書き確認(&5)", {8, 140, 220, 160}, 0, true},
    {DialogKind::RadioButton, kConfirmOverwriteRadio, "自動的に上書き(&6)", {24, 164, 220, 184}, 1, true},
    {DialogKind::RadioButton, kConfirmChapterMoveRadio, "自動的にチャプタ移動(&6)", {24, 188, 220, 208}, 1, true},
    {DialogKind::CheckButton, 1062, "通知を表示(&7)", {24, 212, 220, 232}, 0, true},
    {DialogKind::CheckButton, 1051, "クイックセーブ確認(&4)", {230, 140, 450, 160}, 0, true},
    {DialogKind::CheckButton, 1054, "クイックロード確認(&5)", {230, 164, 450, 184}, 0, true},
};

void ConfirmRules(plat::WindowHandle page, const SettingWork& w) {
  // The automatic choice and its notice matter only when the player is not asked, so they are
  // enabled while bit 13 is off and disabled while it is on.
  for (i32 id : {kConfirmOverwriteRadio, kConfirmChapterMoveRadio, 1062}) Enable(page, id, !w.confirm[kChapterHistoryBit]);
}

void ConfirmInit(plat::WindowHandle page, SettingWork& w) {
  BuildForm(page, kConfirmItems);
  // The bindings are needed because the bits do not follow the control ids: control 1055 is bit 5,
  // but 1056 is bit 9.
  for (const ConfirmBinding& b : kConfirmBindings) Tick(page, b.control, w.confirm[b.bit]);
  ConfirmRules(page, w);
  // One stored switch stands for both radio buttons, so one of the two is ticked in either case.
  Tick(page, w.chapterOverwrite ? kConfirmOverwriteRadio : kConfirmChapterMoveRadio, true);
}

void ConfirmClick(plat::WindowHandle page, SettingWork& w, const plat::DialogEvent& e) {
  if (e.kind != plat::DialogEventKind::Check) return;
  for (const ConfirmBinding& b : kConfirmBindings)
    if (b.control == e.id) w.confirm[b.bit] = e.value != 0;
  // Control 1061 is bound to bit 13, and the loop above has already stored its new state when
  // ConfirmRules reads it.
  if (e.id == 1061) ConfirmRules(page, w);
  if (e.id == kConfirmOverwriteRadio) w.chapterOverwrite = true;
  if (e.id == kConfirmChapterMoveRadio) w.chapterOverwrite = false;
}

// ------------------------------------------------------------------ screen
const FormItem kScreenItems[] = {
    {DialogKind::Static, 0, "フレームレート制限", {8, 4, 440, 22}},
    {DialogKind::RadioButton, 1117, "15 fps(&4)", {16, 26, 110, 46}, 1},
    {DialogKind::RadioButton, 1118, "30 fps(&5)", {110, 26, 210, 46}, 1},
    {DialogKind::RadioButton, 1119, "60 fps(&6)", {210, 26, 310, 46}, 1},
    {DialogKind::RadioButton, 1120, "制限無し(&7)", {310, 26, 440, 46}, 1},
    {DialogKind::CheckButton, kScreenEffect, "画面エフェクトを使用(&T)", {8, 56, 440, 76}},
    {DialogKind::CheckButton, kScreenEffectAnimation, "効果アニメーションを使用(&A)", {24, 152, 440, 172}, 0, true},
    {DialogKind::CheckButton, kScreenAspectFix, "アスペクト比を5:4から4:3に調整する(&R)", {8, 80, 440, 100}},
    {DialogKind::CheckButton, kScreenGdi, "GDI 経由で画面に描画する(&D)", {8, 104, 440, 124}},
    {DialogKind::CheckButton, kScreenFlip, "フルスクリーン時に DirectDraw の Flip を使用する(&F)", {8, 128, 440, 148}},
};

// GDI drawing rules out both Flip and the aspect fix, while Flip rules out only the aspect fix.
// With GDI off and Flip on, for example, the Flip box stays usable and the aspect box is disabled.
void ScreenRules(plat::WindowHandle page, const SettingWork& w) {
  Enable(page, kScreenEffectAnimation, w.screenEffect);
  Enable(page, kScreenFlip, !w.gdiDraw);
  Enable(page, kScreenAspectFix, !w.gdiDraw && !w.flipDraw);
}

void ScreenInit(plat::WindowHandle page, SettingWork& w) {
  BuildForm(page, kScreenItems);
  Tick(page, kScreenEffect, w.screenEffect);
  Tick(page, kScreenEffectAnimation, w.effectAnimation);
  Tick(page, kScreenGdi, w.gdiDraw);
  Tick(page, kScreenFlip, w.flipDraw);
  Tick(page, kScreenAspectFix, w.aspectFix != 0);
  // The values 0 to 3 select one of four buttons with consecutive ids; a greater value leaves the
  // group without a tick.
  if (w.frameRate <= 3) Tick(page, kScreenFrameRate0 + w.frameRate, true);
  // Comes last, though it reads only the working values: the controls it enables or disables must
  // have been created by then.
  ScreenRules(page, w);
}

void ScreenClick(plat::WindowHandle page, SettingWork& w, const plat::DialogEvent& e) {
  if (e.kind != plat::DialogEventKind::Check) return;
  const bool on = e.value != 0;
  // The reverse of the sum in ScreenInit: the third button is two past the first and stores 2.
  if (e.id >= kScreenFrameRate0 && e.id <= kScreenFrameRate0 + 3) w.frameRate = static_cast<u8>(e.id - kScreenFrameRate0);
  if (e.id == kScreenEffect) w.screenEffect = on;
  if (e.id == kScreenEffectAnimation) w.effectAnimation = on;
  // The aspect fix is kept as a number, not as a switch, so the tick is stored as 1 or 0.
  if (e.id == kScreenAspectFix) w.aspectFix = on ? 1 : 0;
  if (e.id == kScreenGdi || e.id == kScreenFlip) {
    (e.id == kScreenGdi ? w.gdiDraw : w.flipDraw) = on;
    // Either drawing way rules the aspect fix out.
    Tick(page, kScreenAspectFix, false);
    // The value is cleared together with the tick, so the page and the working values agree. This
    // happens when a drawing way is switched off as well, so the user has to tick the aspect fix
    // again.
    w.aspectFix = 0;
  }
  // Runs with the new values already stored, so the dependent boxes follow the same click.
  ScreenRules(page, w);
}

// ------------------------------------------------------------------ other
const FormItem kOtherItems[] = {
    {DialogKind::CheckButton, 1121, "メニューにショートカットキーを表示(&K)", {8, 8, 440, 28}},
    {DialogKind::CheckButton, 1116, "セーブファイルのプレビューを表示(&P)", {8, 32, 440, 52}},
    {DialogKind::CheckButton, 1053, "セーブ時にコメントを入力する(&C)", {8, 56, 440, 76}},
    {DialogKind::CheckButton, 1052, "自動的にデフォルトの選択肢・ボタンを選択する(&R)", {8, 80, 440, 100}},
    {DialogKind::CheckButton, 1054, "ゲームパッドを使用する(&G)", {8, 104, 440, 124}},
    {DialogKind::CheckButton, 1122, "非アクティブ時は動作を停止する(&I)", {8, 128, 440, 148}},
    {DialogKind::CheckButton, 1188, "内部データキャッシュを使用（※再起動後に有効）(&M)", {8, 152, 440, 172}},
    {DialogKind::CheckButton, 1051, "W.S.S で保存先を指定する(&S)", {8, 176, 440, 196}},
};

void OtherInit(plat::WindowHandle page, SettingWork& w) {
  BuildForm(page, kOtherItems);
  // Ids are unique only within a page: 1051 is the save-folder choice here and the quick save
  // question on the confirmations page. The lookup goes through the page handle, which keeps the
  // two apart.
  Tick(page, 1121, w.shortcutKeysShown);
  Tick(page, 1116, w.savePreview);
  Tick(page, 1053, w.askSaveComment != 0);
  Tick(page, 1052, w.autoSelectDefault);
  Tick(page, 1054, w.directInput != 0);
  Tick(page, 1122, w.pauseInactive);
  Tick(page, 1188, w.dataCache);
  Tick(page, 1051, w.systemVoiceFolder);
  // Without sound the folder choice for system voices is disabled, except in the settings-only
  // mode, where it stays usable. Its stored value is still shown.
  if (!IsSoundAvailable() && !w.settingsOnly) Enable(page, 1051, false);
}

void OtherClick(plat::WindowHandle page, SettingWork& w, const plat::DialogEvent& e) {
  if (e.kind != plat::DialogEventKind::Check) return;
  // The new state is read back from the control that sent the event, not taken from the event's
  // value.
  const bool on = Ticked(page, e.id);
  switch (e.id) {
    case 1121: w.shortcutKeysShown = on; break;
    case 1116: w.savePreview = on; break;
    // This value and the game-pad one are numbers in the working values, so the tick becomes 1 or
    // 0; the other cases store the switch directly.
    case 1053: w.askSaveComment = on ? 1 : 0; break;
    case 1052: w.autoSelectDefault = on; break;
    case 1054: w.directInput = on ? 1 : 0; break;
    case 1122: w.pauseInactive = on; break;
    case 1188: w.dataCache = on; break;
    case 1051: w.systemVoiceFolder = on; break;
    default: break;
  }
}

// ------------------------------------------------------------------ information
const FormItem kInfoItems[] = {
    {DialogKind::Static, kInfoText, "", {8, 8, 444, 280}},
    {DialogKind::Button, kInfoOpenInstall, "インストール先フォルダを開く(&I)...", {8, 290, 224, 320}},
    {DialogKind::Button, kInfoOpenSave, "セーブデータフォルダを開く(&S)...", {232, 290, 444, 320}},
};

void InfoInit(plat::WindowHandle page, SettingWork&) {
  BuildForm(page, kInfoItems);
  // The text is put together once, when the page is built, from the paths and the version at that
  // moment.
  const std::string text = FormatSettingInfo(ProgramStrings[PS_GameTitle], ProgramVersion(), SystemInf::IsMultiUser(),
                                             ModulePath(), InstallFolder(), DiscFolder(), DataFolder(), SaveFolder());
  plat::SetDialogItemText(Item(page, kInfoText), text.c_str());
}

void InfoClick(plat::WindowHandle page, SettingWork&, const plat::DialogEvent& e) {
  // Only presses of the two folder buttons get past this line, so below it "not install" can only
  // mean the save folder.
  if (e.kind != plat::DialogEventKind::Press || (e.id != kInfoOpenInstall && e.id != kInfoOpenSave)) return;
  const bool install = e.id == kInfoOpenInstall;
  // When the folder opens there is nothing more to do; the rest reports the failure.
  if (OpenFolderInShell(install ? InstallFolder() : SaveFolder())) return;
  SrcPos pos = SRCPOS;
  // The message box gets the page's parent as its owner, not the page itself.
  ShowMessageBox(&pos, plat::GetParentWindow(page), plat::MB_ICONERROR, ProgramStrings[PS_GameTitle], "%s",
                 install ? "インストール先フォルダを開けませんでした。" : "セーブデータフォルダを開けませんでした。");
}
}  // namespace

// The bits run from 0 to 10 and then 13 and 14; 11 and 12 have no control here. The confirm array
// must therefore hold at least 15 entries. A new row also needs a control with that id in
// kConfirmItems.
const ConfirmBinding kConfirmBindings[13] = {
    {1145, 0}, {1146, 1}, {1050, 2},  {1051, 3},  {1054, 4}, {1055, 5}, {1060, 6},
    {1061, 13}, {1062, 14}, {1056, 9}, {1057, 10}, {1058, 7}, {1059, 8},
};

std::string FormatSettingInfo(const char* title, u32 version, bool multiUser, const char* exe, const char* install,
                              const char* disc, const char* data, const char* save) {
  // A text longer than 4095 bytes is cut there by snprintf, which still ends it with a zero, so
  // long paths can't run over the buffer.
  char text[4096];
  // The version packs four numbers into one, a byte each from the top: 0x01020304 is shown as
  // 1.2.3.4.
  const u32 a = version >> 24, b = (version >> 16) & 0xFF, c = (version >> 8) & 0xFF, d = version & 0xFF;
  // The two formats differ only in the multi-user line, which is left out altogether when the mode
  // is off.
  if (multiUser)
    std::snprintf(text, sizeof text,
                  "%s\r\nversion %u.%u.%u.%u\r\n\r\nマルチユーザー環境 : %s\r\n\r\n実行ファイル : %s\r\nインストール先 : "
                  "%s\r\nCD データフォルダ : %s\r\nHD データフォルダ: %s\r\nセーブデータフォルダ: %s\r\n",
                  title, a, b, c, d, "有効", exe, install, disc, data, save);
  else
    std::snprintf(text, sizeof text,
                  "%s\r\nversion %u.%u.%u.%u\r\n\r\n実行ファイル : %s\r\nインストール先 : %s\r\nCD データフォルダ : "
                  "%s\r\nHD データフォルダ: %s\r\nセーブデータフォルダ: %s\r\n",
                  title, a, b, c, d, exe, install, disc, data, save);
  return text;
}

bool MousePageProc(plat::WindowHandle page, ListPropPageMessage m, const plat::DialogEvent* e, void* user) {
  return RunForm(page, m, e, user, MouseInit, MouseClick);
}
bool ConfirmPageProc(plat::WindowHandle page, ListPropPageMessage m, const plat::DialogEvent* e, void* user) {
  return RunForm(page, m, e, user, ConfirmInit, ConfirmClick);
}
bool ScreenPageProc(plat::WindowHandle page, ListPropPageMessage m, const plat::DialogEvent* e, void* user) {
  return RunForm(page, m, e, user, ScreenInit, ScreenClick);
}
bool OtherPageProc(plat::WindowHandle page, ListPropPageMessage m, const plat::DialogEvent* e, void* user) {
  return RunForm(page, m, e, user, OtherInit, OtherClick);
}
bool InfoPageProc(plat::WindowHandle page, ListPropPageMessage m, const plat::DialogEvent* e, void* user) {
  return RunForm(page, m, e, user, InfoInit, InfoClick);
}

// The cursor rows name a second id beside the radio button, such as 1279 beside 1276, so that both
// get the same text.
const SettingHelpRow kMousePageHelp[] = {
    {1099, 0, "マウスホイールを下回転（手前に回転）させることでテキストを進められるようにします。"},
    {1091, 1090, "マウスホイールの１目盛りを感知するまでに回転させる量を設定します。"},
    {1056, 0, "テキスト表示中にマウスホイールを上（奥）に回転させることで履歴を開くようにします。"},
    {1053, 0, "履歴表示中、スクロールバーが下端にあるときに\n更にマウスホイールを下（手前）に回転させることで履歴を閉じられるようにします。"},
    {1092, 1093, "マウスカーソルを隠すまでの待ち時間を設定します。"},
    {1159, 0, "マウスカーソルを隠すまでの時間です。"},
    {1058, 0, "一定時間マウスを動かさなかった際にマウスカーソルを自動的に隠すようにします。"},
    {1276, 1279, "OS で設定した標準のカーソルを使用します。"},
    {1277, 1280, "モノクロカーソルを使用します。"},
    {1278, 1281, "カラーカーソルを使用します。"},
    {1283, 1282, "カラーカーソルを使用します。"},
    {1029, 0, "常に画面右下に表示します。"},
    {1030, 0, "常に画面左上に表示します。"},
    {1031, 0, "windows 標準です。"},
    {1001, 0, "コンフィグ画面を表示します。"},
    {1002, 0, "ポップアップメニューを表示します。"},
    {1003, 0, "テキストの表示・非表示を切り替えます。"},
    {-1, 0, nullptr},
};

// The controls that are built hidden, such as 1061 and 1062, have their texts here too.
const SettingHelpRow kConfirmPageHelp[] = {
    {1145, 0, "未読状態のテキストをスキップしようとした際に警告を表示します。"},
    {1146, 0, "セーブデータを上書きする際に確認をとります。"},
    {1050, 0, "セーブデータをロードする際に確認をとります。"},
    {1051, 0, "クイックセーブする際に確認をとります。"},
    {1054, 0, "クリックロードする際に確認をとります。"},
    {1055, 0, "オートセーブデータをロードする際に確認をとります。"},
    {1060, 0, "セーブデータを削除する際に確認をとります。"},
    {1061, 0, "チャプタ履歴に上書きが発生した際に、上書きするかどうかの確認をとります。"},
    {1152, 0, "常に上書きします。"},
    {1153, 0, "常にチャプタ移動を行います。"},
    {1062, 0, "自動的に上書き、またはチャプタ移動をする前に通知を表示します。"},
    {1056, 0, "設定を確定する際に確認をとります。"},
    {1057, 0, "設定を確定せずにダイアログを閉じる際に確認をとります。"},
    {1058, 0, "タイトルに戻る際に確認をとります。"},
    {1059, 0, "ゲームを終了させる際に確認をとります。"},
    {-1, 0, nullptr},
};

// The text for 1125 tells the player the rule that ScreenRules enforces: no aspect fix together
// with Flip or GDI drawing.
const SettingHelpRow kScreenPageHelp[] = {
    {1044, 0, "画面エフェクトを使用するかどうかを設定します。\n※一部対応していないものがあります。"},
    {1094, 0, "効果アニメーションを使用するかどうかを設定します。\n※一部対応していないものがあります。"},
    {1117, 0, "フレームレートを 15 fps に制限します。\nCPU の負荷を軽減したい場合に有効です。"},
    {1118, 0, "フレームレートを 30 fps に制限します。（推奨）"},
    {1119, 0, "フレームレートを 60 fps に制限します。"},
    {1120, 0, "フレームレートを制限せず、フルパワーで動作します。"},
    {1123, 0, "画面上に描画する際に GDI 経由で描画します。\n標準設定で画面に何も描画されない場合にこの設定を使用してください。"},
    {1124, 0,
     "フルスクリーンモードで画面上に描画する際に DirectDraw の Flip 機能を使用します。\n標準設定で画面に何も描画されない場合にこの設定を使用してください。\n※この機能を使用すると、ダイアログ等を移動させた際に画面上に前のフレームの画像が残ることがあります。"},
    {1125, 0,
     "5:4の液晶モニタにフルスクリーンで表示する場合、\nアスペクト比を4:3に調整して表示します。\n※FlipまたはGDI経由で描画が有効な場合は使用できません"},
    {-1, 0, nullptr},
};

// The table belongs to this page alone: 1054 explains the game pad here, but quick loading in the
// confirmations table.
const SettingHelpRow kOtherPageHelp[] = {
    {1051, 0, "システムボイスで音声を設定する際、\n音声ファイルの保存先を指定できるようにします。"},
    {1116, 0, "セーブデータのプレビュー画像を表示します。\nセーブ・ロード画面のセーブデータの表示が遅い場合はチェックを外してください。"},
    {1121, 0, "ショートカットメニューの右側に対応するショートカットキーを表示します。\nゲーム中に直接このキーを押すことで、その機能を直接実行できます。"},
    {1052, 0, "選択肢が表示されたり、別の画面に切り替わった際に\n自動的にデフォルトの選択肢やボタンを選択します。\n※ジョイスティックを使用してプレイする際に使用することを推奨"},
    {1122, 0, "ゲームのウインドウが非アクティブになったら動作を停止させます。※ＢＧＭや効果音は停止しません。"},
    {1188, 0, "データキャッシュを使用し、画像の再ロードを高速化します。\n※再起動後に変更内容が有効になります。"},
    {1054, 0, "DirectInputを有効にしゲームパッドを利用可能にします。\n※再起動後に変更内容が有効になります。"},
    {1053, 0, "セーブの際にコメント入力画面を表示します。"},
    {-1, 0, nullptr},
};

const SettingHelpRow kInfoPageHelp[] = {
    {1174, 0, "情報"},
    {1175, 0, "ゲームをインストールしたフォルダを開きます。"},
    {1173, 0, "ゲームのセーブデータがあるフォルダを開きます。"},
    {-1, 0, nullptr},
};
