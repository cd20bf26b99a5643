// Program-wide trace: "%s(%u) : " plus the message to the debugger output and,
// when the log is on, a record in the log file. Level 0 carries failures
// ("error." or "ETA_FAILED\n"), level 1 information.
#pragma once
#include "LibApp/SrcPos.h"

// Traces "error." at level 0 with the caller's position.
#define TRACE_ERROR()           \
  do {                          \
    SrcPos m_pos = SRCPOS;       \
    Trace(&m_pos, 0, "error."); \
  } while (0)

void Trace(const SrcPos* pos, u32 level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Traces "error." at level 0 under a short path of the caller's choosing.
inline void TraceErrorAt(const char* path, u32 line) {
  const SrcPos pos{path, line};
  Trace(&pos, 0, "error.");
}

// Every trace is also shown to the live LibAppContext's trace sink.
