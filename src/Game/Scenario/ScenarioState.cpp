
/*
 * Reaches the story state through the engine context, which must hold it.
 */
#include "Game/EngineContext.h"
#include "Game/Scenario/ScenarioState.h"

ScenarioState& GetScenarioState() { return *Engine().scenario; }
