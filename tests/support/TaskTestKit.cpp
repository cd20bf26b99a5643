#include "support/TaskTestKit.h"

#include "Game/TaskUtility.h"
#include "LibApp/ErrorReport.h"

namespace {
TraceRecorder* g_recorder = nullptr;
void Observe(const SrcPos*, u32, const char* message) {
  if (g_recorder) g_recorder->lines.push_back(message);
}
}  // namespace

TraceRecorder::TraceRecorder() {
  g_recorder = this;
  SetTraceObserver(Observe);
}

TraceRecorder::~TraceRecorder() {
  SetTraceObserver(nullptr);
  g_recorder = nullptr;
}

bool TraceRecorder::Contains(const std::string& text) const { return Count(text) > 0; }

size_t TraceRecorder::Count(const std::string& text) const {
  size_t n = 0;
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

TaskSystem::TaskSystem() {
  initialised = controler.Init(&compositor, &gui, &widgets);
  SetTaskControler(&controler);
  SetFrameCompositor(&compositor);
}

TaskSystem::~TaskSystem() {
  controler.ReleaseAll();
  SetTaskControler(nullptr);
  SetFrameCompositor(nullptr);
}

std::vector<std::string> RootRingNames(const CTaskControler& controler) {
  std::vector<std::string> names;
  GameTask* root = controler.GetRootTask();
  if (!root) return names;
  for (GameTask* t = root->NextGameTask(); t != root; t = t->NextGameTask()) names.push_back(t->GetName());
  return names;
}

void ClearFatalReport() { ShowExitErrorReport(nullptr); }
