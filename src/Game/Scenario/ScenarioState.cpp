#include "Game/Scenario/ScenarioState.h"

#include "Game/EngineContext.h"

ScenarioState& GetScenarioState() { return *Engine().scenario; }
