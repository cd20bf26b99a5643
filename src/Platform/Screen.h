// The desktop's geometry as start-up needs it before any window exists.
#pragma once
#include <cstdint>

namespace plat {

struct WorkArea {
  int left, top, right, bottom;
};

// The part of the primary monitor not taken by panels. Headless: the size
// KELMAR_SCREEN_SIZE gives ("WIDTHxHEIGHT"), else 1920x1080.
WorkArea GetDesktopWorkArea();

}  // namespace plat

namespace plat {

// The desktop's colour depth in bits. Headless: KELMAR_DESKTOP_BITS when set
// (so a test can ask for 8), else the display's depth.
uint32_t GetDesktopDepth();
// The screen's size (the whole monitor; headless the KELMAR_SCREEN_SIZE one).
void GetScreenSize(int* width, int* height);
// Bytes of physical memory; KELMAR_MEMORY_MB, when set, stands for the
// machine's figure (tests of the memory check).
uint64_t GetPhysicalMemory();
uint64_t GetVirtualMemory();

}  // namespace plat
