/*
 * Installs test doubles in the program's global state for the lifetime of an object and takes them
 * out again at its end. Both destructors first check that the global still points to their own
 * object, so they leave a later replacement alone. Earlier values are not put back.
 */
#include "support/TaskTestKit.h"

#include "Game/TaskUtility.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/LibAppContext.h"

TraceRecorder::TraceRecorder() { LibApp().SetTraceSink(this); }

TraceRecorder::~TraceRecorder() {
  if (&LibApp().GetTraceSink() == this) LibApp().SetTraceSink(nullptr);
}

void TraceRecorder::OnTrace(const SrcPos*, u32, const char* message) { lines.push_back(message); }

bool TraceRecorder::Contains(const std::string& text) const { return Count(text) > 0; }

// Counts lines, not occurrences: a line with the text twice adds 1, and an empty text matches
// every line.
size_t TraceRecorder::Count(const std::string& text) const {
  size_t n = 0;
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

TaskSystem::TaskSystem() {
  // The result is kept for the test to check; the controller is installed either way.
  initialised = controler.Init(&compositor, &gui, &widgets);
  GetTaskSystemState().controler = &controler;
  GetTaskSystemState().compositor = &compositor;
}

TaskSystem::~TaskSystem() {
  // Tasks are released first, while the peers and the global pointers are still in place.
  controler.ReleaseAll();
  TaskSystemState& tasks = GetTaskSystemState();
  if (tasks.controler == &controler) tasks.controler = nullptr;
  if (tasks.compositor == &compositor) tasks.compositor = nullptr;
}

std::vector<std::string> RootRingNames(const CTaskControler& controler) {
  std::vector<std::string> names;
  GameTask* root = controler.GetRootTask();
  if (!root) return names;
  // The ring leads back to the root, which ends the walk and is left out; a root linked to itself
  // gives an empty list.
  for (GameTask* t = root->NextGameTask(); t != root; t = t->NextGameTask()) names.push_back(t->GetName());
  return names;
}

void ClearFatalReport() { ShowExitErrorReport(nullptr); }
