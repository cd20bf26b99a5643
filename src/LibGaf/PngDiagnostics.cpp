/*
 * Formats libpng's messages as single debug lines, cut to fit a 512-byte buffer; the error
 * callback then jumps to the setjmp point its caller armed, so it never returns into libpng.
 */
#include "LibGaf/PngDiagnostics.h"

#include <png.h>

#include <cstdio>

#include "Platform/Debug.h"

namespace {

void Report(png_struct_def* png, const char* kind, const char* message) {
  const void* name = png_get_error_ptr(png);
  char text[512];
  std::snprintf(text, sizeof text, "%s : %s : \"%s\"\n", name ? static_cast<const char*>(name) : "", kind,
                message ? message : "");
  plat::DebugOutput(text);
}

}  // namespace

void PngErrorToDebug(png_struct_def* png, const char* message) {
  Report(png, "PngError", message);
  png_longjmp(png, 1);
}

void PngWarningToDebug(png_struct_def* png, const char* message) { Report(png, "PngWarning", message); }
