// A source position for traces and log records.
#pragma once
#include "LibApp/Types.h"

struct SrcPos {
  const char* path;
  u32 line;
};

// A source position built where the trace is raised.
#define SRCPOS (SrcPos{__FILE__, static_cast<u32>(__LINE__)})
