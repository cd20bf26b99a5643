#include "Game/SaveControl/ScenarioVariableStores.h"

namespace {

ScenarioVariable g_global;
ScenarioVariable g_local;

}  // namespace

bool CreateGlobalVariables(u32 count) { return g_global.Create(count); }
bool SetGlobalVariableName(const char* name, u32 index) { return g_global.SetName(name, index); }
u32* GetGlobalVariable(u32 index) { return g_global.At(index); }
u32* FindGlobalVariable(const char* name) { return g_global.Find(name); }
void ClearGlobalVariables() { g_global.Release(); }
ScenarioVariable& GlobalVariables() { return g_global; }

bool CreateLocalVariables(u32 count) { return g_local.Create(count); }
bool SetLocalVariableName(const char* name, u32 index) { return g_local.SetName(name, index); }
u32* GetLocalVariable(u32 index) { return g_local.At(index); }
u32* FindLocalVariable(const char* name) { return g_local.Find(name); }
void ClearLocalVariables() { g_local.Release(); }
ScenarioVariable& LocalVariables() { return g_local; }
