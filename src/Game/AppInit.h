// Application initialisation and shut-down, in their least form so far: the
// subsystems they bring up are not in place yet.
#pragma once
#include "LibApp/Types.h"
#include "Platform/MessageBox.h"

// 0 on success, else the exit code of the failing step.
u32 InitApplication();
// Runs when the main window goes away; ends with the quit message.
void ShutdownApplication(plat::WindowHandle window);
