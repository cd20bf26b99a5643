// Test doubles for the task system: a compositor that records what it is
// told, GUI and widget peers that record their layers, a trace recorder and
// a controller set up as the program's one.
#pragma once
#include <string>
#include <vector>

#include "Game/FrameCompositor.h"
#include "Game/TaskControler.h"
#include "LibApp/LibAppContext.h"

struct InvalidateCall {
  u32 layer;
  bool whole;  // null rectangle
  Rect rect;
  u32 subLevel;
  std::string name;
};

class RecordingCompositor : public FrameCompositor {
 public:
  void Reset() override { ++resets; }
  u32 BeginTaskExecute() override { return 0; }
  u32 EndTaskExecute() override { return 0; }
  u32 BeginTaskDraw() override { return 0; }
  u32 EndTaskDraw() override { return 0; }
  u32 BeginDrawPass(u32 layer) override {
    calls.push_back("begin:" + std::to_string(layer));
    return 0;
  }
  u32 ChangeLayer(u32 layer) override {
    calls.push_back("layer:" + std::to_string(layer));
    return 0;
  }
  u32 EndDrawPass() override {
    calls.push_back("end");
    return 0;
  }
  void CollectDirtyRects(u32 first, u32 last) override {
    calls.push_back("collect:" + std::to_string(first) + "-" + std::to_string(last));
  }
  const FrameUpdateList* BuildUpdateList() override { return GetUpdateList(); }
  const FrameUpdateList* GetUpdateList() override { return wholeFrame ? nullptr : &updates; }
  bool LayerNeedsRedraw(u32 layer) override { return layer >= lowestDirty; }
  u32 Invalidate(u32 layer, const Rect* rect, u32 subLevel, const char* name) override {
    invalidations.push_back({layer, rect == nullptr, rect ? *rect : Rect{}, subLevel, name ? name : ""});
    return 0;
  }
  void SetBackdropLayer(u32 layer) override { calls.push_back("backdrop:" + std::to_string(layer)); }
  bool HasUpdates() override { return hasUpdates; }
  u32 GetWidth() override { return 800; }
  u32 GetHeight() override { return 600; }

  bool HasInvalidation(u32 layer, u32 subLevel) const {
    for (const InvalidateCall& c : invalidations)
      if (c.layer == layer && c.subLevel == subLevel) return true;
    return false;
  }

  int resets = 0;
  std::vector<std::string> calls;
  std::vector<InvalidateCall> invalidations;
  bool wholeFrame = true;  // no update list: everything is redrawn
  FrameUpdateList updates{0, {0, 0, 0, 0}, nullptr};
  u32 lowestDirty = 0;
  bool hasUpdates = false;
};

class RecordingGui : public TaskGuiControls {
 public:
  bool UpdateFrameInput() override {
    ++updates;
    return true;
  }
  bool SetLayer(i32 layer, bool drop) override {
    layers.push_back(std::to_string(layer) + (drop ? "/drop" : ""));
    return true;
  }
  int updates = 0;
  std::vector<std::string> layers;
};

class RecordingWidgets : public TaskWidgetRoot {
 public:
  bool UpdateFrameInput(u32) override {
    ++updates;
    return true;
  }
  void SetLayer(i32 layer) override { layers.push_back(layer); }
  int updates = 0;
  std::vector<i32> layers;
};

// Collects every trace while alive.
class TraceRecorder : public TraceSink {
 public:
  TraceRecorder();
  ~TraceRecorder() override;
  void OnTrace(const SrcPos* pos, u32 level, const char* message) override;
  bool Contains(const std::string& text) const;
  size_t Count(const std::string& text) const;
  std::vector<std::string> lines;
};

// A controller initialised with the recording peers and installed as the
// program's one (and its compositor as the utilities' one).
struct TaskSystem {
  TaskSystem();
  ~TaskSystem();
  RecordingCompositor compositor;
  RecordingGui gui;
  RecordingWidgets widgets;
  CTaskControler controler;
  bool initialised = false;
};

// Names of the tasks in the root ring, in order.
std::vector<std::string> RootRingNames(const CTaskControler& controler);
// Clears a fatal report recorded by a test, so the next test starts clean.
void ClearFatalReport();
