// Failure returns that trace "error." at level 0 under a short path: a file
// names its path once, as `constexpr const char kTracePath[] = "LibGaf/PngLoader";`
// in its own unnamed namespace, and then writes `return FAIL(code);` or
// `FAIL_FALSE();`. Kept out of Trace.h because the test framework has a FAIL too.
#pragma once
#include "LibApp/Trace.h"

// Traces at this line and yields code.
#define FAIL(code) (TraceErrorAt(kTracePath, static_cast<u32>(__LINE__)), (code))
// Traces at this line and returns false.
#define FAIL_FALSE() return (TraceErrorAt(kTracePath, static_cast<u32>(__LINE__)), false)
// Traces at this line only.
#define TRACE_FAIL() TraceErrorAt(kTracePath, static_cast<u32>(__LINE__))
