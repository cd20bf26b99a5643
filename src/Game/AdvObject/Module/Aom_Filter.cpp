/*
 * Runs a family of picture filters through one class, steered by a table that gives the number,
 * width and sign of each type's values. Script operands, the saved record and the parameter block
 * are all converted to or from the same m_value array by those widths. Restore then loads what
 * some types need besides numbers: a palette, a displacement map or the flare pictures. It has to
 * follow ReadData or SetParam, because neither of them loads anything. Draw filters the target in
 * place, or filters into scratch and blends the result back.
 */
#include "Game/AdvObject/Module/Aom_Filter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "Game/AdvObject/ObjectPicture.h"
#include "Game/AppGlobals.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/BufferIo.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibFilter/Brightness.h"
#include "LibFilter/BrightnessInvert.h"
#include "LibFilter/GrayScale.h"
#include "LibFilter/HueSaturation.h"
#include "LibFilter/LensFlare.h"
#include "LibFilter/Monotone.h"
#include "LibFilter/Mosaic.h"
#include "LibFilter/Negative.h"
#include "LibFilter/Replace.h"
#include "LibFilter/Smooth.h"
#include "LibFilter/Zigzag.h"
#include "LibGame/Picture004.h"
#include "LibGame/VarcArchive.h"

namespace {

// type, name, count, widths, signed, operand widths, operand bytes, area list
const FilterTypeInfo kFilterTypes[] = {
    {100, "Filter-Smooth", 2, {2, 2}, false, {1, 1}, 2, false},
    {101, "Filter-Negative", 0, {}, false, {}, 0, true},
    {102, "Filter-HueSatura", 2, {2, 2}, true, {2, 2}, 4, true},
    {103, "Filter-Brightness", 1, {2}, true, {2}, 2, true},
    {104, "Filter-GrayScale", 0, {}, false, {}, 0, true},
    {105, "Filter-Monotone", 1, {4}, false, {4}, 4, true},
    {106, "Filter-RotateScale", 0, {}, false, {}, 0, false},
    {107, "Filter-Color", 1, {4}, false, {3}, 3, true},
    {108, "Filter-BrightnessInvert", 0, {}, false, {}, 0, true},
    {109, "Filter-LensFlare", 5, {4, 4, 4, 4, 4}, true, {4, 4, 4, 4, 4}, 20, true},
    {110, "Filter-Mosaic", 2, {2, 2}, false, {2, 2}, 4, false},
    {111, "Filter-Zigzag", 7, {4, 4, 4, 4, 4, 4, 4}, true, {4, 4, 4, 4, 4, 4, 4}, 32, false},
    {112, "Filter-Replace", 4, {4, 4, 4, 4}, true, {4, 4, 4, 4}, 16, false},
};

constexpr u32 kPaletteEntries = 256;

u32 ParamBytes(const FilterTypeInfo& info) {
  u32 n = 0;
  for (u32 i = 0; i < info.count; ++i) n += info.width[i];
  return n;
}

// Copies through memcpy because packed values may be unaligned. Two bytes FF FF give -1 when
// signed and 65535 when not; a single byte is read as unsigned whatever isSigned says, and other
// widths read four bytes.
i32 LoadValue(const u8* p, u32 width, bool isSigned) {
  if (width == 1) return p[0];
  if (width == 2) {
    u16 v;
    std::memcpy(&v, p, 2);
    return isSigned ? static_cast<i16>(v) : v;
  }
  i32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// Keeps just the low bytes of v; a negative value survives the round trip if LoadValue reads it
// back as signed.
void StoreValue(u8* p, i32 v, u32 width) {
  if (width == 1)
    p[0] = static_cast<u8>(v);
  else if (width == 2) {
    const u16 x = static_cast<u16>(v);
    std::memcpy(p, &x, 2);
  } else {
    std::memcpy(p, &v, 4);
  }
}

// A begin angle in hundredths of a turn as a 16.16 phase.
u32 PhaseOf(i32 beginAngle) { return static_cast<u32>(static_cast<i64>(beginAngle) * 65536 / 100); }

}  // namespace

// The row is found by subtraction, so the table must stay in type order without gaps; a new type
// also needs the range constants to match.
const FilterTypeInfo* GetFilterTypeInfo(u32 type) {
  if (type < kFirstFilterType || type > kLastFilterType) return nullptr;
  return &kFilterTypes[type - kFirstFilterType];
}

// The saved form packs opacity in two bytes and blend in one, while the block holds both in a
// four-byte word. Type 102, with two 2-byte values, takes 7 bytes saved and 8 as a block.
u32 FilterSavedSize(const FilterTypeInfo& info) { return 3 + ParamBytes(info); }
u32 FilterBlockSize(const FilterTypeInfo& info) { return 4 + ParamBytes(info); }

// Turns script operands into the saved layout that ReadData takes in. With sizeOut set it only
// reports the operand size and looks at no other pointer. Otherwise out must have room for
// FilterSavedSize bytes, as its length is not checked here.
bool FilterArgConverter(u32 type, u8* out, const u8* operands, u32 available, u16 opacity, u16 blend, u32* sizeOut) {
  const FilterTypeInfo* info = GetFilterTypeInfo(type);
  if (!info) {
    TRACE_ERROR();
    return false;
  }
  if (sizeOut) {
    *sizeOut = info->operandBytes;
    return true;
  }
  if (!out || (info->operandBytes > 0 && (!operands || available < info->operandBytes))) {
    TRACE_ERROR();
    return false;
  }
  StoreValue(out, opacity, 2);
  out[2] = static_cast<u8>(blend);
  u8* o = out + 3;
  // Handled apart because its operand width is 3, for which LoadValue would read four bytes.
  // Operands 0x11, 0x22, 0x33 become 0x332211.
  if (type == 107) {
    // Red, green, blue as one colour word with a zero top byte.
    const i32 colour = operands[0] | operands[1] << 8 | operands[2] << 16;
    StoreValue(o, colour, 4);
    return true;
  }
  const u8* in = operands;
  // Operands can be narrower than the stored values: the two single bytes of type 100 widen to two
  // bytes each.
  for (u32 i = 0; i < info->count; ++i) {
    StoreValue(o, LoadValue(in, info->operandWidth[i], info->isSigned), info->width[i]);
    in += info->operandWidth[i];
    o += info->width[i];
  }
  return true;
}

// Reads the whole record into locals first, so a short one leaves the module's values as they
// were.
bool CModule_FilterBase::ReadData(const u8** cursor, u32* remaining, u16* crc) {
  u16 opacity = 0;
  u8 blend = 0;
  u8 raw[4 * kFilterParamMax];
  const u32 bytes = ParamBytes(m_info);
  if (!BufferRead(cursor, remaining, &opacity, 2, crc) || !BufferRead(cursor, remaining, &blend, 1, crc) ||
      (bytes > 0 && !BufferRead(cursor, remaining, raw, bytes, crc))) {
    TRACE_ERROR();
    return false;
  }
  m_opacity = opacity;
  m_blend = blend;
  const u8* p = raw;
  for (u32 i = 0; i < m_info.count; ++i) {
    m_value[i] = LoadValue(p, m_info.width[i], m_info.isSigned);
    p += m_info.width[i];
  }
  return true;
}

bool CModule_FilterBase::WriteData(u8** cursor, u32* room, u16* crc) {
  u8 raw[3 + 4 * kFilterParamMax];
  StoreValue(raw, m_opacity, 2);
  raw[2] = m_blend;
  u8* p = raw + 3;
  for (u32 i = 0; i < m_info.count; ++i) {
    StoreValue(p, m_value[i], m_info.width[i]);
    p += m_info.width[i];
  }
  if (!BufferWrite(cursor, room, raw, GetDataSize(), crc)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// The first word holds opacity in its low 16 bits and blend in the next 8; the top byte is
// dropped. 0x00020080 gives opacity 128 and blend 2. A palette or map loaded earlier stays in use
// until Restore runs.
bool CModule_FilterBase::SetParam(const void* block, u32 size) {
  if (!block || size != FilterBlockSize(m_info)) {
    TRACE_ERROR();
    return false;
  }
  const u8* b = static_cast<const u8*>(block);
  u32 word;
  std::memcpy(&word, b, 4);
  m_opacity = static_cast<u16>(word);
  m_blend = static_cast<u8>(word >> 16);
  const u8* p = b + 4;
  for (u32 i = 0; i < m_info.count; ++i) {
    m_value[i] = LoadValue(p, m_info.width[i], m_info.isSigned);
    p += m_info.width[i];
  }
  return true;
}

bool CModule_FilterBase::GetParam(void* block, u32 size) {
  if (!block || size != FilterBlockSize(m_info)) {
    TRACE_ERROR();
    return false;
  }
  u8* b = static_cast<u8*>(block);
  const u32 word = m_opacity | static_cast<u32>(m_blend) << 16;
  std::memcpy(b, &word, 4);
  u8* p = b + 4;
  for (u32 i = 0; i < m_info.count; ++i) {
    StoreValue(p, m_value[i], m_info.width[i]);
    p += m_info.width[i];
  }
  return true;
}

// Value 7 selects the entry "pal0007.pal". The entries go into a fresh buffer that is swapped in
// only when exactly 256 were read, so a failure keeps the earlier palette.
bool CModule_FilterBase::LoadPalette() {
  char archive[512], entry[32];
  std::snprintf(archive, sizeof archive, "%spal.arc", DataFolder());
  std::snprintf(entry, sizeof entry, "pal%04u.pal", static_cast<u32>(m_value[0]));
  SrcPos pos = SRCPOS;
  BoundedFile file;
  const int code = VarcOpenEntry(&file, archive, entry, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (code != 0) {
    Trace(&pos, 0, "error.");
    TraceMessageBox(&pos, MainWindow(), plat::MB_ICONERROR, nullptr, "パレットを開けませんでした。\n%s : %s (%d)",
                    archive, entry, code);
    return false;
  }
  std::vector<u8> entries(4 * kPaletteEntries);
  u32 count = 0;
  const bool read = LoadRiffPalette(&file, entries.data(), &count);
  file.Close();
  if (!read || count != kPaletteEntries) {
    Trace(&pos, 0, "error.");
    TraceMessageBox(&pos, MainWindow(), plat::MB_ICONERROR, nullptr, "パレットを読み込めませんでした。\n%s : %s",
                    archive, entry);
    return false;
  }
  m_palette.swap(entries);
  return true;
}

// Reloads only when the id differs from the map held. Map and id are replaced together after a
// successful load, so they always match.
bool CModule_FilterBase::LoadMap() {
  const u32 id = static_cast<u32>(m_value[0]);
  if (m_map && m_mapId == id) return true;
  auto map = std::make_unique<AlphaSurface>();
  if (!LoadMaskPlane(map.get(), id)) {
    TRACE_ERROR();
    return false;
  }
  m_map = std::move(map);
  m_mapId = id;
  return true;
}

// A missing palette or map makes this fail, but missing flare pictures are only traced and the
// result is still true.
bool CModule_FilterBase::Restore() {
  if (m_info.type == 105) return LoadPalette();
  if (m_info.type == 112) return LoadMap();
  if (m_info.type == 109) {
    // The flare's elements come with the environment pictures, loaded once;
    // without them the flare draws nothing.
    Picture004& flare = GetLensFlarePicture();
    if (flare.GetCount() == 0 && !LoadEnvironmentNamedPicture(&flare, kLensFlarePictureName)) {
      flare.Release();
      TRACE_ERROR();
    }
  }
  return true;
}

bool CModule_FilterBase::GetInfoString(char* text, u32 size) {
  // Succeeds without writing to text, so the caller's buffer keeps its old content.
  if (m_info.type == 106) return true;
  if (!text || size == 0) return false;
  const char* blend = GetBlendModeName(m_blend);
  const u32 op = m_opacity;
  const i32* v = m_value;
  switch (m_info.type) {
    case 100:
      std::snprintf(text, size, "Opacity=%u, Blend=%s, XRange=%u, YRange=%u", op, blend, v[0], v[1]);
      break;
    case 102: std::snprintf(text, size, "Opacity=%u, Blend=%s, Hue=%d, Satura=%d", op, blend, v[0], v[1]); break;
    case 103: std::snprintf(text, size, "Opacity=%u, Blend=%s, Brightness=%d", op, blend, v[0]); break;
    case 105: std::snprintf(text, size, "Opacity=%u, Blend=%s, Palette=%u", op, blend, v[0]); break;
    case 107:
      std::snprintf(text, size, "Opacity=%u, Blend=%s, R=%u, G=%u, B=%u", op, blend, v[0] & 255, (v[0] >> 8) & 255,
                    (v[0] >> 16) & 255);
      break;
    case 109:
      std::snprintf(text, size, "Opacity=%u, Blend=%s, LightX=%d, LightY=%d, CenterX=%d, CenterY=%d, Power=%u", op,
                    blend, v[0], v[1], v[2], v[3], static_cast<u32>(v[4]));
      break;
    case 110: std::snprintf(text, size, "Opacity=%u, Blend=%s, Width=%u, Height=%u", op, blend, v[0], v[1]); break;
    case 111:
      std::snprintf(text, size,
                    "Opacity=%u, Blend=%s, CenterX=%d, CenterY=%d, Direction=%d, Distance=%d, Freq=%d, "
                    "BeginAngle=%d, Reduc=%d",
                    op, blend, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
      break;
    case 112:
      std::snprintf(text, size, "Opacity=%u, Blend=%s, MapID=%u, Direction=%d, Distance=%d, BeginAngle=%d", op,
                    blend, static_cast<u32>(v[0]), v[1], v[2], v[3]);
      break;
    default: std::snprintf(text, size, "Opacity=%u, Blend=%s", op, blend); break;
  }
  return true;
}

// Direction is in tenths of a degree, 3600 to the turn, and the results are 16.16 fixed point.
// Distance 10 at direction 0 gives (0, 655360); at 900 it points along negative x. The scaled
// product must fit an i32, which keeps distance below 32768 in size.
void CModule_FilterBase::DirectionAmplitude(i32 direction, i32 distance, i32* ampX, i32* ampY) {
  const float theta = static_cast<float>(direction) * 6.2831853f / 3600.0f;
  *ampX = static_cast<i32>(-std::sin(theta) * static_cast<float>(distance) * 65536.0f);
  *ampY = static_cast<i32>(std::cos(theta) * static_cast<float>(distance) * 65536.0f);
}

// Returns false for types 106, 107 and 109, which Draw deals with before coming here, and when a
// needed palette or map is absent.
bool CModule_FilterBase::RunFilter(CDDS* dst, Rect* out, CDDS* src, const Rect* rect, const AreaList* areas) {
  const i32* v = m_value;
  switch (m_info.type) {
    case 100: return FilterSmooth(dst, out, src, rect, v[0], v[1]);
    case 101: return FilterNegative(dst, out, src, rect, areas);
    case 102: return FilterHueSaturation(dst, out, src, rect, areas, v[0], v[1]);
    case 103: return FilterBrightness(dst, out, src, rect, areas, v[0]);
    case 104: return FilterGrayScale(dst, out, src, rect, areas);
    case 105:
      if (m_palette.size() != 4 * kPaletteEntries) return false;
      return FilterMonotone(dst, out, src, rect, areas, m_palette.data());
    case 108: return FilterBrightnessInvert(dst, out, src, rect, areas);
    case 110: return FilterMosaic(dst, out, src, rect, v[0], v[1]);
    case 111: {
      i32 ax, ay;
      DirectionAmplitude(v[2], v[3], &ax, &ay);
      // Hundredths to 16.16: 150 becomes 98304. The 64-bit product keeps large values from
      // overflowing before the division.
      const i32 frequency = static_cast<i32>(static_cast<i64>(v[4]) * 65536 / 100);
      return FilterZigzag(dst, out, src, rect, v[0], v[1], ax, ay, frequency, PhaseOf(v[5]));
    }
    case 112: {
      if (!m_map || !m_map->GetPlane()) return false;
      // The map is read at the rectangle's own coordinates: it must cover them.
      if (!rect || rect->left < 0 || rect->top < 0 || static_cast<u32>(rect->right) > m_map->GetWidth() ||
          static_cast<u32>(rect->bottom) > m_map->GetHeight()) {
        TRACE_ERROR();
        return false;
      }
      i32 ax, ay;
      DirectionAmplitude(v[1], v[2], &ax, &ay);
      return FilterReplace(dst, out, src, rect, m_map->GetTopRow(), m_map->GetPitch(), nullptr, ax, ay,
                           PhaseOf(v[3]));
    }
    default: return false;
  }
}

bool CModule_FilterBase::Draw(CDDS* dst, u8*, i32, CDDS* scratch, u8*, i32, const Rect* bounds,
                              const AreaList* areas) {
  if (!dst || !bounds) return true;
  const u32 type = m_info.type;
  if (type == 106) return true;
  if (type == 107) {
    const Rect mask{0, 0, bounds->right - bounds->left, bounds->bottom - bounds->top};
    BlendFillMask(dst, nullptr, 0, nullptr, bounds->left, bounds->top, static_cast<u32>(m_value[0]), nullptr, 0,
                  &mask, m_opacity, m_blend, areas);
    return true;
  }
  if (type == 109) {
    const Point light{m_value[0], m_value[1]}, centre{m_value[2], m_value[3]};
    // Percent to a scale where 256 is full: 50 gives 128. The flare is drawn straight onto dst,
    // and m_opacity and m_blend play no part.
    const i32 power = static_cast<i32>(static_cast<i64>(static_cast<u32>(m_value[4])) * 256 / 100);
    FilterLensFlareDraw(dst, nullptr, dst, bounds, areas, &light, &centre, power);
    return true;
  }
  // For types whose table row has no area list, the filter covers all of bounds and the blend
  // below ignores areas too.
  const AreaList* list = m_info.areaList ? areas : nullptr;
  // At full opacity with blend 0 the result simply replaces the picture, so no scratch surface is
  // needed.
  if (m_opacity >= 256 && m_blend == 0) {
    RunFilter(nullptr, nullptr, dst, bounds, list);
    return true;
  }
  if (!scratch) return true;
  Rect out{0, 0, 0, 0};
  if (!RunFilter(scratch, &out, dst, bounds, list)) return true;
  // The result is taken from the top-left corner of scratch, while out tells where it belongs in
  // dst. An out of (40, 30, 140, 80) blends a 100 by 50 source at (40, 30).
  const Rect src{0, 0, out.right - out.left, out.bottom - out.top};
  if (m_info.areaList)
    BlendBltList(dst, nullptr, 0, nullptr, out.left, out.top, scratch, nullptr, 0, &src, m_opacity, m_blend, nullptr,
                 areas);
  else
    BlendBlt(dst, nullptr, 0, nullptr, out.left, out.top, scratch, 0, 0, nullptr, 0, &src, m_opacity, m_blend,
             nullptr);
  return true;
}
