#include "Platform/Screen.h"

#include "Platform/System.h"

namespace plat {

WorkArea GetDesktopWorkArea() { return Sys().Screen().GetWorkArea(); }

}  // namespace plat
