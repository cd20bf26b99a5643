// A page of the extra menu: its layout picture from "gd.arc", its composed
// background, its list of items laid out on a grid of pages, and the slots
// the menu calls as the page is entered, built, clicked, updated and drawn.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "LibDx/DDS.h"
#include "LibGame/Picture004.h"
#include "LibGame/RootObject.h"
#include "LibGame/VarcLoader.h"

class GameExtraAction;

// One button of the menu or of a page: a strip of four pieces of its height
// (normal, under the cursor, pressed, disabled) when the menu draws it.
struct ExtraButtonRow {
  i32 id = 0;
  i32 shown = 0;  // 0 shown, -1 hidden
  u32 frame = 0;
  i32 x = 0, y = 0, width = 0, height = 0;
  u32 pictureState = 0;  // 0 normal, 1 under the cursor, 2 pressed, 3 disabled
  CDDS* frameSurface = nullptr;
  class UIFItem* widget = nullptr;
};

// Where a button stands and which frame of its picture it takes.
struct ExtraButtonPlace {
  i32 id;
  u32 frame;
  i32 x, y, width, height;
};
// A shown row in picture state 0 at the place, drawn from frameSurface (none: not drawn).
ExtraButtonRow MakeButtonRow(const ExtraButtonPlace& place, CDDS* frameSurface);

// Appends the row to rows with a "Button" widget under root whose id is the
// row's index; -1 (traced) when the widget cannot be made, else that index.
i32 AppendButtonRow(class UIFItem* root, std::vector<ExtraButtonRow>* rows, const ExtraButtonRow& row);

// What a root widget of the extra screens hands its buttons' notifications to.
class ExtraButtonTarget {
 public:
  virtual ~ExtraButtonTarget() = default;
  // False when the message goes no further (a disabled or hidden row).
  virtual bool OnButtonNotify(class UIFItem* button, u32 code) = 0;
};
// Makes a top-level "Item" widget of 800x600, disabled, input layer 0, whose
// procedure passes its buttons' notifications to target; *owner keeps the
// widget's state. Null (traced) when it cannot be made.
class UIFItem* CreateExtraRootWidget(u32 id, ExtraButtonTarget* target, std::unique_ptr<class UIFBehaviour>* owner);

// A button's notification (message 9) applied to its row: the picture state
// follows the cursor and the presses; *clicked is set on a click or the
// decide key. False for a disabled or hidden row, which takes none.
bool TakeButtonNotify(ExtraButtonRow* row, u32 code, bool* clicked);

// Twelve words whose meaning each page gives.
using ExtraPageItem = std::array<i32, 12>;

class GameExtraModeInfo : public RootObject {
 public:
  GameExtraModeInfo() = default;
  ~GameExtraModeInfo() override = default;
  const char* GetRuntimeClassName() const override { return "GameExtraModeInfo"; }

  virtual bool IsCategoryValid(i32 index) const { return index >= 0 && index < m_categoryCount; }
  virtual i32 Initialize(GameExtraAction* menu);
  virtual i32 Enter(GameExtraAction* menu);
  virtual i32 BuildPage(GameExtraAction* menu);
  virtual i32 Leave(GameExtraAction*) { return 0; }
  virtual i32 Release(GameExtraAction*) { return 0; }
  virtual i32 OnButton(GameExtraAction*, i32) { return 0; }
  virtual i32 Update(GameExtraAction*) { return 0; }
  virtual i32 RunSubState(GameExtraAction*) { return 0; }
  virtual i32 AdjustButton(GameExtraAction*, ExtraButtonRow*) { return 0; }
  virtual i32 DrawBackground(GameExtraAction* menu, CDDS* surface);
  virtual i32 Draw(GameExtraAction*) { return 0; }

  i32 GetItemPage() const { return m_itemPage; }
  i32 GetPageCount() const { return m_pageCount; }
  bool HasCategories() const { return m_hasCategories; }
  i32 GetCategory() const { return m_category; }
  void SetCategory(i32 value);
  void SetItemPage(i32 value);
  i32 GetItemCount() const { return m_itemCount; }
  i32 GetItemsOnPage() const { return m_itemsOnPage; }
  i32 GetFirstItem() const { return m_firstItem; }
  const std::vector<ExtraPageItem>& GetItems() const { return m_items; }
  CDDS* GetPageSurface() { return &m_pageSurface; }
  Picture004& GetLayout() { return m_layout; }

 protected:
  // The picture state of the menu's row at index row (nothing for -1).
  static void SetRowState(GameExtraAction* menu, i32 row, u32 state);
  // Draws frame of the layout over the page surface at (x, y), opacity 255.
  void DrawLayoutFrame(u32 frame, i32 x, i32 y);
  // An item's row under the cursor shows its rectangle of highlight (the
  // thumbnail without its cover) on the drawing target.
  void DrawItemHighlight(CDDS* highlight, const ExtraButtonRow& row) const;

  CDDS m_pageSurface;
  std::string m_layoutName;
  VarcLoader m_loader;
  Picture004 m_layout;
  i32 m_itemCount = 0;
  i32 m_itemPage = 0;
  i32 m_pageCount = 0;
  bool m_hasCategories = false;
  i32 m_categoryCount = 0;
  i32 m_category = 0;
  i32 m_itemsPerPage = 0;
  i32 m_itemsOnPage = 0;
  i32 m_columns = 1, m_rows = 1;
  i32 m_firstItem = 0;
  std::vector<ExtraPageItem> m_items;
  bool m_loadLayoutOnEnter = true;
};

// The archive the extra menu and its pages read: "gd.arc" in the data folder.
std::string ExtraArchivePath();
