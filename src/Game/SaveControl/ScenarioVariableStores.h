// The two stores of scenario variables: the global one (kept with the global
// save) and the local one (part of the live scene state).
#pragma once
#include "LibGame/ScenarioVariable.h"

bool CreateGlobalVariables(u32 count);
bool SetGlobalVariableName(const char* name, u32 index);
u32* GetGlobalVariable(u32 index);
u32* FindGlobalVariable(const char* name);
void ClearGlobalVariables();
ScenarioVariable& GlobalVariables();

bool CreateLocalVariables(u32 count);
bool SetLocalVariableName(const char* name, u32 index);
u32* GetLocalVariable(u32 index);
u32* FindLocalVariable(const char* name);
void ClearLocalVariables();
ScenarioVariable& LocalVariables();
