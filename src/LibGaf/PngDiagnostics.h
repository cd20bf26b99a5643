// libpng's error and warning callbacks shared by the PNG reader and writer:
// both print the message to the debug output under the name passed to libpng
// as its error pointer; the error callback then leaves through the recovery scope.
#pragma once

struct png_struct_def;

[[noreturn]] void PngErrorToDebug(png_struct_def* png, const char* message);
void PngWarningToDebug(png_struct_def* png, const char* message);
