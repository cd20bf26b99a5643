// Buffers for the memcpy figures beside a frame's: taken as the engine takes
// its surfaces' pixels, so that both run on the same kind of memory.
#pragma once
#include <vector>

#include "Platform/LargeBlock.h"

template <class T>
using FrameVector = std::vector<T, plat::LargeBlockAllocator<T>>;
