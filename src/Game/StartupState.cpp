/*
 * Reaches the start-up state through the engine context and manages the debug line list in it.
 */
#include "Game/StartupState.h"

#include <new>

#include "Game/EngineContext.h"

StartupState& GetStartupState() { return *Engine().startup; }

void CreateDebugLineList() {
  StartupState& state = GetStartupState();
  // A second call keeps the existing list and its lines.
  if (state.m_debugLines) return;
  state.m_debugLines.reset(new (std::nothrow) DebugLineList);
}

void FreeDebugLineList() { GetStartupState().m_debugLines.reset(); }

DebugLineList* GetDebugLineList() { return GetStartupState().m_debugLines.get(); }
