#include "Game/AdvObject/LiveObjectManager.h"

#include <memory>

#include "Game/AdvObject/AdvObjectManager.h"
#include "LibApp/Trace.h"

namespace {
std::unique_ptr<CManager> g_manager;
}

bool CreateObjectManager(u32 width, u32 height, CTaskControler* controler, u32 rectCount) {
  ReleaseObjectManager();
  auto manager = std::make_unique<CManager>();
  if (!manager->Initialize(width, height, controler, true, rectCount)) {
    TRACE_ERROR();
    return false;
  }
  g_manager = std::move(manager);
  return true;
}

void ReleaseObjectManager() { g_manager.reset(); }

CManager* GetObjectManager() {
  if (!g_manager) TRACE_ERROR();
  return g_manager.get();
}

bool HasObjectManager() { return g_manager != nullptr; }
