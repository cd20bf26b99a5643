#include "Game/WindowControl/ScreenArt.h"

#include <string>

#include "Game/AppGlobals.h"
#include "Game/EngineContext.h"
#include "Game/FrameSurfaces.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibGame/VarcLoader.h"

ScreenArtState& GetScreenArtState() { return *Engine().screens; }
ScreenHostHooks& GetScreenHostHooks() { return *Engine().screens->hooks; }

bool LoadWindowArt(Picture004* picture, const char* folder, const char* archive, const char* entry) {
  if (!picture) {
    TRACE_ERROR();
    return false;
  }
  picture->Release();
  const std::string path = std::string(folder ? folder : DataFolder()) + archive;
  VarcLoader loader;
  if (loader.Open(path.c_str(), entry) != 0 || loader.LoadPicture(picture) != 0 || picture->GetCount() == 0) {
    picture->Release();
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool BlitArt(CDDS* frame, const Rect& src, i32 x, i32 y, i32 opacity, u32 mode) {
  CDDS* target = GetDrawTarget();
  if (!frame || !target) return false;
  return BlendBltList(target, target->GetAlpha(), static_cast<i32>(target->GetAlphaPitch()), nullptr, x, y, frame,
                      frame->GetAlpha(), static_cast<i32>(frame->GetAlphaPitch()), &src, opacity, mode, nullptr,
                      GetFrameUpdateList());
}

bool BlitArtFrame(CDDS* frame, i32 x, i32 y, i32 opacity) {
  if (!frame) return false;
  const Rect src{0, 0, frame->GetWidth(), frame->GetHeight()};
  return BlitArt(frame, src, x, y, opacity);
}
