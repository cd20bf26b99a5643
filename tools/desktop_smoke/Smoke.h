// What the smoke run and the demo walk share: the printed checks and the
// colour comparison.
#pragma once
#include <cstdint>
#include <string>

namespace smoke {

// Prints "ok   what" or "FAIL what"; failures are counted.
void Check(bool ok, const std::string& what);
int Failures();
// Whether each channel is within tol of the wanted colour (0xRRGGBB).
bool Near(uint32_t got, uint32_t want, int tol = 8);

// The demo walk on the install folder (tools/desktop_smoke/Walk.cpp); the exit status.
int RunWalk(const std::string& install);

}  // namespace smoke
