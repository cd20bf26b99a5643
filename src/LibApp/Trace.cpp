#include "LibApp/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "LibApp/LibAppContext.h"
#include "LibApp/Log.h"
#include "LibApp/LogFormat.h"
#include "Platform/Text.h"
#include "Platform/Debug.h"

void Trace(const SrcPos* pos, u32 level, const char* format, ...) {
  // Per-call buffers: the sound stream threads trace too.
  char message[kLogMaxText + 1];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (n < 0) message[0] = 0;
  LibApp().GetTraceSink().OnTrace(pos, level, message);
  const char* path = pos && pos->path ? pos->path : "";
  u32 line = pos ? pos->line : 0;

  // The record stores the formatted text unchanged, and only when its
  // '%'-doubled form fits. The text is passed as an argument, never as the
  // format: a lead byte before '%' leaves that '%' undoubled, and read as a
  // conversion it would take an argument that is not there.
  // Host text keeps its bytes in the log; only its marks go.
  const std::string stored = plat::StripHostMarks(message);
  char escaped[2 * kLogMaxText + 1];
  if (stored.size() < sizeof escaped) {
    std::memcpy(escaped, stored.c_str(), stored.size() + 1);
    if (EscapePercent(escaped, sizeof escaped)) LogWriteRecord(path, line, level, "%s", stored.c_str());
  }

  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "(%u) : ", line);
  std::string text = path;
  text += prefix;
  text += message;
  text += "\n";
  plat::DebugOutput(text.c_str());
}
