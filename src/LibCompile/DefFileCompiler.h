// Turns a definition file of the text form into the compiled "DTFA" form.
// The compiler knows no vocabulary: it checks only the token and statement
// syntax, so keyword errors show when the compiled file is read.
#pragma once
#include <vector>

#include "LibCompile/DefFileFormA.h"

// Reads size bytes of text from the file's current position and appends the
// compiled image to out. Messages go to the sink (or TraceNotify).
bool CompileDefinitionText(BoundedFile& file, u32 size, std::vector<u8>& out, DefErrorSink sink, void* context);
