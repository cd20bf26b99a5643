// LibDx's process-wide state: the drawing device (whether it exists, its
// users, the primary surface), the display's channel layout and the
// paletted-image blitters installed for the display depth. The program's
// engine context holds one; a context made later takes over until it goes
// away, so a test starts from a fresh one. Programs without a context (tools,
// benchmarks) share one default.
#pragma once
#include "LibDx/DD.h"
#include "LibDx/PalettedBlit.h"

class LibDxContext {
 public:
  LibDxContext();
  // The context made before this one is live again.
  ~LibDxContext();
  LibDxContext(const LibDxContext&) = delete;
  LibDxContext& operator=(const LibDxContext&) = delete;

  struct Device {
    bool exists = false;
    u32 users = 0;                     // drawing objects alive; the last one releases the device
    plat::Surface* primary = nullptr;  // not owned
  } device;
  DisplayFormatInfo displayFormat{};
  struct PalettedBlitters {
    PalettedBlitFn blit = PalettedBlit24;
    PalettedAlphaBlitFn blitAlpha = PalettedBlitAlpha24;
  } paletted;

 private:
  struct Detached {};
  explicit LibDxContext(Detached);
  friend LibDxContext& LibDx();

  LibDxContext* previous = nullptr;
  bool live = false;
};

// The live context.
LibDxContext& LibDx();
