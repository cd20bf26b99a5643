// The fatal error report (the first recorded error wins; shown once at exit)
// and message boxes that also trace.
#pragma once
#include "LibApp/Trace.h"
#include "Platform/MessageBox.h"

// Records the fatal error; returns true when one was already recorded (kept).
bool ExitErrorReprot(const SrcPos* pos, u32 error, u32 type, u32 code);
// Shows and clears the recorded fatal error, if any.
void ShowExitErrorReport(plat::WindowHandle owner);
// "broken : %s" through TraceNotify, then error 3 with type and code.
bool ReportBrokenData(u32 ignored, u32 type, u32 code, const char* what);
// Trace at level 0, then the answer of the live LibAppContext's notify sink.
u32 TraceNotify(const SrcPos* pos, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats (at most 1024 characters), traces at level 0 and shows the box.
int ShowMessageBox(const SrcPos* pos, plat::WindowHandle owner, u32 type, const char* caption, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// The same formatting and trace, but no box.
int TraceMessageBox(const SrcPos* pos, plat::WindowHandle owner, u32 type, const char* caption, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// The system's text for an error code (the platform's last-error values),
// at most 1024 bytes, with a line feed, to the debugger output.
void DebugPrintSystemError(u32 code);
