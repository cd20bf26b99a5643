// The debug overlay: eight lines of live state written over a surface.
// Nothing in the program draws it; a developer build may.
#pragma once
#include <string>
#include <vector>

class CDDS;

// The eight lines as they would be drawn.
std::vector<std::string> DebugOverlayLines();
// Writes the lines at the surface's top-left, 18 pixels apart.
void DebugOverlay(CDDS* surface);
