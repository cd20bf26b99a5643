/*
 * Builds the character page and edits each speaker category's text colour and voice in the
 * dialog's working values. CharaPageProc receives the page's messages: Init creates the controls
 * and fills the list, OnEvent turns control events into changes of SettingWork, and Destroy drops
 * the page state. A list row carries its category number as row data; Select keeps the row and the
 * category in CharaPageState, and later edits go to that category. An edit writes the working
 * value first, and the row's cells and the colour button are then drawn again from it.
 */
#include "Game/SystemOption/SettingCharaPage.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "Game/SaveControl/GlobalSave.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SpeakerCategory.h"
#include "Game/SystemOption/SettingDialogColours.h"
#include "Game/SystemOption/SettingDialogState.h"
#include "LibApp/Trace.h"
#include "Platform/DialogWindow.h"
#include "Platform/SurfaceDraw.h"

namespace {
using plat::DialogKind;
using plat::PixelRect;

// The one category without voices; the numbers below it, 0 to 5, can have them.
constexpr u32 kProtagonist = 6;
constexpr u32 kButtonFace = kDialogButtonFace;
constexpr u32 kEdgeLight = kDialogButtonLight, kEdgeShadow = kDialogButtonShadow, kEdgeDark = kDialogButtonDark,
              kFocusColour = 0x00000000;
constexpr i32 kFocusInset = 3;
const char* const kOff = "×";

// Controls that are usable only while the category's own colour is switched on.
const i32 kColourGroup[] = {kCharaColourLabel, kCharaColourButton};
// Controls that are usable only while the category's voice plays.
const i32 kVoiceGroup[] = {kCharaVolumeLabel, kCharaVolumeLow, kCharaVolumeHigh, kCharaVolumeSlider};

struct PageItem {
  DialogKind kind;
  i32 id;
  const char* caption;
  PixelRect rect;
};

// The colour button is not in this table because it also needs the owner-drawn flag and a painter;
// Init creates it separately.
const PageItem kItems[] = {
    {DialogKind::Static, 0, "キャラクター(&C)", {8, 4, 440, 22}},
    {DialogKind::ListView, kCharaList, "", {8, 24, 444, 184}},
    {DialogKind::CheckButton, kCharaColourUsed, "キャラクター別の文字色を使用(&B)", {8, 194, 444, 216}},
    {DialogKind::Static, kCharaColourLabel, "文字色(&F)", {28, 224, 120, 244}},
    {DialogKind::CheckButton, kCharaVoiceOn, "音声を再生する(&P)", {8, 256, 444, 278}},
    {DialogKind::Static, kCharaVolumeLabel, "ボリューム(&V)", {28, 290, 130, 310}},
    {DialogKind::Static, kCharaVolumeLow, "最小", {132, 290, 170, 310}},
    {DialogKind::Trackbar, kCharaVolumeSlider, "", {172, 284, 392, 314}},
    {DialogKind::Static, kCharaVolumeHigh, "最大", {396, 290, 444, 310}},
};
constexpr PixelRect kColourButtonRect{124, 220, 204, 248};

const plat::ListColumn kColumns[] = {
    {"名前", 140, plat::ListAlign::Left},
    {"色", 60, plat::ListAlign::Centre},
    {"声", 60, plat::ListAlign::Right},
};

SettingDialogState* StateOf(void* user) { return static_cast<SettingDialogState*>(user); }
plat::WindowHandle Item(plat::WindowHandle page, i32 id) { return plat::GetDialogItem(page, id); }
void Enable(plat::WindowHandle page, i32 id, bool on) { plat::EnableDialogWindow(Item(page, id), on); }
void Tick(plat::WindowHandle page, i32 id, bool on) { plat::SetButtonCheck(Item(page, id), on); }

template <size_t N>
void EnableGroup(plat::WindowHandle page, const i32 (&group)[N], bool on) {
  for (i32 id : group) Enable(page, id, on);
}

// The row's colour and voice cells from the working values.
void RefreshRow(const CharaPageState& s, const SettingWork& w, i32 row) {
  // The category comes from the row data, not from the row number: row 0 holds category 3. A
  // category outside the range would index past the working arrays, so such a row is left as it
  // is.
  int64_t data = 0;
  if (!plat::GetListRowData(s.list, row, &data) || data < 0 || data >= kCharaCategoryCount) return;
  const u32 c = static_cast<u32>(data);
  // Switching the colour off only changes the cell. The colour value stays in the working values,
  // so ticking the box again brings the same colour back.
  if (w.charaColorUsed[c]) {
    plat::SetListCellText(s.list, row, kCharaColourColumn, "");
    plat::SetListCellColour(s.list, row, kCharaColourColumn, w.charaColor[c]);
  } else {
    plat::SetListCellText(s.list, row, kCharaColourColumn, kOff);
    plat::ClearListCellColour(s.list, row, kCharaColourColumn);
  }
  char volume[16];
  std::snprintf(volume, sizeof volume, "%u", static_cast<unsigned>(w.charaVoiceVolume[c]));
  plat::SetListCellText(s.list, row, kCharaVoiceColumn, CharaCanHaveVoice(c) && w.charaVoice[c] ? volume : kOff);
}

// The controls for the selected category (none: all of them off).
void ShowCategory(plat::WindowHandle page, const CharaPageState& s, const SettingWork& w) {
  if (s.category < 0) {
    for (i32 id : {kCharaColourUsed, kCharaVoiceOn}) {
      Enable(page, id, false);
      Tick(page, id, false);
    }
    EnableGroup(page, kColourGroup, false);
    EnableGroup(page, kVoiceGroup, false);
    // The button paints itself, so it has to be redrawn to show the plain face colour instead of
    // the last category's.
    plat::RedrawDialogControl(Item(page, kCharaColourButton));
    return;
  }
  const u32 c = static_cast<u32>(s.category);
  const bool voiced = CharaCanHaveVoice(c);
  Enable(page, kCharaColourUsed, true);
  Enable(page, kCharaVoiceOn, voiced);
  Tick(page, kCharaColourUsed, w.charaColorUsed[c]);
  EnableGroup(page, kColourGroup, w.charaColorUsed[c]);
  plat::RedrawDialogControl(Item(page, kCharaColourButton));
  // A category without voices keeps its box unticked whatever its stored switch.
  Tick(page, kCharaVoiceOn, voiced && w.charaVoice[c]);
  EnableGroup(page, kVoiceGroup, voiced && w.charaVoice[c]);
  // The position is set even while the slider is disabled, so it is already right when the voice
  // is ticked on.
  plat::SetTrackbarPosition(Item(page, kCharaVolumeSlider), w.charaVoiceVolume[c]);
}

// A negative row, a failed lookup and a category out of range all count as no selection. Row and
// category are set or cleared together, so checking the category alone is enough in OnEvent.
void Select(plat::WindowHandle page, CharaPageState& s, const SettingWork& w, i32 row) {
  int64_t data = -1;
  if (row < 0 || !plat::GetListRowData(s.list, row, &data) || data < 0 || data >= kCharaCategoryCount) {
    s.row = -1;
    s.category = -1;
  } else {
    s.row = row;
    s.category = static_cast<i32>(data);
  }
  ShowCategory(page, s, w);
}

// The second pen goes on from the top right corner where the first one stopped, so the order of
// the calls matters. For the 80 x 28 button the light side runs (0,27), (0,0), (79,0) and the
// other side (79,27), (-1,27).
void DrawEdge(plat::SurfaceDC* dc, const PixelRect& r, u32 topLeft, u32 bottomRight) {
  plat::SelectSurfacePen(dc, topLeft, plat::kPenSolid);
  plat::SurfaceMoveTo(dc, r.left, r.bottom - 1);
  plat::SurfaceLineTo(dc, r.left, r.top);
  plat::SurfaceLineTo(dc, r.right - 1, r.top);
  plat::SelectSurfacePen(dc, bottomRight, plat::kPenSolid);
  plat::SurfaceLineTo(dc, r.right - 1, r.bottom - 1);
  plat::SurfaceLineTo(dc, r.left - 1, r.bottom - 1);
}

// The colour button: the category's colour inside a raised (pushed: sunken)
// edge, with a dotted focus rectangle inside while it has the focus.
void PaintColourButton(plat::SurfaceDC* dc, const plat::OwnerDrawState& state, const CharaPageState& s,
                       const SettingWork& w) {
  const PixelRect all{0, 0, dc->width, dc->height};
  plat::SurfaceFillRect(dc, all, s.category >= 0 ? w.charaColor[s.category] : kButtonFace);
  // The edge is two nested one-pixel lines; pushing swaps the lit and the shaded sides of both.
  const PixelRect inner{1, 1, dc->width - 1, dc->height - 1};
  if (state.pushed) {
    DrawEdge(dc, all, kEdgeDark, kEdgeLight);
    DrawEdge(dc, inner, kEdgeShadow, kButtonFace);
  } else {
    DrawEdge(dc, all, kEdgeLight, kEdgeDark);
    DrawEdge(dc, inner, kButtonFace, kEdgeShadow);
  }
  if (!state.focused) return;
  plat::SelectSurfacePen(dc, kFocusColour, plat::kPenDotted);
  // The edges take up pixels 0 and 1, so an inset of 3 leaves one pixel of colour between them and
  // the dotted line. On the 80 pixel wide button the line runs from x = 3 to x = 76.
  const PixelRect f{kFocusInset, kFocusInset, dc->width - kFocusInset, dc->height - kFocusInset};
  plat::SurfaceMoveTo(dc, f.left, f.top);
  plat::SurfaceLineTo(dc, f.right - 1, f.top);
  plat::SurfaceLineTo(dc, f.right - 1, f.bottom - 1);
  plat::SurfaceLineTo(dc, f.left, f.bottom - 1);
  plat::SurfaceLineTo(dc, f.left, f.top);
}

void Init(plat::WindowHandle page, SettingDialogState& state) {
  CharaPageState& s = state.chara;
  s = CharaPageState{};
  for (const PageItem& item : kItems)
    if (!plat::CreateDialogWindow({item.kind, page, item.id, item.caption, item.rect})) TRACE_ERROR();
  plat::DialogWindowDesc button{DialogKind::Button, page, kCharaColourButton, "color(&F)", kColourButtonRect};
  button.ownerDrawn = true;
  plat::WindowHandle colourButton = plat::CreateDialogWindow(button);
  if (!colourButton) TRACE_ERROR();
  // The painter holds a reference to the dialog state and reads it at each paint. A new colour or
  // selection therefore needs only a redraw, but the state must outlive the button.
  plat::SetOwnerDrawPainter(colourButton, [&state](plat::SurfaceDC* dc, const plat::OwnerDrawState& draw) {
    PaintColourButton(dc, draw, state.chara, state.work);
  });
  s.list = Item(page, kCharaList);
  for (size_t i = 0; i < std::size(kColumns); ++i)
    if (!plat::InsertListColumn(s.list, static_cast<i32>(i), kColumns[i])) TRACE_ERROR();
  // The category is stored as the row's data, so a row that can't be inserted is skipped without
  // shifting the categories of the rows after it.
  for (u32 c : kCharaRowCategories) {
    const i32 row = plat::InsertListRow(s.list, plat::GetListRowCount(s.list), c);
    if (row < 0) {
      TRACE_ERROR();
      continue;
    }
    plat::SetListCellText(s.list, row, kCharaNameColumn, CharaRowName(c));
    RefreshRow(s, state.work, row);
  }
  InitVolumeTrackbar(Item(page, kCharaVolumeSlider));
  plat::SelectListRow(s.list, 0);
  // Called directly, so the controls show the first row whether or not selecting it above sends an
  // event.
  Select(page, s, state.work, 0);
}

void OnEvent(plat::WindowHandle page, SettingDialogState& state, const plat::DialogEvent& e) {
  CharaPageState& s = state.chara;
  SettingWork& w = state.work;
  if (e.kind == plat::DialogEventKind::ListSelect && e.id == kCharaList) {
    Select(page, s, w, e.value);
    return;
  }
  // Every other control edits the selected category.
  if (s.category < 0) return;
  const u32 c = static_cast<u32>(s.category);
  if (e.kind == plat::DialogEventKind::Check && e.id == kCharaColourUsed) {
    // The value has to be stored before the two calls below, because both read it to decide what
    // they show.
    w.charaColorUsed[c] = e.value != 0;
    EnableGroup(page, kColourGroup, w.charaColorUsed[c]);
    RefreshRow(s, w, s.row);
  } else if (e.kind == plat::DialogEventKind::Check && e.id == kCharaVoiceOn && CharaCanHaveVoice(c)) {
    w.charaVoice[c] = e.value != 0;
    EnableGroup(page, kVoiceGroup, w.charaVoice[c]);
    RefreshRow(s, w, s.row);
  } else if (e.kind == plat::DialogEventKind::Press && e.id == kCharaColourButton) {
    u32 chosen = 0;
    // When the chooser returns false, nothing has been written and the old colour stays.
    if (!plat::ChooseColour(page, w.charaColor[c], CharaCustomColours(), &chosen)) return;
    // Keeps the 24 colour bits (0x00BBGGRR) and clears the top byte.
    w.charaColor[c] = chosen & 0xFFFFFF;
    RefreshRow(s, w, s.row);
    plat::RedrawDialogControl(Item(page, kCharaColourButton));
  } else if (e.kind == plat::DialogEventKind::Scroll && e.id == kCharaVolumeSlider) {
    // Keeps the volume in 0 to 255 whatever position is reported: 300 would be stored as 255.
    w.charaVoiceVolume[c] = std::clamp(e.value, 0, 255);
    RefreshRow(s, w, s.row);
  }
}
}  // namespace

