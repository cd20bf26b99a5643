#include "LibApp/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Platform/Debug.h"

namespace {
TraceObserver g_traceObserver = nullptr;
}

void SetTraceObserver(TraceObserver fn) { g_traceObserver = fn; }

void Trace(const SrcPos* pos, u32 level, const char* format, ...) {
  char message[1025];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (g_traceObserver) g_traceObserver(pos, level, message);
  std::string line;
  char prefix[300];
  std::snprintf(prefix, sizeof prefix, "%s(%u) : ", pos ? pos->path : "", pos ? pos->line : 0u);
  line = prefix;
  line += message;
  line += "\n";
  plat::DebugOutput(line.c_str());
}
