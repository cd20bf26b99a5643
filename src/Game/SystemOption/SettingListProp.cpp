/*
 * Builds a modal window from fixed controls and a page sheet, and turns its events into calls of
 * the description's callbacks. Create stores the description and has to succeed before Run, which
 * makes the window, sets up the sheet through Initialise and stays in the modal loop until the ok
 * or cancel callback returns true. Events are offered to the sheet first; it reports page changes
 * back through OnSheetNotify, and the rest go to the frame's buttons. The callbacks and the
 * sheet's items share one state pointer, m_desc.state.
 */
#include "Game/SystemOption/SettingListProp.h"

#include <string>

#include "LibApp/DialogUtil.h"
#include "LibApp/Trace.h"
#include "Platform/DialogWindow.h"
#include "Platform/MessageBox.h"

namespace {
constexpr u32 kBlankPageTemplate = 171;
// The page path's bold font.
constexpr const char* kPathFace = "ＭＳ ゴシック";
constexpr i32 kPathFontHeight = 16, kPathFontWeight = 700;

using plat::DialogKind;
using plat::PixelRect;

// The frame's layout in pixels.
constexpr PixelRect kFrameRect{0, 0, 660, 454};
constexpr PixelRect kTreeRect{14, 14, 180, 390};
constexpr PixelRect kPathRect{194, 14, 646, 38};
constexpr PixelRect kPageRect{194, 44, 646, 390};

struct FrameControl {
  DialogKind kind;
  i32 id;
  const char* text;
  PixelRect rect;
};

const FrameControl kFrameControls[] = {
    {DialogKind::Static, kSettingTreeId, "", kTreeRect},
    {DialogKind::Static, kSettingPathId, "見出し > 見出し > 見出し", kPathRect},
    {DialogKind::Static, kSettingPageId, "", kPageRect},
    {DialogKind::Button, kSettingResetAllId, "全て初期化(&X)", {14, 410, 164, 440}},
    {DialogKind::Button, kSettingResetPageId, "現在のページを初期化(&U)", {172, 410, 362, 440}},
    {DialogKind::Button, kSettingOkId, "OK", {446, 410, 540, 440}},
    {DialogKind::Button, kSettingCancelId, "キャンセル", {552, 410, 646, 440}},
};

// Stands in for a callback left null. Its true lets OK and cancel end the dialog, and lets a reset
// go on to refresh the page.
bool DoNothing(plat::WindowHandle, i32, void*) { return true; }
}  // namespace

SettingListProp::~SettingListProp() { Destroy(); }

bool SettingListProp::Create(const SettingListPropDesc* desc) {
  // rowSize is the stride for walking the table, so a smaller value would make rows overlap and
  // the closing -1 be missed.
  if (!desc || desc->rowSize < kSettingBasePageRowSize || !desc->pages) {
    TRACE_ERROR();
    return false;
  }
  // Only the description itself is copied; the page table and the state behind its pointers must
  // outlive every run.
  m_desc = *desc;
  for (SettingCallback* c : {&m_desc.init, &m_desc.destroy, &m_desc.ok, &m_desc.cancel, &m_desc.reset,
                             &m_desc.pageShown, &m_desc.pageLeaving})
    if (!*c) *c = DoNothing;
  m_created = true;
  return true;
}

// Steps by rowSize bytes instead of by array index, because a table may use rows of another size.
// The closing row is never compared, so asking for -1 gives null.
const SettingPageRow* SettingListProp::FindRow(i32 id) const {
  if (!m_desc.pages) return nullptr;
  for (const SettingPageRow* row = m_desc.pages; row->id != -1;
       row = reinterpret_cast<const SettingPageRow*>(reinterpret_cast<const char*>(row) + m_desc.rowSize))
    if (row->id == id) return row;
  return nullptr;
}

bool SettingListProp::Call(SettingCallback callback, i32 argument) {
  return callback(m_window, argument, m_desc.state);
}

// The order matters: the sheet has to exist before its items, and the init callback runs with all
// pages added but none selected by this method yet. A failed step is traced and ends the setup,
// while Run still goes on to the modal loop.
void SettingListProp::Initialise() {
  if (!CenterWindowOnParent(m_window)) CenterWindowOnScreen(m_window, false);
  if (!plat::SetDialogItemFont(plat::GetDialogItem(m_window, kSettingPathId), kPathFace, kPathFontHeight,
                               kPathFontWeight))
    TRACE_ERROR();
  if (!m_sheet.Create(m_window, kSettingTreeId, kSettingPageId, kBlankPageTemplate,
                      [this](const ListPropNotify& n) { return OnSheetNotify(n); })) {
    TRACE_ERROR();
    return;
  }
  for (const SettingPageRow* row = m_desc.pages; row->id != -1;
       row = reinterpret_cast<const SettingPageRow*>(reinterpret_cast<const char*>(row) + m_desc.rowSize)) {
    const ListPropItem item{static_cast<u32>(row->id), row->parent, row->caption,
                            static_cast<u32>(std::char_traits<char>::length(row->caption)), row->templateId, row->proc,
                            m_desc.state, 0};
    if (!m_sheet.AddItem(&item)) {
      TRACE_ERROR();
      return;
    }
  }
  if (!Call(m_desc.init, 0)) {
    TRACE_ERROR();
    return;
  }
  // A first page that is not in the tree falls back to the first row.
  const i32 first = FindRow(m_desc.firstPage) ? m_desc.firstPage : m_desc.pages[0].id;
  // The id is -1 here only when the table has no rows and pages[0] is already its closing row.
  if (first == -1 || !m_sheet.SelectItem(static_cast<u32>(first))) TRACE_ERROR();
}