// Rows 0 to 2 are categories 3 to 5, row 3 is the protagonist, and rows 4 to 6 are categories 0 to
// 2.
const u32 kCharaRowCategories[7] = {3, 4, 5, 6, 0, 1, 2};

bool CharaCanHaveVoice(u32 category) { return category < kProtagonist; }

// Categories 3 to 5 show question marks until the global save flag with the same number is set:
// flag 4 reveals category 4. Init asks for the names once while it fills the list, so a flag set
// later shows when the page is next built.
const char* CharaRowName(u32 category) {
  if (category == kProtagonist) return "主人公";
  if (category >= 3 && category < kProtagonist && !GlobalSave::TestFlag(category)) return "？？？";
  return GetSpeakerCategoryName(category);
}

// The colours start out white. The array itself is handed out, so whatever the chooser stores in
// it is there again at the next call.
uint32_t (&CharaCustomColours())[plat::kCustomColourCount] {
  static uint32_t colours[plat::kCustomColourCount] = {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF,
                                                       0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF,
                                                       0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF,
                                                       0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
  return colours;
}

// A row may give two controls the same text, as for the volume label and its slider; 0 means there
// is no second control.
const SettingHelpRow kCharaPageHelp[] = {
    {kCharaList, 0, "設定の一覧です。\n設定を変更するキャラクターをこの一覧から選んでください。"},
    {kCharaColourUsed, 0,
     "キャラクターの文字色で表示するようにします。\n※「テキスト」ページの「キャラクター文字色」が OFF "
     "になっている場合、\n　この設定は無視されます。"},
    {kCharaColourButton, kCharaColourLabel, "キャラクターの文字色を設定します。"},
    {kCharaVoiceOn, 0,
     "キャラクターの音声を再生するようにします。\n※「サウンド」ページの音声設定で音声を再生しない設定になっている場"
     "合、\n　この設定は無視されます。"},
    {kCharaVolumeLabel, kCharaVolumeSlider,
     "キャラクターの音声のボリュームを設定します。\n※「サウンド」ページの音声設定からの相対的なボリュームです。"},
    {-1, 0, nullptr},
};

bool CharaPageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user) {
  SettingDialogState* state = StateOf(user);
  if (!state) {
    TRACE_ERROR();
    return false;
  }
  switch (message) {
    case ListPropPageMessage::Init:
      Init(page, *state);
      return true;
    case ListPropPageMessage::Event:
      if (event) OnEvent(page, *state, *event);
      // An event message that brings no event is reported as not handled.
      return event != nullptr;
    case ListPropPageMessage::Destroy:
      // Drops the list handle and the selection, so neither is kept beyond the page's windows.
      state->chara = CharaPageState{};
      return true;
    default: return false;
  }
}
