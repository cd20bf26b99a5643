/*
 * Forwards each call to the global or the local variable table in the scenario state and keeps no
 * data here, so a change made through these functions is seen by the save code that works on the
 * same tables.
 */
#include "Game/SaveControl/ScenarioVariableStores.h"
#include "Game/Scenario/ScenarioState.h"

bool CreateGlobalVariables(u32 count) { return GetScenarioState().globalVariables.Create(count); }
bool SetGlobalVariableName(const char* name, u32 index) { return GetScenarioState().globalVariables.SetName(name, index); }
// Hands on the table's own pointer, so writing through it changes the variable.
u32* GetGlobalVariable(u32 index) { return GetScenarioState().globalVariables.At(index); }
u32* FindGlobalVariable(const char* name) { return GetScenarioState().globalVariables.Find(name); }
void ClearGlobalVariables() { GetScenarioState().globalVariables.Release(); }
ScenarioVariable& GlobalVariables() { return GetScenarioState().globalVariables; }

bool CreateLocalVariables(u32 count) { return GetScenarioState().localVariables.Create(count); }
bool SetLocalVariableName(const char* name, u32 index) { return GetScenarioState().localVariables.SetName(name, index); }
u32* GetLocalVariable(u32 index) { return GetScenarioState().localVariables.At(index); }
u32* FindLocalVariable(const char* name) { return GetScenarioState().localVariables.Find(name); }
// Calls Release, unlike LocalSaveDefault, which uses ClearValues to reset the values of a table
// that stays in use.
void ClearLocalVariables() { GetScenarioState().localVariables.Release(); }
ScenarioVariable& LocalVariables() { return GetScenarioState().localVariables; }
