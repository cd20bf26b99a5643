// What the process secures before anything else runs.
#pragma once

namespace plat {

// Opens /dev/null on whichever of descriptors 0 to 2 is closed, so that no
// file the program opens later becomes standard output or error.
void SecureStandardDescriptors();
// A write past a file-size limit or into a closed pipe fails with an error
// (EFBIG, EPIPE) instead of killing the process: SIGXFSZ and SIGPIPE are ignored.
void IgnoreWriteSignals();

}  // namespace plat
