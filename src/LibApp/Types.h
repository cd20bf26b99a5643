// Fixed-width integer names used across the engine; they live with the lowest
// layer so that the platform's headers can use them too.
#pragma once
#include "Platform/Types.h"
