// "MOZ0" mosaic-area data: a checksummed index of area records, read through
// callbacks or from memory into a list of areas in file order.
#pragma once
#include <vector>

#include "LibApp/Types.h"
#include "LibDx/MosaicAreaEs.h"

// Bounds of an area moved by `offset` (null: none); all 0 for other kinds.
void GetMosaicAreaBounds(Rect* out, const MosaicArea& area, const Point* offset);

constexpr u32 kMosaicMaxAreas = 1024;

class MosaicAreaFile {
 public:
  using ReadFn = int (*)(void* buffer, u32 length, void* context);
  using SeekFn = int (*)(u32 offset, void* context);
  using TellFn = int (*)(u32* offset, void* context);

  MosaicAreaFile() = default;
  virtual ~MosaicAreaFile();

  void Clear();
  // 0, or 2 memory, 3 argument, 5 magic, 6 count/kind/CRC/area size, 7 data
  // ends early, 12 seek beyond the data, 15 too many areas. A failed read
  // leaves the list empty.
  int Read(ReadFn read, SeekFn seek, TellFn tell, void* context);
  int ReadFromMemory(const void* data, u32 size);
  int AddArea(u8 kind, const i32 record[4]);
  u32 GetCount() const { return static_cast<u32>(m_areas.size()); }
  // Copies area `index` (file order); false beyond the count.
  bool GetArea(MosaicArea* out, u32 index) const;

 private:
  std::vector<MosaicArea> m_areas;
};
