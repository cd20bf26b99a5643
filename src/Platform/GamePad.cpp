#include "Platform/GamePad.h"

#include "Platform/SystemState.h"

namespace plat {

PadSystem& GetPadSystem() { return Sys().Pads(); }

void SetPadForegroundQuery(PadForegroundQuery query) { Sys().Internal().padForegroundQuery = query; }

bool IsPadWindowForeground(WindowHandle window) {
  PadForegroundQuery query = Sys().Internal().padForegroundQuery;
  return query ? query(window) : true;
}

}  // namespace plat
