#include "Game/SystemInfoDump.h"

// Both dumps write no data yet: their groups come with the debug overlay work.
bool SystemInfo(plat::File*, void*) { return true; }
bool ExitStateDump(plat::File*, void*) { return true; }
