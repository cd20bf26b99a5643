/*
 * Passes each frame's input to the registered elements in ascending id order and keeps the one
 * with the focus in current. Update either drops all focus, moves it on through FindNext and
 * Focus, or calls Input on the unblocked elements of the active layer. current is a map iterator,
 * so a removal must move it off an erased entry.
 */
#include "Game/UserInterface/GuiControl.h"

#include "LibApp/Trace.h"

GuiControl::~GuiControl() { RemoveAll(); }

bool GuiControl::AddControl(i32 id, GuiElement* control) {
  if (!control || controls.count(id)) {
    TRACE_ERROR();
    return false;
  }
  controls[id] = control;
  return true;
}

bool GuiControl::RemoveControl(i32 id) {
  auto it = controls.find(id);
  if (it == controls.end()) return false;
  if (it == current) current = controls.end();
  controls.erase(it);
  return true;
}

void GuiControl::RemoveAll() {
  controls.clear();
  // Runs on the emptied map, so it calls no element and only sets current back to end.
  ResetControls();
}

bool GuiControl::SetLayer(i32 l, bool drop) {
  if (l == -1) {
    TRACE_ERROR();
    return false;
  }
  layer = l;
  // Layer 2 with drop removes layers 3 and up; elements at -1 belong to every layer and stay.
  if (drop && !RemoveFromLayer(l + 1, true)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool GuiControl::RemoveFromLayer(i32 l, bool above) {
  for (auto it = controls.begin(); it != controls.end();) {
    const i32 cl = it->second->layer;
    if (cl != -1 && (cl == l || (above && cl > l)))
      it = controls.erase(it);
    else
      ++it;
  }
  ResetControls();
  return true;
}

void GuiControl::ResetControls() {
  for (auto& [id, c] : controls) c->Reset();
  current = controls.end();
}

GuiControl::Pos GuiControl::FindNext(Pos from, bool wrap) {
  if (controls.empty()) return controls.end();
  Pos it = from;
  for (;;) {
    if (it == controls.end())
      it = controls.begin();
    else
      ++it;
    if (it == controls.end()) {
      if (!wrap) return controls.end();
      wrap = false;  // one wrap only: a second pass past the end finds nothing
      it = controls.begin();
    }
    if (it == from) return from;
    if (InLayer(it->second) && it->second->CanTakeFocus()) return it;
  }
}

bool GuiControl::Focus(Pos next, i32 x, i32 y) {
  GuiElement* c = next->second;
  // The element stores this position, so its next Input sees no pointer movement that could take
  // the new focus away at once.
  c->SetPointer(x, y);
  if (!c->TakeFocus()) {
    TRACE_ERROR();
    return false;
  }
  c->SetPointer(x, y);
  current = next;
  return true;
}

bool GuiControl::Update(i32 x, i32 y, i32 wheel, u32 keys, u32 lines) {
  if (keys & (1u << 30)) {
    for (auto& [id, c] : controls)
      if (c->HasFocus()) c->Reset();
    current = controls.end();
    return true;
  }
  if (keys & (1u << 25)) {
    if (current != controls.end()) {
      current->second->Reset();
      // Without wrap the focus is dropped past the last element, and the next key press starts at
      // the first: ids 1, 2 and 5 cycle as 1, 2, 5, none, 1.
      Pos next = FindNext(current, false);
      if (next == controls.end() || next == current) {
        current = controls.end();
        return true;
      }
      return Focus(next, x, y);
    }
    Pos next = FindNext(controls.end(), true);
    if (next != controls.end()) return Focus(next, x, y);
    return true;
  }
  Pos kept = controls.end();
  for (Pos it = controls.begin(); it != controls.end(); ++it) {
    GuiElement* c = it->second;
    if (c->IsBlocked() || !InLayer(c)) {
      if (c->HasFocus()) c->Reset();
      continue;
    }
    const bool had = c->HasFocus();
    // Elements without focus get only the mouse group and the window bit, so the other keys reach
    // just the focused one.
    if (!c->Input(x, y, wheel, had ? keys : keys & 0x8000000Fu, lines)) {
      TRACE_ERROR();
      return false;
    }
    if (c->HasFocus()) {
      // If several hold the focus after their input, the lowest id keeps it.
      if (kept == controls.end())
        kept = it;
      else
        c->Reset();
    }
  }
  current = kept;
  return true;
}
