// Vector row kernels behind the axis-aligned blit and the masked fill.
// A row kernel gives exactly the pixels of the scalar PixelOp loop it replaces.
#pragma once
#include "LibApp/Types.h"
#include "LibDx/BlendParams.h"

enum BlendRowKind : u32 { kRowOpaque = 0, kRowOpacity = 1, kRowSourceAlpha = 2, kRowKindCount = 3 };

// out, src, back: first pixel of the row; srcAlpha: its alpha bytes (kRowSourceAlpha only).
using BlendRowFn = void (*)(u8* out, const u8* src, const u8* back, const u8* srcAlpha, i32 count, i32 opacity,
                            const Channels16* ch);

// [fast set][mode with own kernels][format: 0 = 16, 1 = 24, 2 = 32 bits][kind]; null: no vector kernel.
struct BlendRowTable {
  BlendRowFn fn[2][kBlendModeCount][3][kRowKindCount];
};

enum BlendSimdLevel : u32 { kSimdNone = 0, kSimdSse2 = 1, kSimdAvx2 = 2 };

// The highest level this processor runs.
u32 GetSupportedBlendSimdLevel();
// Chooses the row kernels (clamped to the supported level); returns the level set.
u32 SetBlendSimdLevel(u32 level);
u32 GetBlendSimdLevel();
// The row kernel for a call, or null when the scalar loop must run.
BlendRowFn GetBlendRow(bool fast, u32 mode, u32 bytesPerPixel, u32 kind);

const BlendRowTable* GetSse2BlendRows();
const BlendRowTable* GetAvx2BlendRows();
