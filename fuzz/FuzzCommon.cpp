/*
 * Selects the headless platform through the environment, replacing any value already set.
 */
#include "FuzzCommon.h"

#include <cstdlib>

namespace fuzz {

void Init() { setenv("KELMAR_PLATFORM", "headless", 1); }

}  // namespace fuzz
