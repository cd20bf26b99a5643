/*
 * Enter builds one record per thumbnail from the picture lists and the global save, and BuildPage
 * composes the page and makes both the thumbnail rows and the viewer's own buttons. OnButton opens
 * the viewer on a thumbnail; from then on RunSubState works through m_step: start a fade, change
 * the picture, wait, then take input. The viewer's buttons hang under a separate root widget,
 * whose notifications only leave an index in m_clicked for the next RunSubState. StepTo restarts
 * the steps for another picture, and CloseViewer hands control back to the menu.
 */
#include "Game/Game/Extra/GameExtraModeCg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/Game/Extra/GameExtraAction.h"
#include "Game/ProgramStrings.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SurfaceUtility.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibDx/SoundOutput.h"
#include "LibGame/InputPlus.h"
#include "LibGame/WheelAccumulator.h"

namespace {

constexpr u32 kViewerRootId = 20000;
constexpr i32 kCategories = 3;
constexpr i32 kVariations = 8;
constexpr u32 kCloseKeys = 0x102;   // right click, cancel
constexpr u32 kNextKeys = 0x81;     // left click, decide
// Comment entries run through the categories in turn, one per thumbnail: the lists hold 18, 25 and
// 22, so the bases are 0, 18 and 18 + 25 = 43. A thumbnail added to a list shifts the bases after
// it.
constexpr i32 kCommentBase[kCategories] = {0, 18, 43};

// Record words: 0-7 the pictures, seen ones first; 8 the first; 9 seen; 10 any seen; 11 listed.
constexpr u32 kWordFirst = 8, kWordSeen = 9, kWordOpen = 10, kWordListed = 11;

using Thumbnail = std::vector<i32>;

// Both ends are included: Run(172, 176) gives the five pictures 172 to 176.
Thumbnail Run(i32 first, i32 last) {
  Thumbnail t;
  for (i32 n = first; n <= last; ++n) t.push_back(n);
  return t;
}
Thumbnail Join(Thumbnail a, const Thumbnail& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The background pictures of each thumbnail, by category, in list order.
const std::vector<Thumbnail>& CgList(i32 category) {
  // The order inside a thumbnail is the order of viewing, which is why some are not ascending.
  // None has more than kVariations (8) pictures, the number a record can hold; Enter would drop
  // the rest.
  static const std::vector<Thumbnail> lists[kCategories] = {
      {{147, 148, 149}, {137, 138, 139}, {144}, {142, 140, 141}, {143}, {145, 146}, {150, 151}, {152, 153},
       {154, 155, 156}, {157, 158, 162, 159, 160, 163, 161, 164}, {165, 168, 166, 167}, {170, 169, 171},
       Run(172, 176), Run(177, 183), {184, 185, 186}, Run(187, 191), {193, 195, 192, 196, 194, 197}, Run(198, 202)},
      {{203, 204, 205}, {243},          Run(206, 210), Run(212, 215), {220, 223, 221, 222}, {216, 218, 217, 219},
       {211},           {245, 244},     Run(224, 228), Run(229, 232), Run(233, 236),        {237, 238},
       {241, 242},      {246, 247},     Run(248, 252), Run(259, 264), {265},                Run(253, 258),
       Run(273, 276),   {239, 240},     Run(266, 272), Run(277, 280), Run(281, 287),        Run(288, 293),
       Run(294, 297)},
      {{298, 299, 300}, {350, 351},    {352, 354, 355, 353}, {356},       {306, 304, 305, 307},
       {301, 302},      {303},         {308, 309},           {358, 357},  {313},
       Run(314, 317),   {318, 319},    Run(320, 323),        {324, 325},  {327, 326, 328},
       {310, 311, 312}, Run(329, 335), Join({337, 336}, Run(338, 341)),   Run(342, 346),
       {349, 347, 348}, {359, 360},    {361, 363, 362, 364}}};
  return lists[category >= 0 && category < kCategories ? category : 0];
}

// The thumbnail sheet of a page of a category.
u32 SheetFrame(i32 category, i32 page) {
  // At twelve thumbnails a page the categories need 2, 3 and 2 sheets, so they start at frames 1,
  // 3 and 6. Page 2 of category 1 is frame 3 + 2 = 5.
  static constexpr u32 kFirstSheet[kCategories] = {1, 3, 6};
  return kFirstSheet[std::clamp(category, 0, kCategories - 1)] + static_cast<u32>(std::max(page, 0));
}

std::vector<ExtraButtonPlace> ViewerPlaces() {
  std::vector<ExtraButtonPlace> places = {{GameExtraModeCg::kComment, 14, 652, 540, 58, 26},
                                     {GameExtraModeCg::kPrevious, 15, 716, 540, 32, 26},
                                     {GameExtraModeCg::kNext, 16, 756, 540, 32, 26}};
  // The eight markers share frame 17 and take ids 2003 to 2010, just below kHidePanel, so a
  // marker's id minus kFirstMarker is the variation it stands for.
  for (i32 k = 0; k < kVariations; ++k) places.push_back({GameExtraModeCg::kFirstMarker + k, 17, 632 + 16 * k, 570, 12, 18});
  places.push_back({GameExtraModeCg::kHidePanel, 18, 780, 576, 18, 18});
  return places;
}

}  // namespace

GameExtraModeCg::GameExtraModeCg() {
  m_layoutName = "extra_cg.4ag";
  // The base then only opens the archive; ReadFrame fetches single frames as they are needed, so a
  // frame must go through it before GetFrame is used.
  m_loadLayoutOnEnter = false;
  m_columns = 3;
  m_rows = 4;
  m_hasCategories = true;
  m_categoryCount = kCategories;
}

GameExtraModeCg::~GameExtraModeCg() {
  StopComment();
  DestroyViewerRoot();
}

void GameExtraModeCg::DestroyViewerRoot() {
  // The rows point to widgets under the root, so they are dropped before it is destroyed.
  m_viewerRows.clear();
  if (!m_viewerRoot) return;
  GetUIFControl().DestroyItem(m_viewerRoot);
  m_viewerRoot = nullptr;
}

i32 GameExtraModeCg::Initialize(GameExtraAction* menu) {
  const i32 result = GameExtraModeInfo::Initialize(menu);
  m_menu = menu;
  if (!m_highlight.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) {
    TRACE_ERROR();
    return -1;
  }
  // Keeps a repeated Initialize from leaving an earlier root behind.
  DestroyViewerRoot();
  m_viewerRoot = CreateExtraRootWidget(kViewerRootId, this, &m_viewerBehaviour);
  return m_viewerRoot ? result : -1;
}

bool GameExtraModeCg::ReadFrame(u32 frame) {
  // A frame not read yet has no size.
  if (frame < m_layout.GetCount() && m_layout.GetFrame(frame)->GetWidth() > 0) return true;
  return m_loader.LoadPictureFrame(&m_layout, frame) == 0 && frame < m_layout.GetCount();
}

i32 GameExtraModeCg::Enter(GameExtraAction* menu) {
  i32 result = GameExtraModeInfo::Enter(menu);
  m_showing = false;
  // Frames used whatever the page: the category labels 19 to 21, the background 0, the covers 8
  // and 9 and the panel 13. Sheets and headings wait for BuildPage. A failed frame makes the
  // result -1, but the list is still built.
  for (u32 frame : {19u, 20u, 21u, 0u, 8u, 9u, 13u})
    if (!ReadFrame(frame)) {
      TRACE_ERROR();
      result = -1;
    }
  const std::vector<Thumbnail>& list = CgList(m_category);
  m_itemCount = static_cast<i32>(list.size());
  m_pageCount = (m_itemCount + m_itemsPerPage - 1) / m_itemsPerPage;
  for (const Thumbnail& thumbnail : list) {
    ExtraPageItem item{};
    i32 listed = 0;
    for (i32 n : thumbnail) {
      if (n == 0 || listed == kVariations) break;
      item[listed++] = n;
    }
    // The seen pictures move to the front in list order; the rest keep their places after them.
    i32 seen = 0;
    // With {142, 140, 141} and 142 unseen, the words become 140, 141, 141 and seen is 2. Words
    // from seen onward may therefore repeat a picture, and only the first seen words are meant for
    // stepping through.
    for (i32 k = 0; k < listed; ++k)
      if (GlobalSave::IsCgOpened(static_cast<u32>(thumbnail[k]))) item[seen++] = thumbnail[k];
    item[kWordFirst] = item[0];
    item[kWordSeen] = seen;
    item[kWordOpen] = seen > 0 ? 1 : 0;
    item[kWordListed] = listed;
    m_items.push_back(item);
  }
  return result;
}

i32 GameExtraModeCg::BuildPage(GameExtraAction* menu) {
  GameExtraModeInfo::BuildPage(menu);
  m_showing = false;
  const u32 sheet = SheetFrame(m_category, m_itemPage);
  const u32 heading = 10 + static_cast<u32>(m_category);
  if (!ReadFrame(sheet) || !ReadFrame(heading)) {
    TRACE_ERROR();
    return -1;
  }
  // The highlight keeps the bare sheet, while the page surface gets the covers drawn on top below.
  // Showing a row's rectangle of the highlight thus uncovers that thumbnail.
  CopySurface(&m_highlight, m_layout.GetFrame(sheet));
  CopySurface(&m_pageSurface, m_layout.GetFrame(0));
  DrawLayoutFrame(heading, 0, 0);
  DrawLayoutFrame(sheet, 0, 0);
  for (i32 i = 0; i < m_itemsOnPage; ++i) {
    const size_t index = static_cast<size_t>(m_firstItem + i);
    const bool open = index < m_items.size() && m_items[index][kWordOpen] != 0;
    ExtraButtonRow row;
    // The id is the place on the page, not in the list; OnButton adds m_firstItem. Place 4 stands
    // at x = 72 + 136 = 208, y = 80 + 108 = 188. The row has no frameSurface, as its picture is
    // already part of the page surface.
    row.id = i;
    row.x = 72 + 136 * (i % 3);
    row.y = 80 + 108 * (i / 3);
    row.width = 120;
    row.height = 90;
    row.pictureState = open ? 0 : 3;
    DrawLayoutFrame(open ? 9 : 8, row.x, row.y);
    if (menu->AddButton(row) < 0) return -1;
  }
  // The viewer's buttons, made anew with the page.
  ClearViewerRows();
  for (const ExtraButtonPlace& place : ViewerPlaces()) {
    if (!ReadFrame(place.frame)) {
      TRACE_ERROR();
      return -1;
    }
    if (AppendButtonRow(m_viewerRoot, &m_viewerRows, MakeButtonRow(place, m_layout.GetFrame(place.frame))) < 0)
      return -1;
  }
  return 0;
}

void GameExtraModeCg::ClearViewerRows() {
  for (ExtraButtonRow& row : m_viewerRows)
    if (row.widget) GetUIFControl().DestroyItem(row.widget);
  m_viewerRows.clear();
}

// The viewer's root stays for the next BuildPage; only its buttons go.
i32 GameExtraModeCg::Leave(GameExtraAction*) {
  ClearViewerRows();
  StopComment();
  return 0;
}

i32 GameExtraModeCg::Release(GameExtraAction*) {
  StopComment();
  // The viewer's root goes with the page, not with the program.
  DestroyViewerRoot();
  return 0;
}

void GameExtraModeCg::StopComment() {
  if (!m_comment) return;
  // Waits for the stream to end after stopping the buffer, so the player is idle before it is
  // opened again or destroyed. The player itself is kept for reuse.
  if (m_comment->IsStreamRunning()) {
    m_comment->Buffer().Stop();
    m_comment->WaitStreamEnd();
  }
}

void GameExtraModeCg::PlayComment(i32 thumbnail) {
  if (!IsSoundAvailable()) {
    SrcPos pos = SRCPOS;
    ShowMessageBox(&pos, MainWindow(), plat::MB_ICONERROR, ProgramStrings[PS_GameTitle], "%s",
                   "サウンドカードが使用できないため再生できません。");
    return;
  }
  // One comment serves a whole thumbnail, whichever variation is on view: thumbnail 3 of category
  // 2 is entry 3 + 43 = 46.
  const u32 entry = static_cast<u32>(thumbnail + kCommentBase[std::clamp(m_category, 0, kCategories - 1)]);
  StopComment();
  if (!m_comment)
    if (SoundContext* context = GetSoundContext()) m_comment = context->CreatePlayer();
  if (!m_comment) return;
  char path[kFolderBufferSize + 32];
  std::snprintf(path, sizeof path, "%sextra_comment.bin", DataFolder());
  const i32 opened = m_comment->Open(path, entry);
  // Play is tried only after a successful Open, and the error number tells the two apart: 1 for
  // opening, 2 for playing.
  if (opened != 0 || m_comment->Play() != 0)
    ShowSoundError(opened != 0 ? 1 : 2, path, static_cast<i32>(entry), "音声", false);
}

i32 GameExtraModeCg::OnButton(GameExtraAction* menu, i32 id) {
  // On the second page m_firstItem is 12, so place 3 is item 15. A place beyond the page or an
  // item with nothing seen is ignored.
  const i32 index = m_firstItem + id;
  if (id < 0 || id >= m_itemsOnPage || static_cast<size_t>(index) >= m_items.size() ||
      m_items[static_cast<size_t>(index)][kWordOpen] == 0)
    return 0;
  RequestSystemSe(1);
  m_selected = index;
  m_variation = 0;
  if (m_viewerRoot) m_viewerRoot->Enable(true);
  m_commentPending = true;
  const ExtraPageItem& item = m_items[static_cast<size_t>(index)];
  for (ExtraButtonRow& row : m_viewerRows) {
    if (row.id < kFirstMarker || row.id >= kFirstMarker + kVariations) continue;
    const i32 k = row.id - kFirstMarker;
    // With three pictures listed and two seen, markers 0 and 1 are normal, 2 is disabled and 3 to
    // 7 are hidden. Hidden ones are disabled as well, which matters because TakeButtonNotify
    // refuses state 3 or shown == -1, while hiding here sets only the low bit that Draw tests.
    row.pictureState = k < item[kWordSeen] ? 0 : 3;
    if (k >= item[kWordListed])
      row.shown |= 1;
    else
      row.shown &= ~1;
  }
  m_step = 0;
  menu->SetState(9);
  return 0;
}

void GameExtraModeCg::CloseViewer() {
  StopComment();
  m_selected = -1;
  if (m_viewerRoot) m_viewerRoot->Enable(false);
  if (m_menu) m_menu->SetState(3);
}

// Does not check the range. The callers do, or rely on the markers of unseen pictures being
// disabled. Step 0 makes RunSubState fade to the new picture.
void GameExtraModeCg::StepTo(i32 variation) {
  RequestSystemSe(1);
  m_variation = variation;
  m_step = 0;
}

i32 GameExtraModeCg::RunSubState(GameExtraAction* menu) {
  // Taken and cleared at once, so a click counts for one call only.
  const i32 clicked = m_clicked;
  m_clicked = -1;
  // Read before step 1 resets the pictures. A left click on a button is also a next key, so
  // further down a hot button keeps that click from turning the picture.
  const bool hot = std::any_of(m_viewerRows.begin(), m_viewerRows.end(),
                               [](const ExtraButtonRow& r) { return r.pictureState == 1 || r.pictureState == 2; });
  if (m_selected < 0 || static_cast<size_t>(m_selected) >= m_items.size()) {
    CloseViewer();
    return 0;
  }
  const ExtraPageItem& item = m_items[static_cast<size_t>(m_selected)];
  const i32 seen = item[kWordSeen];
  const i32 clickedId =
      clicked >= 0 && static_cast<size_t>(clicked) < m_viewerRows.size() ? m_viewerRows[static_cast<size_t>(clicked)].id : -1;
  switch (clickedId) {
    case kComment:
      PlayComment(m_selected);
      return 0;
    case kPrevious:
      if (m_variation >= 1) StepTo(m_variation - 1);
      return 0;
    case kNext:
      // The next button stops at the last seen picture, whereas the next keys and the wheel close
      // the viewer there.
      if (m_variation + 1 < seen) StepTo(m_variation + 1);
      return 0;
    case kHidePanel:
      RequestSystemSe(4);
      m_panelVisible = false;
      if (m_viewerRoot) m_viewerRoot->Enable(false);
      menu->InvalidateView();
      return 0;
    default:
      if (clickedId >= kFirstMarker && clickedId < kFirstMarker + kVariations) {
        StepTo(clickedId - kFirstMarker);
        return 0;
      }
      break;
  }
  switch (m_step) {
    case 0:
      // The fade is started one call before the picture changes in step 1.
      CrossFade(500, 0xFFFFFFFFu);
      m_step = 1;
      return 0;
    case 1: {
      // True only for the first picture after OnButton, so stepping on does not start the spoken
      // comment again.
      if (m_commentPending) {
        m_commentPending = false;
        m_showing = true;
        menu->ShowMenuButtons(false);
        if (GetSystemInf().IsCgVoiceAuto()) PlayComment(m_selected);
      }
      // A clicked button would otherwise stay pressed and keep the viewer hot. Disabled markers
      // (3) are left alone.
      for (ExtraButtonRow& row : m_viewerRows)
        if (row.pictureState == 1 || row.pictureState == 2) row.pictureState = 0;
      const i32 picture = seen > 0 ? item[static_cast<size_t>(std::clamp(m_variation, 0, kVariations - 1))] : item[kWordFirst];
      SrcPos pos = SRCPOS;
      Trace(&pos, 1, "extra : gallery picture %d", picture);
      BgSetPicture(static_cast<u32>(picture));
      m_step = 2;
      return 0;
    }
    case 2:
      // Input during the fade only cuts it short; the step advances on a later call, so the same
      // press does not also turn the picture.
      if (!IsTransitionRunning())
        m_step = 3;
      else if (IsAnyCommandInput())
        StopTransition();
      return 0;
    default:
      break;
  }
  const u32 pressed = g_dwButtonPressed();
  const i32 notches = g_WheelAccumulator().GetWheelNotches();
  // The close keys first bring back a hidden panel and close the viewer only when the panel is
  // already visible.
  if (pressed & kCloseKeys) {
    if (m_panelVisible) {
      RequestSystemSe(2);
      CloseViewer();
    } else {
      RequestSystemSe(3);
      if (m_viewerRoot) m_viewerRoot->Enable(true);
      m_panelVisible = true;
      menu->InvalidateView();
    }
  } else if (!hot && ((pressed & kNextKeys) || notches < 0)) {
    // With three seen pictures, variation 2 is the last: 3 <= 2 + 1, so going on closes the
    // viewer.
    if (seen <= m_variation + 1) {
      RequestSystemSe(2);
      CloseViewer();
    } else {
      StepTo(m_variation + 1);
    }
  } else if (notches >= 1 && m_variation >= 1) {
    StepTo(m_variation - 1);
  }
  return 0;
}

i32 GameExtraModeCg::AdjustButton(GameExtraAction*, ExtraButtonRow* row) {
  DrawItemHighlight(&m_highlight, *row);
  return 0;
}

i32 GameExtraModeCg::Draw(GameExtraAction*) {
  if (!m_showing || !m_panelVisible) return 0;
  // The panel fills the bottom right corner of the 800x600 screen: 480 + 320 = 800 and 530 + 70 =
  // 600.
  BlitArt(m_layout.GetFrame(13), Rect{0, 0, 320, 70}, 480, 530, 256);
  const u32 label = m_category >= 0 && m_category < kCategories ? 19 + static_cast<u32>(m_category) : 22;
  BlitArt(m_layout.GetFrame(label), Rect{0, 0, 128, 36}, 504, 536, 256);
  if (!m_viewerRoot || m_viewerRoot->IsDisabled() || (m_viewerRoot->GetFlags() & kUIFHidden)) return 0;
  for (const ExtraButtonRow& row : m_viewerRows) {
    if (!row.frameSurface || row.shown == -1 || (row.shown & 1)) continue;
    const bool current = row.id == kFirstMarker + m_variation;
    // The current marker borrows the pressed piece, 2 * 18 = 36 pixels down its strip, without
    // changing its pictureState, which would make it count as hot.
    const i32 top = static_cast<i32>(current ? 2 : row.pictureState) * row.height;
    BlitArt(row.frameSurface, Rect{0, top, row.width, top + row.height}, row.x, row.y, 256);
  }
  return 0;
}

bool GameExtraModeCg::OnButtonNotify(UIFItem* button, u32 code) {
  if (m_menu) m_menu->InvalidateView();
  if (!button) return true;
  const u32 index = button->GetId();
  // The widget id doubles as the row index; comparing the pointer rejects a button that is not the
  // viewer's, and its message goes on as usual.
  if (index >= m_viewerRows.size() || m_viewerRows[index].widget != button) return true;
  bool clicked = false;
  if (!TakeButtonNotify(&m_viewerRows[index], code, &clicked)) return false;
  if (clicked) m_clicked = static_cast<i32>(index);
  return true;
}
