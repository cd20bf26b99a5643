// The state dumps written into the log at start-up and at exit.
#pragma once

namespace plat {
class File;
}

// Start-up system information (record kind 0x10002).
bool SystemInfo(plat::File* file, void* arg);
// State at exit (record kind 0x10004).
bool ExitStateDump(plat::File* file, void* arg);
