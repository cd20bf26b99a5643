// Random noise: specks read in sequence from a fixed table of random bytes
// (the same in every run), laid over the picture with one of the blend modes
// at a level. The table is also read by other effects as signed bytes.
#pragma once
#include "LibApp/Types.h"
#include "LibDx/AreaList.h"

class CDDS;

constexpr u32 kNoiseTableSize = 0x40000;
constexpr u32 kNoiseTableMask = kNoiseTableSize - 1;
constexpr u32 kNoiseModeCount = 6;
// As a seed: draw the starting index from the engine's generator.
constexpr u32 kNoiseRandomSeed = 0xFFFFFFFFu;

// Low bytes of successive values of the unseeded engine generator.
extern const u8 (&NoiseTable)[kNoiseTableSize];

// level 0..256 is the noise's opacity; seed the starting index into the
// table; mode 0 Normal, 1 Add, 2 Multiply, 3 Screen, 4 SignedAdd, 5 Normal.
// A mode above 5 is refused.
bool FilterRandomNoise(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, bool colour, i32 level, u32 seed,
                       u32 mode);
// The plain pair of kernel tables is current from the start.
void SelectNoiseTables(bool useFast);
