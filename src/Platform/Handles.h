// The layer's handle types, shared by every service.
#pragma once

namespace plat {

using WindowHandle = void*;  // null = no window

}  // namespace plat
