// Vector row kernels behind the axis-aligned blit and the masked fill.
// A row kernel gives exactly the pixels of the scalar PixelOp loop it replaces.
#pragma once
#include "LibApp/Types.h"
#include "LibDx/BlendParams.h"
#include "LibDx/CpuFeatures.h"

// kRowLevel: the level-table rows; srcAlpha then points to a LevelRowInput,
// and the source is the base: out = s + (((b - s) inv) >> 8) per channel
// with inv = inverse[alpha byte].
enum BlendRowKind : u32 { kRowOpaque = 0, kRowOpacity = 1, kRowSourceAlpha = 2, kRowLevel = 3, kRowKindCount = 4 };

struct LevelRowInput {
  const u8* alpha;     // the row's alpha bytes
  const u32* inverse;  // 256 entries: 256 minus the weight, 0 for a weight of 255
};

// out, src, back: first pixel of the row; srcAlpha: its alpha bytes (kRowSourceAlpha only).
using BlendRowFn = void (*)(u8* out, const u8* src, const u8* back, const u8* srcAlpha, i32 count, i32 opacity,
                            const Channels16* ch);

// [fast set][mode with own kernels][format: 0 = 16, 1 = 24, 2 = 32 bits][kind]; null: no vector kernel.
struct BlendRowTable {
  BlendRowFn fn[2][kBlendModeCount][3][kRowKindCount];
};

// The row kernel for a call at the current vector level (CpuFeatures.h), or
// null when the scalar loop must run.
BlendRowFn GetBlendRow(bool fast, u32 mode, u32 bytesPerPixel, u32 kind);

// Each level's own kernels (null entries where it has none); only the
// selection asks, and only for a level the processor runs.
const BlendRowTable* GetSse2BlendRows();
const BlendRowTable* GetAvx2BlendRows();
