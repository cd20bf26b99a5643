/*
 * Stops the transition on command input and reports whether it did so.
 */
#include "Game/Game/ScreenFade.h"

#include "Game/EffectControl/Transition/Transition.h"
#include "Game/Scenario/ScenarioUtility.h"

bool FadeKilledByInput() {
  if (!IsAnyCommandInput()) return false;
  StopTransition();
  return true;
}
