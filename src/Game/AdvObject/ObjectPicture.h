// Loading the picture of a display object by bank: backgrounds, bust-ups and
// faces from their loose files, the environment pictures from "env.arc".
#pragma once
#include "LibApp/Types.h"

class Picture004;

// Banks 1 to 5; 0, 6 and above are refused here (0 and 6 have no file).
bool LoadObjectPicture(Picture004* picture, u32 bank, u32 number);
// Frame `frame` of "seo.4ag" in "env.arc" into frame 0 of the picture.
bool LoadEnvironmentFrame(Picture004* picture, u32 frame);
// Every frame of "deo-%04u.4ag" (number) in "env.arc".
bool LoadEnvironmentPicture(Picture004* picture, u32 number);
// Every frame of the named picture in "env.arc".
bool LoadEnvironmentNamedPicture(Picture004* picture, const char* entry);
