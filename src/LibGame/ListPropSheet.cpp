/*
 * Replaces two placeholder controls with a tree and a page window, and rebuilds the page whenever
 * another item is shown. Create must come before AddItem, which needs the tree. HandleEvent sends
 * tree selections to ShowPage and the page's own events to the current item's procedure. m_current
 * points into m_items, whose map nodes do not move as items are added, so it stays valid until
 * Destroy clears the map.
 */
#include "LibGame/ListPropSheet.h"

#include <algorithm>
#include <cstdio>

#include "LibApp/Trace.h"
#include "Platform/DialogWindow.h"

namespace {
constexpr u32 kMaxItemId = 65535;
constexpr u32 kMaxItemText = 64;

// Takes a placeholder's rectangle and removes it.
bool TakePlaceholder(plat::WindowHandle owner, i32 id, plat::PixelRect* rect) {
  plat::WindowHandle placeholder = plat::GetDialogItem(owner, id);
  const plat::DialogWindow* w = plat::GetDialogWindow(placeholder);
  if (!w) return false;
  *rect = w->rect;
  // The rectangle is copied first, since w describes the window destroyed here.
  plat::DestroyDialogWindow(placeholder);
  return true;
}
}  // namespace

ListPropSheet::~ListPropSheet() { Destroy(); }

bool ListPropSheet::Create(plat::WindowHandle owner, i32 treeId, i32 pageId, u32 blankTemplate,
                           ListPropNotifyHandler notify) {
  Destroy();
  plat::PixelRect treeRect{}, pageRect{};
  if (!TakePlaceholder(owner, treeId, &treeRect)) {
    TRACE_ERROR();
    return false;
  }
  m_tree = plat::CreateDialogWindow({plat::DialogKind::Tree, owner, treeId, "", treeRect});
  if (!m_tree) {
    TRACE_ERROR();
    return false;
  }
  m_currentId = -1;
  m_current = nullptr;
  if (!TakePlaceholder(owner, pageId, &pageRect)) {
    TRACE_ERROR();
    return false;
  }
  m_owner = owner;
  m_blankTemplate = blankTemplate & 0xFFFF;
  m_currentId = 0;
  m_page = plat::CreateDialogWindow({plat::DialogKind::Page, owner, pageId, "", pageRect});
  if (!m_page) {
    TRACE_ERROR();
    m_owner = nullptr;
    return false;
  }
  m_currentId = -1;
  m_notify = std::move(notify);
  return true;
}

void ListPropSheet::Destroy() {
  // The page goes first, while m_current and its item still exist, so the procedure can receive
  // its Destroy message.
  DestroyPage();
  if (m_tree) plat::DestroyDialogWindow(m_tree);
  m_tree = nullptr;
  m_owner = nullptr;
  m_currentId = -1;
  m_current = nullptr;
  m_items.clear();
}

bool ListPropSheet::AddItem(const ListPropItem* item) {
  // A parent must be added before its children. The id limit also keeps -1 free for the blank
  // page.
  if (!item || item->id > kMaxItemId || m_items.count(item->id) ||
      (item->parent != -1 && !m_items.count(static_cast<u32>(item->parent)))) {
    TRACE_ERROR();
    return false;
  }
  StoredItem stored{*item, {}};
  // The copy takes textLength bytes without looking for a terminator, so the length must not run
  // past the text.
  if (item->text) stored.text.assign(item->text, std::min(item->textLength, kMaxItemText));
  char fallback[24];
  std::snprintf(fallback, sizeof fallback, "item %u", item->id);
  const std::string shown = item->text ? stored.text : std::string(fallback);
  if (!plat::AddTreeEntry(m_tree, {static_cast<i32>(item->id), item->parent, shown})) {
    TRACE_ERROR();
    return false;
  }
  StoredItem& kept = m_items[item->id] = std::move(stored);
  // The pointer is taken after the move, because moving a short string can change where its
  // characters lie. GetItem hands out this pointer, which belongs to the sheet.
  kept.item.text = kept.text.c_str();
  return true;
}

bool ListPropSheet::GetItem(ListPropItem* item) const {
  auto it = item ? m_items.find(item->id) : m_items.end();
  if (it == m_items.end()) {
    TRACE_ERROR();
    return false;
  }
  *item = it->second.item;
  return true;
}

bool ListPropSheet::SelectItem(u32 id) {
  if (!m_items.count(id)) {
    TRACE_ERROR();
    return false;
  }
  return ShowPage(static_cast<i32>(id), false);
}

bool ListPropSheet::RefreshPage() {
  if (ShowPage(m_currentId, true)) return true;
  TRACE_ERROR();
  return false;
}

void ListPropSheet::DestroyPage() {
  if (!m_page) return;
  if (m_current && m_current->item.proc)
    m_current->item.proc(m_page, ListPropPageMessage::Destroy, nullptr, m_current->item.user);
  plat::DestroyDialogWindow(m_page);
  m_page = nullptr;
}

// Rebuilds the page even for the current id when forced. A refused change also returns true, so
// only GetCurrentId tells whether the page changed.
bool ListPropSheet::ShowPage(i32 id, bool forced) {
  if (!forced && id == m_currentId) return true;
  const StoredItem* next = nullptr;
  if (id != -1) {
    auto it = m_items.find(static_cast<u32>(id));
    if (it == m_items.end()) {
      TRACE_ERROR();
      return false;
    }
    next = &it->second;
  }
  ListPropNotify notify{kListPropNotifyChanging, this, id, m_currentId, next ? &next->item : nullptr,
                        m_current ? &m_current->item : nullptr};
  // The outgoing page is asked before the owner, and if it refuses, the owner hears nothing.
  if (m_current && m_current->item.proc &&
      m_current->item.proc(m_page, ListPropPageMessage::Changing, nullptr, m_current->item.user))
    return true;
  if (m_notify && m_notify(notify)) return true;
  // The place and id must be read before the old window goes, because the new page takes them
  // over.
  const plat::DialogWindow* old = plat::GetDialogWindow(m_page);
  const plat::PixelRect area = old ? old->rect : plat::PixelRect{0, 0, 0, 0};
  const i32 pageId = old ? old->id : 0;
  DestroyPage();
  // Set before any callback below, so a nested ShowPage for the same id returns at once.
  m_currentId = id;
  m_current = next;
  m_page = plat::CreateDialogWindow({plat::DialogKind::Page, m_owner, pageId, "", area});
  if (!m_page) {
    TRACE_ERROR();
    m_currentId = -1;
    m_current = nullptr;
    return false;
  }
  if (next && next->item.proc) next->item.proc(m_page, ListPropPageMessage::Init, nullptr, next->item.user);
  plat::SelectTreeEntry(m_tree, id);
  notify.code = kListPropNotifyChanged;
  if (m_notify) m_notify(notify);
  return true;
}

bool ListPropSheet::HandleEvent(const plat::DialogEvent& event) {
  if (event.control == m_tree && event.kind == plat::DialogEventKind::TreeSelect) {
    if (!ShowPage(event.value, false)) TRACE_ERROR();
    return true;
  }
  // Accepts the page and its direct children; controls nested deeper are not taken as the sheet's.
  if (!m_page || (event.control != m_page && plat::GetParentWindow(event.control) != m_page)) return false;
  if (m_current && m_current->item.proc)
    m_current->item.proc(m_page, ListPropPageMessage::Event, &event, m_current->item.user);
  return true;
}
