/*
 * Holds what the pages of the extra menu share: opening and loading the layout, splitting a list
 * into pages, and drawing into the page surface. Derived pages set their grid and layout name
 * before Initialize, then call the base Enter and BuildPage first and add their own items and
 * buttons. The free functions below make button widgets and turn their notifications into picture
 * states for whichever screen owns the rows.
 */
#include "Game/Game/Extra/GameExtraModeInfo.h"

#include <algorithm>

#include "Game/AppGlobals.h"
#include "Game/Game/Extra/GameExtraAction.h"
#include "Game/Game/ScreenButtons.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SurfaceUtility.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlendParams.h"

std::string ExtraArchivePath() { return std::string(DataFolder()) + "gd.arc"; }

i32 GameExtraModeInfo::Initialize(GameExtraAction*) {
  m_itemsPerPage = m_columns * m_rows;
  if (!m_pageSurface.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) {
    TRACE_ERROR();
    return -1;
  }
  if (!m_layoutName.empty() && m_loader.Open(ExtraArchivePath().c_str(), m_layoutName.c_str()) != 0) {
    TRACE_ERROR();
    return -1;
  }
  return 0;
}

i32 GameExtraModeInfo::Enter(GameExtraAction*) {
  i32 result = 0;
  // The layout is loaded only while it has no frames, so entering again reuses it. A failure still
  // clears the list below, and m_itemCount is left for the derived page to set.
  if (m_loadLayoutOnEnter && !m_layoutName.empty() && m_layout.GetCount() == 0 &&
      (!m_loader.IsOpen() || m_loader.LoadPicture(&m_layout) != 0)) {
    TRACE_ERROR();
    result = -1;
  }
  m_items.clear();
  m_itemPage = 0;
  m_firstItem = 0;
  m_pageCount = 0;
  m_itemsOnPage = 0;
  return result;
}

i32 GameExtraModeInfo::BuildPage(GameExtraAction*) {
  // With 25 items at 12 a page, page 2 starts at item 24, holds min(1, 12) = 1 item, and the count
  // is 36 / 12 = 3. A page past the end gets 0 items rather than a negative number.
  m_firstItem = m_itemPage * m_itemsPerPage;
  m_itemsOnPage = std::max(0, std::min(m_itemCount - m_firstItem, m_itemsPerPage));
  m_pageCount = m_itemsPerPage > 0 ? (m_itemCount + m_itemsPerPage - 1) / m_itemsPerPage : 0;
  return 0;
}

i32 GameExtraModeInfo::DrawBackground(GameExtraAction*, CDDS* surface) {
  if (m_pageSurface.GetWidth() > 0 && surface) CopySurface(surface, &m_pageSurface);
  return 0;
}

void GameExtraModeInfo::SetCategory(i32 value) {
  // Categories can differ in length, so the old page may not exist in the new one. BuildPage works
  // out the first item again.
  m_category = value;
  m_itemPage = 0;
  m_firstItem = 0;
}

void GameExtraModeInfo::SetItemPage(i32 value) {
  m_itemPage = value;
  m_firstItem = 0;
}

void GameExtraModeInfo::SetRowState(GameExtraAction* menu, i32 row, u32 state) {
  if (row < 0) return;
  if (ExtraButtonRow* r = menu->GetButton(static_cast<u32>(row))) r->pictureState = state;
}

void GameExtraModeInfo::DrawLayoutFrame(u32 frame, i32 x, i32 y) {
  CDDS* src = m_layout.GetFrame(frame);
  if (!src) return;
  BlendBlt(&m_pageSurface, nullptr, 0, nullptr, x, y, src, 0, 0, src->GetAlpha(), static_cast<i32>(src->GetAlphaPitch()),
           nullptr, 256, kBlendNormal, nullptr);
}

bool TakeButtonNotify(ExtraButtonRow* row, u32 code, bool* clicked) {
  // Tested before anything else, so a disabled or hidden row neither changes its picture nor makes
  // a sound.
  if (row->pictureState == 3 || row->shown == -1) return false;
  switch (code) {
    case kUIFCodeFocusGot:
      row->pictureState = 1;
      RequestSystemSe(0);
      break;
    case kUIFButtonPressed:
      row->pictureState = 2;
      break;
    case kUIFButtonLeft:
    case kUIFCodeFocusLost:
      row->pictureState = 0;
      break;
    case kUIFButtonClicked:
    case kUIFButtonDecide:
      row->pictureState = 2;
      *clicked = true;
      break;
    default:
      break;
  }
  return true;
}

void GameExtraModeInfo::DrawItemHighlight(CDDS* highlight, const ExtraButtonRow& row) const {
  // Source and target rectangles are the same because the highlight is laid out like the screen.
  // Ids outside the page's items, such as the menu's own from 1000 up, are passed over.
  if (row.pictureState == 1 && row.id >= 0 && row.id < m_itemsOnPage)
    BlitArt(highlight, Rect{row.x, row.y, row.x + row.width, row.y + row.height}, row.x, row.y, 256);
}

ExtraButtonRow MakeButtonRow(const ExtraButtonPlace& place, CDDS* frameSurface) {
  ExtraButtonRow row;
  row.id = place.id;
  row.frame = place.frame;
  row.x = place.x;
  row.y = place.y;
  row.width = place.width;
  row.height = place.height;
  row.frameSurface = frameSurface;
  return row;
}

i32 AppendButtonRow(UIFItem* root, std::vector<ExtraButtonRow>* rows, const ExtraButtonRow& row) {
  UIFItemDesc desc;
  // Taken before the row is added, so it equals the row's index. Removing a single row later would
  // break that match. Growing the vector can also move the rows, so pointers to them should not be
  // kept.
  desc.id = static_cast<u32>(rows->size());
  desc.flags = kUIFCanFocus | kUIFTabStop;
  desc.x = row.x;
  desc.y = row.y;
  desc.width = row.width;
  desc.height = row.height;
  UIFItem* widget = root ? GetUIFControl().CreateItem(root, "Button", &desc, nullptr) : nullptr;
  if (!widget) {
    TRACE_ERROR();
    return -1;
  }
  rows->push_back(row);
  rows->back().widget = widget;
  return static_cast<i32>(rows->size() - 1);
}

namespace {

class ExtraRootBehaviour : public UIFBehaviour {
 public:
  explicit ExtraRootBehaviour(ExtraButtonTarget* target) : m_target(target) {}
  // Not owned: the target must outlive the root widget.
  ExtraButtonTarget* m_target;
};

i32 ExtraRootProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  auto* root = static_cast<ExtraRootBehaviour*>(behaviour);
  if (message == kUIFNotify && root && data) {
    auto* notify = static_cast<UIFNotifyData*>(data);
    // A refused notification ends here; others also get the default handling.
    if (!root->m_target->OnButtonNotify(notify->child, notify->code)) return 0;
  }
  return UIFItemDefaultProc(item, message, data, nullptr);
}

}  // namespace

UIFItem* CreateExtraRootWidget(u32 id, ExtraButtonTarget* target, std::unique_ptr<UIFBehaviour>* owner) {
  return CreateScreenRootItem(id, std::make_unique<ExtraRootBehaviour>(target), ExtraRootProc, owner);
}
