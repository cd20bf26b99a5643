// Colour-table toning: the luma of each pixel picks an entry of a 256-entry
// table (red, green, blue, unused), and the palette files those tables come from.
#pragma once
#include "LibDx/AreaList.h"

class BoundedFile;
class CDDS;

// The RIFF palette form: "RIFF", size, "PAL ", then one "data" chunk.
constexpr u32 kRiffPaletteMaxRiffSize = 1040;
constexpr u32 kRiffPaletteVersion = 0x0300;
constexpr u32 kRiffPaletteMaxEntries = 256;

// colourTable: 256 four-byte entries; null is refused.
bool FilterMonotone(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas,
                    const u8* colourTable);

// Whether every channel of a colour table is, in each half of the grey
// range, a sum over the grey level's two nibbles (ramps and other tables
// linear in the grey level are): such tables are looked up by byte shuffles,
// others entry by entry.
bool MonotoneTableSplitsByNibbles(const u8* colourTable);

// Reads a palette file at the file's position into entries (room for 256
// four-byte entries) and its entry count into count.
bool LoadRiffPalette(BoundedFile* file, u8* entries, u32* count);
