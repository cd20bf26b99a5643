/*
 * Holds one fatal error in the live context until it is shown, and traces messages on their way to
 * a box or a sink. ReportBrokenData notifies first and then records; ShowExitErrorReport later
 * turns the record into text and clears it. ShowMessageBox and TraceMessageBox share
 * FormatAndTrace, so both leave the same kind of trace.
 */
#include "LibApp/ErrorReport.h"
#include "LibApp/LibAppContext.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/Debug.h"
#include "Platform/Text.h"

namespace {
LibAppContext::FatalReport& Fatal() { return LibApp().fatal; }
}  // namespace

bool ExitErrorReprot(const SrcPos* pos, u32 error, u32 type, u32 code) {
  Trace(pos, 0, "ExitErrorReprot entry : error=%u, type=%u, code=%08x", error, type, code);
  // A later error has been traced by now but does not replace the first, which is more likely to
  // be the cause.
  if (Fatal().error != 0) return true;
  Fatal().error = error;
  Fatal().type = type;
  Fatal().code = code;
  return false;
}

void ShowExitErrorReport(plat::WindowHandle owner) {
  if (Fatal().error == 0) return;
  static const char* const kTexts[] = {"", "エラーが発生しました。",
                                       "正しくインストールが完了していません。再インストールをしてください。",
                                       "インストールしたデータが破損しています。再インストールをしてください。"};
  // Errors 1 to 3 pick a text; a larger number gets an empty one, so the box still shows the code.
  const char* text = Fatal().error < 4 ? kTexts[Fatal().error] : "";
  char prefix[16];
  static const char* const kPrefixes[] = {"", "gr", "xr", "hr"};
  // Type 1 with code 0x2A gives "gr0000002a", while type 7, outside the table, gives "7-0000002a".
  if (Fatal().type < 4)
    std::snprintf(prefix, sizeof prefix, "%s", kPrefixes[Fatal().type]);
  else
    std::snprintf(prefix, sizeof prefix, "%u-", Fatal().type);
  char message[1100];
  std::snprintf(message, sizeof message, "%s [ %s%08x ]\n\nアプリケーションを終了します。", text, prefix, Fatal().code);
  // Cleared first, so the report is shown once even if showing it traces a new error.
  Fatal().error = 0;
  SrcPos pos = SRCPOS;
  ShowMessageBox(&pos, owner, plat::MB_ICONERROR, "エラー", "%s", message);
}

u32 TraceNotify(const SrcPos* pos, const char* format, ...) {
  char message[1025];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // The finished message is passed as an argument, since a '%' in it would otherwise be read as a
  // conversion.
  Trace(pos, 0, "%s", message);
  return LibApp().GetNotifySink().OnNotify(message);
}

bool ReportBrokenData(u32, u32 type, u32 code, const char* what) {
  SrcPos pos = SRCPOS;
  TraceNotify(&pos, "broken : %s", what);
  return ExitErrorReprot(&pos, 3, type, code);
}

namespace {
// Taking the array by reference keeps sizeof at 1025, so longer text is cut to 1024 bytes and a
// terminator. The caller starts and ends args.
int FormatAndTrace(char (&text)[1025], const SrcPos* pos, const char* format, va_list args) {
  int n = std::vsnprintf(text, sizeof text, format, args);
  Trace(pos, 0, "%s", text);
  return n;
}
}  // namespace

int ShowMessageBox(const SrcPos* pos, plat::WindowHandle owner, u32 type, const char* caption, const char* format, ...) {
  char text[1025];
  va_list args;
  va_start(args, format);
  FormatAndTrace(text, pos, format, args);
  va_end(args);
  return plat::ShowMessageBox(owner, text, caption, type);
}

int TraceMessageBox(const SrcPos* pos, plat::WindowHandle, u32, const char*, const char* format, ...) {
  char text[1025];
  va_list args;
  va_start(args, format);
  FormatAndTrace(text, pos, format, args);
  va_end(args);
  // Callers get the answer of a user who pressed OK.
  return plat::IDOK;
}

void DebugPrintSystemError(u32 code) {
  std::string system = std::strerror(static_cast<int>(code));
  if (system.size() > 1024) system.resize(1024);
  const std::string line = plat::HostText(system.c_str()) + "\n";
  plat::DebugOutput(line.c_str());
}
