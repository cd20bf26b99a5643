// The debugger output: trace lines go to stderr as UTF-8.
#pragma once

namespace plat {

// text is CP932; a trailing newline is part of the text.
void DebugOutput(const char* text);

}  // namespace plat
