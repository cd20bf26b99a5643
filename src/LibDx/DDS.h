// The drawing surface of the whole program: a device surface with its size,
// an optional source colour key, an optional 8-bit alpha plane in ordinary
// memory and the mosaic areas that travel with the picture. Blitters and
// filters lock a surface and work on its bits; the device only creates,
// fills, copies and flips.
#pragma once
#include "LibDx/DD.h"
#include "LibDx/MosaicAreaEs.h"

constexpr u32 kNoColorKey = 0xFFFFFFFFu;

class CDDS : public CDD {
 public:
  enum : u32 { kFlagColorKey = 0x1 };

  CDDS();
  ~CDDS() override;
  CDDS(const CDDS&) = delete;
  CDDS& operator=(const CDDS&) = delete;

  // Releases the surface, the mosaic areas and the alpha plane; the stored
  // colour key stays.
  virtual void Release();

  // Off-screen surface in the display format; caps 0 or DDSCAPS_SYSTEMMEMORY;
  // key kNoColorKey for none. A size of 0 fails.
  bool CreateSurface(i32 width, i32 height, u32 caps, u32 colorKey);
  // The primary surface (also kept process-wide); with backBuffers > 0 a flip chain.
  bool CreatePrimarySurface(u32 backBuffers);
  // Takes the primary surface's attached back buffer.
  bool CreateBackSurface();

  // Copies src of this surface to (x, y) of dest, with the source key when set.
  bool Draw(plat::Surface* dest, i32 x, i32 y, const Rect* src);
  // Bits at the rectangle's top-left (whole surface for null); a rectangle
  // outside the surface is refused. The pitch is in bytes and may exceed
  // width x bytes per pixel.
  bool Lock(u8** bits, i32* pitch, const Rect* rect);
  bool LockAndGetBitCount(u8** bits, i32* pitch, u32* bitCount, const Rect* rect);
  bool Unlock(const Rect* rect);

  static bool SetupDisplayFormat();
  bool GetPixelFormat(DDPixelFormat* format) const;

  // Colour fill with a display pixel value; a whole-surface fill (null
  // rectangle) also removes the mosaic areas.
  bool Cls(u32 pixel, const Rect* rect);
  bool ClsColor(u32 colorref, const Rect* rect);
  // Flips the primary surface.
  static bool Flip();
  // Copy (stretched, nearest) from src into this surface; DDBLT_KEYSRC keys it.
  bool Blt(const Rect* dst, CDDS* src, const Rect* srcRect, u32 flags);

  // Alpha plane: one byte per pixel, rows alignment-rounded (0 or a power of
  // two), contents undefined after creation.
  bool CreateAlpha(u32 alignment);
  void FreeAlpha();
  void FillAlpha(u32 value);

  // 1 on success, else the failing result.
  HRESULT GetDC(plat::SurfaceDC** dc);
  HRESULT ReleaseDC(plat::SurfaceDC* dc);
  HRESULT GetSurfaceDesc(DDSurfaceDesc* desc) const;

  i32 GetWidth() const { return m_width; }
  i32 GetHeight() const { return m_height; }
  bool HasColorKey() const { return (m_flags & kFlagColorKey) != 0; }
  u32 GetColorKey() const { return m_colorKey; }
  plat::Surface* GetSurface() const { return m_surface; }
  u8* GetAlpha() const { return m_alpha; }
  u32 GetAlphaPitch() const { return m_alphaPitch; }
  MosaicAreaEs& GetMosaicAreas() { return m_mosaic; }
  const MosaicAreaEs& GetMosaicAreas() const { return m_mosaic; }

  u32 m_colorKey = 0;
  u32 m_flags = 0;
  i32 m_width = 0;   // 0 for no surface and for the primary and back surfaces
  i32 m_height = 0;
  plat::Surface* m_surface = nullptr;
  u8* m_alpha = nullptr;
  u32 m_alphaPitch = 0;
  MosaicAreaEs m_mosaic;
};
