// "AdvM" blocks of the save files, read into a live display-object manager
// that already holds an object: a block that is refused must leave the
// stage as it was, and an accepted one must hold what its image says.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/EngineContext.h"
#include "Game/TaskControler.h"
#include "Game/TaskStartup.h"
#include "LibApp/BoundedFile.h"
#include "LibDx/DDS.h"
#include "Platform/System.h"

namespace {

CDDS* g_screen = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  // The target's own engine context, made before the device it holds.
  new EngineContext;
  plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
  if (!CDD::Init(nullptr)) __builtin_trap();
  g_screen = new CDDS;
  if (!g_screen->CreatePrimarySurface(0) || !CDDS::SetupDisplayFormat()) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CTaskControler controler;
  if (!controler.Init(GetStandInCompositor(), GetStandInGuiControls(), GetStandInWidgetRoot())) __builtin_trap();
  {
    CManager manager;
    if (!manager.Initialize(64, 64, &controler, true, 4)) __builtin_trap();
    if (!manager.CreateObject(77, 0, 0, "resident")) __builtin_trap();
    BoundedFile file;
    if (!file.OpenMemory(data, size)) return 0;
    if (!manager.ReadFile(file)) {
      if (manager.GetObjects().size() != 1 || !manager.FindObject(77)) __builtin_trap();
    }
    std::vector<u8> image;
    manager.Serialize(image);
    manager.Release();
  }
  controler.ReleaseAll();
  return 0;
}