void SettingListProp::ShowPath(i32 id) {
  // The captions from the root down to the page.
  std::string path;
  // Climbs by parent id and puts each caption in front, so a child "B" of "A" gives "A > B". A
  // top-level parent of -1 finds no row and ends the climb; a circle of parents would never end
  // it.
  for (const SettingPageRow* row = FindRow(id); row; row = FindRow(row->parent))
    path = path.empty() ? std::string(row->caption) : std::string(row->caption) + " > " + path;
  plat::SetDialogItemText(plat::GetDialogItem(m_window, kSettingPathId), path.c_str());
  const SettingPageRow* row = FindRow(id);
  plat::EnableDialogWindow(plat::GetDialogItem(m_window, kSettingResetPageId),
                           row && (row->flags & kSettingPageHasDefaults));
}

// Leaving is reported with the old id and showing with the new one. The callbacks' results are
// dropped, so neither can affect the value returned to the sheet.
bool SettingListProp::OnSheetNotify(const ListPropNotify& notify) {
  if (notify.code == kListPropNotifyChanging) {
    Call(m_desc.pageLeaving, notify.oldId);
    return false;
  }
  ShowPath(notify.newId);
  Call(m_desc.pageShown, notify.newId);
  return false;
}

void SettingListProp::End(bool ok) { plat::EndModalDialog(m_window, ok ? plat::IDOK : plat::IDCANCEL); }

void SettingListProp::OnEvent(const plat::DialogEvent& event) {
  if (event.kind == plat::DialogEventKind::Activate && event.control == m_window) {
    m_active = event.value != 0;
    return;
  }
  if (m_sheet.HandleEvent(event)) return;
  if (event.kind == plat::DialogEventKind::Close) {
    // Closing the window counts as cancel, and a cancel callback returning false keeps the dialog
    // open.
    if (Call(m_desc.cancel, 0)) End(false);
    return;
  }
  if (event.kind != plat::DialogEventKind::Press) return;
  switch (event.id) {
    case kSettingOkId:
      if (Call(m_desc.ok, 0)) End(true);
      break;
    case kSettingCancelId:
      if (Call(m_desc.cancel, 0)) End(false);
      break;
    case kSettingResetAllId:
    case kSettingResetPageId: {
      // The reset callback gets -1 for all pages or the id of the current one. The page is
      // refreshed only after it returns true, so that the controls show the reset values.
      const i32 page = event.id == kSettingResetAllId ? -1 : m_sheet.GetCurrentId();
      if (Call(m_desc.reset, page) && !m_sheet.RefreshPage()) TRACE_ERROR();
      break;
    }
    default: break;
  }
}

bool SettingListProp::Run(plat::WindowHandle owner) {
  if (!m_created) {
    TRACE_ERROR();
    return false;
  }
  m_window = plat::CreateDialogWindow({DialogKind::TopLevel, owner, 170, "環境設定", kFrameRect});
  if (!m_window) {
    TRACE_ERROR();
    return false;
  }
  for (const FrameControl& c : kFrameControls)
    if (!plat::CreateDialogWindow({c.kind, m_window, c.id, c.text, c.rect})) TRACE_ERROR();
  Initialise();
  const int result = plat::RunModalDialog(m_window, [this](const plat::DialogEvent& e) { OnEvent(e); });
  // The window goes: the page is left, then the state is released.
  m_lastPage = m_sheet.GetCurrentId();
  m_active = false;
  // Both callbacks run while the window and the sheet still exist. The last page has been read
  // beforehand, since the sheet is destroyed next.
  Call(m_desc.pageLeaving, m_lastPage);
  Call(m_desc.destroy, 0);
  m_sheet.Destroy();
  plat::DestroyDialogWindow(m_window);
  m_window = nullptr;
  return result == plat::IDOK;
}

// Can be called repeatedly, and the destructor does so too: the window handle is nulled after use.
// Clearing m_created makes Run refuse until the next Create.
void SettingListProp::Destroy() {
  m_sheet.Destroy();
  if (m_window) plat::DestroyDialogWindow(m_window);
  m_window = nullptr;
  m_created = false;
}
