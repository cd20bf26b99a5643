// The static filter modules (types 100 to 112): each runs one image filter
// over what its object shows and blends the result back with its own
// opacity and blend mode. They hold no time. One class per type, all made
// from one template over the type's row of the family table.
#pragma once
#include <memory>
#include <vector>

#include "Game/AdvObject/AdvObjectModule.h"
#include "LibGame/AlphaSurface.h"

inline constexpr u32 kFirstFilterType = 100;
inline constexpr u32 kLastFilterType = 112;
inline constexpr u32 kFilterParamMax = 7;

// One row of the family table.
struct FilterTypeInfo {
  u32 type;
  const char* name;
  u32 count;                   // parameters
  u8 width[kFilterParamMax];   // bytes of each parameter in the saved form
  bool isSigned;
  u8 operandWidth[kFilterParamMax];  // bytes each takes in a command's operands
  u32 operandBytes;            // operand bytes the type takes in all
  bool areaList;               // per-pixel: runs over the area list, passive
};
// The row of a type, or null outside 100..112.
const FilterTypeInfo* GetFilterTypeInfo(u32 type);
// Saved size (3 + parameters) and parameter-block size (4 + parameters).
u32 FilterSavedSize(const FilterTypeInfo& info);
u32 FilterBlockSize(const FilterTypeInfo& info);

// Turns a command's filter operands into the module's saved form. With
// sizeOut only the operand size is stored; otherwise false when fewer than
// that many bytes are available.
bool FilterArgConverter(u32 type, u8* out, const u8* operands, u32 available, u16 opacity, u16 blend, u32* sizeOut);

class CModule_FilterBase : public CModule {
 public:
  explicit CModule_FilterBase(const FilterTypeInfo& info) : m_info(info) {}
  u32 GetDataSize() override { return FilterSavedSize(m_info); }
  bool ReadData(const u8** cursor, u32* remaining, u16* crc) override;
  bool WriteData(u8** cursor, u32* room, u16* crc) override;
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return m_info.type; }
  const char* GetName() override { return m_info.name; }
  u32 GetFlags() override { return m_info.areaList ? kFlagPassive : 0; }
  u32 GetDirtyRect(Rect*) override { return kDirtyWhole; }
  bool SetParam(const void* block, u32 size) override;
  bool GetParam(void* block, u32 size) override;
  bool Draw(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha, i32 scratchAlphaPitch,
            const Rect* bounds, const AreaList* areas) override;

  u16 GetOpacity() const { return m_opacity; }
  u8 GetBlend() const { return m_blend; }
  i32 GetValue(u32 i) const { return i < kFilterParamMax ? m_value[i] : 0; }
  // Type 105: the 256 palette entries (4 bytes each), empty before Restore.
  const std::vector<u8>& GetPalette() const { return m_palette; }
  // Type 112: the held map and its id (-1 none).
  const AlphaSurface* GetMap() const { return m_map.get(); }
  u32 GetMapId() const { return m_mapId; }
  // Amplitudes (16.16) of a direction in tenths of a degree and a distance.
  static void DirectionAmplitude(i32 direction, i32 distance, i32* ampX, i32* ampY);

 private:
  bool RunFilter(CDDS* dst, Rect* out, CDDS* src, const Rect* rect, const AreaList* areas);
  bool LoadPalette();
  bool LoadMap();

  const FilterTypeInfo& m_info;
  u16 m_opacity = 256;
  u8 m_blend = 0;
  i32 m_value[kFilterParamMax] = {};
  std::vector<u8> m_palette;
  std::unique_ptr<AlphaSurface> m_map;
  u32 m_mapId = 0xFFFFFFFFu;
};

template <u32 Type>
class CModule_Filter : public CModule_FilterBase {
 public:
  static_assert(Type >= kFirstFilterType && Type <= kLastFilterType);
  static constexpr u32 kType = Type;
  CModule_Filter() : CModule_FilterBase(*GetFilterTypeInfo(Type)) {}
};

using CModule_Filter_Smooth = CModule_Filter<100>;
using CModule_Filter_Negative = CModule_Filter<101>;
using CModule_Filter_HueSatura = CModule_Filter<102>;
using CModule_Filter_Brightness = CModule_Filter<103>;
using CModule_Filter_GrayScale = CModule_Filter<104>;
using CModule_Filter_Monotone = CModule_Filter<105>;
using CModule_Filter_RotateScale = CModule_Filter<106>;
using CModule_Filter_Color = CModule_Filter<107>;
using CModule_Filter_BrightnessInvert = CModule_Filter<108>;
using CModule_Filter_LensFlare = CModule_Filter<109>;
using CModule_Filter_Mosaic = CModule_Filter<110>;
using CModule_Filter_Zigzag = CModule_Filter<111>;
using CModule_Filter_Replace = CModule_Filter<112>;
