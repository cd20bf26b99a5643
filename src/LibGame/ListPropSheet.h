// A property sheet whose pages are chosen from a tree: the owner dialog holds
// two placeholder controls, one where the tree goes and one where the pages
// go; the sheet puts a tree and a page area there, takes a list of items
// (each a tree entry and a page the item's procedure fills) and swaps the
// page whenever the tree selection changes. The owner and the outgoing page
// are asked before every change and told after it.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "LibApp/Types.h"
#include "Platform/ModalDialog.h"

class ListPropSheet;

enum class ListPropPageMessage : u8 {
  Init,      // the page window was made: build its controls
  Destroy,   // it is about to go
  Event,     // a user action on one of its controls, or its timer
  Changing,  // the page is about to be left; answering true refuses it
};

// A page's procedure: the page window, the message, the event (Event only)
// and the item's user value.
using ListPropPageProc = bool (*)(plat::WindowHandle page, ListPropPageMessage message,
                                  const plat::DialogEvent* event, void* user);

struct ListPropItem {
  u32 id = 0;           // 0..65535, unique within the sheet
  i32 parent = -1;      // -1: at the root of the tree
  const char* text = nullptr;
  u32 textLength = 0;   // bytes of text to copy, at most 64
  u32 templateId = 0;   // the page's layout
  ListPropPageProc proc = nullptr;
  void* user = nullptr;  // handed to the procedure
  u32 reserved = 0;
};

constexpr u32 kListPropNotifyChanging = 1;
constexpr u32 kListPropNotifyChanged = 2;

struct ListPropNotify {
  u32 code = 0;
  ListPropSheet* sheet = nullptr;
  i32 newId = -1, oldId = -1;
  const ListPropItem* newItem = nullptr;
  const ListPropItem* oldItem = nullptr;
};

// The owner's notification handler; answering true to a change refuses it.
using ListPropNotifyHandler = std::function<bool(const ListPropNotify&)>;

class ListPropSheet {
 public:
  ListPropSheet() = default;
  virtual ~ListPropSheet();
  ListPropSheet(const ListPropSheet&) = delete;
  ListPropSheet& operator=(const ListPropSheet&) = delete;

  bool Create(plat::WindowHandle owner, i32 treeId, i32 pageId, u32 blankTemplate, ListPropNotifyHandler notify);
  void Destroy();
  bool AddItem(const ListPropItem* item);
  bool GetItem(ListPropItem* item) const;
  bool SelectItem(u32 id);
  i32 GetCurrentId() const { return m_currentId; }
  bool RefreshPage();
  // id -1: the blank page.
  bool ShowPage(i32 id, bool forced);
  // An event of the owner's modal run: the tree's selection changes the page,
  // the page's controls go to its procedure. True when it was the sheet's.
  bool HandleEvent(const plat::DialogEvent& event);
  plat::WindowHandle GetPageWindow() const { return m_page; }
  plat::WindowHandle GetTreeWindow() const { return m_tree; }

 private:
  struct StoredItem {
    ListPropItem item;
    std::string text;
  };
  void DestroyPage();

  plat::WindowHandle m_owner = nullptr;
  plat::WindowHandle m_tree = nullptr;
  plat::WindowHandle m_page = nullptr;
  u32 m_blankTemplate = 0;
  ListPropNotifyHandler m_notify;
  std::map<u32, StoredItem> m_items;
  i32 m_currentId = -1;
  const StoredItem* m_current = nullptr;
};
