// The live settings record and key assignment with the values that live only
// in memory, held by the engine context.
#pragma once
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/SystemInf.h"

struct SystemInfState {
  SystemInf record;
  KeyAssignInfo keys;
  bool multiUser = false;
  i32 menuDepth = 0;
  i32 lastSettingPage = -1;  // the settings dialog's page when it last closed; -1 before it first ran
};
