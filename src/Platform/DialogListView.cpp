// The list views of the dialog windows: columns, rows of cells and the
// selection, kept as state for the driver to mirror.
#include <algorithm>

#include "Platform/DialogWindow.h"
#include "Platform/SystemState.h"

namespace plat {
namespace {

DialogWindow* FindList(WindowHandle handle) { return FindDialogRecord(handle, DialogKind::ListView); }

bool IsRow(const ListViewState& list, int32_t row) { return row >= 0 && row < static_cast<int32_t>(list.rows.size()); }

// The column is checked against the headings, not the row's own cells, so each row must hold one
// cell per column. InsertListColumn and InsertListRow keep that true. The pointer holds only until
// rows or cells are inserted or removed.
ListCell* FindCell(DialogWindow* w, int32_t row, int32_t column) {
  if (!w || !IsRow(w->list, row) || column < 0 || column >= static_cast<int32_t>(w->list.columns.size()))
    return nullptr;
  return &w->list.rows[row].cells[column];
}

// Shared path of the cell setters: a wrong handle or index returns false before anything changes,
// and the driver is told only after the change is in the record.
template <typename Change>
bool ChangeCell(WindowHandle list, int32_t row, int32_t column, Change change) {
  DialogWindow* w = FindList(list);
  ListCell* cell = FindCell(w, row, column);
  if (!cell) return false;
  change(*cell);
  Sys().Dialog().Update(*w, DialogChange::List);
  return true;
}

}  // namespace

bool InsertListColumn(WindowHandle list, int32_t index, const ListColumn& column) {
  DialogWindow* w = FindList(list);
  if (!w || index < 0) return false;
  auto& columns = w->list.columns;
  // An index past the end appends: with 3 columns, index 7 becomes 3.
  const size_t at = std::min(static_cast<size_t>(index), columns.size());
  columns.insert(columns.begin() + static_cast<ptrdiff_t>(at), column);
  // Existing rows get an empty cell at the same place, so later cells stay under their headings
  // and FindCell stays within bounds.
  for (ListRow& r : w->list.rows) r.cells.insert(r.cells.begin() + static_cast<ptrdiff_t>(at), ListCell{});
  Sys().Dialog().Update(*w, DialogChange::List);
  return true;
}

int32_t InsertListRow(WindowHandle list, int32_t index, int64_t data) {
  DialogWindow* w = FindList(list);
  if (!w || index < 0) return -1;
  ListViewState& l = w->list;
  const int32_t at = std::min(index, static_cast<int32_t>(l.rows.size()));
  ListRow row;
  row.data = data;
  row.cells.resize(l.columns.size());
  l.rows.insert(l.rows.begin() + at, std::move(row));
  // A selection at or below the new row moves down with its row: selection 2 becomes 3 after an
  // insertion at 2. With none selected, -1 is below any insertion point and stays.
  if (l.selection >= at) ++l.selection;
  Sys().Dialog().Update(*w, DialogChange::List);
  return at;
}

bool DeleteListRow(WindowHandle list, int32_t row) {
  DialogWindow* w = FindList(list);
  if (!w || !IsRow(w->list, row)) return false;
  ListViewState& l = w->list;
  l.rows.erase(l.rows.begin() + row);
  // Deleting row 2 turns selection 4 into 3; a selection above the deleted row, or -1, is left
  // alone.
  if (l.selection == row) l.selection = -1;
  else if (l.selection > row) --l.selection;
  Sys().Dialog().Update(*w, DialogChange::List);
  return true;
}

bool DeleteAllListRows(WindowHandle list) {
  DialogWindow* w = FindList(list);
  if (!w) return false;
  w->list.rows.clear();
  w->list.selection = -1;
  Sys().Dialog().Update(*w, DialogChange::List);
  return true;
}

int32_t GetListRowCount(WindowHandle list) {
  DialogWindow* w = FindList(list);
  return w ? static_cast<int32_t>(w->list.rows.size()) : -1;
}

// Stores the caller's value without a driver update, unlike the setters for texts and colours.
bool SetListRowData(WindowHandle list, int32_t row, int64_t data) {
  DialogWindow* w = FindList(list);
  if (!w || !IsRow(w->list, row)) return false;
  w->list.rows[row].data = data;
  return true;
}

bool GetListRowData(WindowHandle list, int32_t row, int64_t* data) {
  DialogWindow* w = FindList(list);
  if (!w || !data || !IsRow(w->list, row)) return false;
  *data = w->list.rows[row].data;
  return true;
}

bool SetListCellText(WindowHandle list, int32_t row, int32_t column, const char* text) {
  if (!text) return false;
  return ChangeCell(list, row, column, [&](ListCell& c) { c.text = text; });
}

bool SetListCellColour(WindowHandle list, int32_t row, int32_t column, uint32_t colour) {
  return ChangeCell(list, row, column, [&](ListCell& c) {
    c.painted = true;
    // Only the low 24 bits are kept, so 0xFF0000FF is stored as 0x000000FF.
    c.colour = colour & 0xFFFFFFu;
  });
}

bool ClearListCellColour(WindowHandle list, int32_t row, int32_t column) {
  // The stored colour stays behind; the painted flag alone decides whether it counts.
  return ChangeCell(list, row, column, [&](ListCell& c) { c.painted = false; });
}

bool SelectListRow(WindowHandle list, int32_t row) {
  DialogWindow* w = FindList(list);
  if (!w || (row != -1 && !IsRow(w->list, row))) return false;
  w->list.selection = row;
  Sys().Dialog().Update(*w, DialogChange::List);
  return true;
}

int32_t GetListSelection(WindowHandle list) {
  DialogWindow* w = FindList(list);
  return w ? w->list.selection : -1;
}

// Takes a selection made by the user, so it notifies the dialog and sends no Update. A disabled
// list ignores it.
void ReportListSelect(WindowHandle list, int32_t row) {
  DialogWindow* w = FindList(list);
  if (!w || !w->enabled) return;
  // A row that is not there counts as a click on empty space, which is still reported.
  if (!IsRow(w->list, row)) row = -1;
  w->list.selection = row;
  NotifyListSelected(list, row);
}

}  // namespace plat
