// The program-wide registry of GUI controls: per-frame input dispatch,
// focus cycling between controls and input layers that follow the task
// controller's root stack. The registry does not own its controls.
#pragma once
#include <map>

#include "Game/UserInterface/GuiElement.h"
#include "LibApp/Types.h"

class GuiControl {
 public:
  using Map = std::map<i32, GuiElement*>;
  using Pos = Map::iterator;

  GuiControl() = default;
  virtual ~GuiControl();
  GuiControl(const GuiControl&) = delete;
  GuiControl& operator=(const GuiControl&) = delete;

  // Registers a control under an id (false when the id is taken or null).
  bool AddControl(i32 id, GuiElement* control);
  bool RemoveControl(i32 id);
  void RemoveAll();
  bool SetLayer(i32 layer, bool drop);
  i32 GetLayer() const { return layer; }
  bool RemoveFromLayer(i32 layer, bool above);
  void ResetControls();
  Pos FindNext(Pos from, bool wrap);
  bool Update(i32 x, i32 y, i32 wheel, u32 keys, u32 lines);

  const Map& GetControls() const { return controls; }
  GuiElement* GetCurrent() const { return current == controls.end() ? nullptr : current->second; }

 private:
  bool InLayer(const GuiElement* e) const { return e->layer == -1 || e->layer == layer; }
  bool Focus(Pos next, i32 x, i32 y);

  i32 layer = 0;
  Map controls;
  Pos current = controls.end();
};
