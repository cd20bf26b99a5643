// The settings dialog's frame: a modal window "環境設定" with the page tree on
// the left, the shown page on the right and its path above it, and the
// buttons OK, cancel, reset all and reset the current page. It is driven by
// a table of pages and seven callbacks (SettingListPropDesc); the pages and
// the callbacks are the settings' own (GameSettingProc).
#pragma once
#include <cstddef>

#include "LibApp/Types.h"
#include "LibGame/ListPropSheet.h"
#include "Platform/Handles.h"

// Control identifiers of the frame.
constexpr i32 kSettingOkId = 1;
constexpr i32 kSettingCancelId = 2;
constexpr i32 kSettingResetAllId = 1118;
constexpr i32 kSettingResetPageId = 1119;
constexpr i32 kSettingTreeId = 1142;
constexpr i32 kSettingPageId = 1143;
constexpr i32 kSettingPathId = 1144;

constexpr u32 kSettingPageHasDefaults = 1;

// A page's help: the control, its label (0: none) and the tool-tip text;
// the table ends with control -1.
struct SettingHelpRow {
  i32 control;
  i32 label;
  const char* text;
};

// One page of the tree; the table ends with id -1.
struct SettingPageRow {
  i32 id;
  i32 parent;  // -1: top-level
  const char* caption;
  u32 templateId;
  ListPropPageProc proc;
  u32 zero;
  u32 flags;  // kSettingPageHasDefaults
  const SettingHelpRow* help;
};

// Every callback gets the dialog window, an argument and the dialog state.
using SettingCallback = bool (*)(plat::WindowHandle dialog, i32 argument, void* state);

struct SettingListPropDesc {
  u32 flags = 0;
  i32 firstPage = 1;
  const SettingPageRow* pages = nullptr;
  u32 rowSize = 0;
  SettingCallback init = nullptr, destroy = nullptr, ok = nullptr, cancel = nullptr, reset = nullptr,
                  pageShown = nullptr, pageLeaving = nullptr;
  void* state = nullptr;
};

// The base page row the sheet needs: the seven fields before the help table.
constexpr u32 kSettingBasePageRowSize = offsetof(SettingPageRow, help);

class SettingListProp {
 public:
  SettingListProp() = default;
  ~SettingListProp();
  SettingListProp(const SettingListProp&) = delete;
  SettingListProp& operator=(const SettingListProp&) = delete;

  // Refuses a null description, a row smaller than the base row or no page table.
  bool Create(const SettingListPropDesc* desc);
  // Runs the dialog modally over owner; true when it ended with OK.
  bool Run(plat::WindowHandle owner);
  void Destroy();

  // The page shown (-1: none), and the sheet for the callbacks.
  i32 GetCurrentPage() const { return m_sheet.GetCurrentId(); }
  // The page shown when the last run ended.
  i32 GetLastPage() const { return m_lastPage; }
  ListPropSheet& GetSheet() { return m_sheet; }
  plat::WindowHandle GetWindow() const { return m_window; }
  // Whether the dialog is the active window (from its activation reports).
  bool IsActive() const { return m_active; }
  // The row of a page id, or null.
  const SettingPageRow* FindRow(i32 id) const;

 private:
  void Initialise();
  void OnEvent(const plat::DialogEvent& event);
  bool OnSheetNotify(const ListPropNotify& notify);
  void ShowPath(i32 id);
  bool Call(SettingCallback callback, i32 argument);
  void End(bool ok);

  ListPropSheet m_sheet;
  plat::WindowHandle m_window = nullptr;
  SettingListPropDesc m_desc;
  bool m_created = false;
  bool m_active = false;
  i32 m_lastPage = -1;
};
