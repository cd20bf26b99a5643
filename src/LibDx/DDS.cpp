#include "LibDx/DDS.h"

#include <new>

#include "LibApp/Trace.h"
#include "Platform/Debug.h"

namespace {

using plat::HRESULT;

// A surface that reports itself lost again right after a good restore would
// loop for ever; give up after this many rounds.
constexpr int kMaxRestoreRounds = 8;

u8 TrailingZeros(u32 mask) {
  if (mask == 0) return 0;
  return static_cast<u8>(__builtin_ctz(mask));
}

HRESULT Fail(const char* text, HRESULT hr) {
  plat::DebugOutput(text);
  CDD::ResultCheck(hr);
  return hr;
}

}  // namespace

CDDS::CDDS() = default;

CDDS::~CDDS() {
  CDDS::Release();
  m_mosaic.Destroy();
}

void CDDS::Release() {
  if (m_surface) {
    if (CDD::GetPrimary() == m_surface) CDD::SetPrimary(nullptr);
    m_surface->Release();
    m_surface = nullptr;
  }
  m_width = 0;
  m_height = 0;
  m_flags = 0;
  m_mosaic.Destroy();
  FreeAlpha();
}

bool CDDS::CreateSurface(i32 width, i32 height, u32 caps, u32 colorKey) {
  Release();
  plat::DirectDraw* device = CDD::GetDevice();
  plat::DDSurfaceDesc desc{};
  desc.size = 108;
  desc.flags = plat::DDSD_CAPS | plat::DDSD_HEIGHT | plat::DDSD_WIDTH;
  desc.height = static_cast<u32>(height);
  desc.width = static_cast<u32>(width);
  desc.caps = caps | plat::DDSCAPS_OFFSCREENPLAIN;
  HRESULT hr = device ? device->CreateSurface(&desc, &m_surface) : plat::DDERR_GENERIC;
  if (hr != plat::DD_OK) {
    m_surface = nullptr;
    Fail("CDDS::CreateSurface( CreateSurface )\n", hr);
    return false;
  }
  m_width = width;
  m_height = height;
  if (m_mosaic.Create(0, width, height) != MosaicAreaEs::kOk) {
    TRACE_ERROR();
    return false;
  }
  m_flags &= ~kFlagColorKey;
  m_colorKey = colorKey;
  if (colorKey == kNoColorKey) return true;
  m_flags |= kFlagColorKey;
  plat::DDColorKey key{colorKey, colorKey};
  hr = m_surface->SetColorKey(plat::DDCKEY_SRCBLT, &key);
  if (hr != plat::DD_OK) {
    Fail("CDDS::CreateSurface( SetColorKey )\n", hr);
    return false;
  }
  return true;
}

bool CDDS::CreatePrimarySurface(u32 backBuffers) {
  Release();
  plat::DirectDraw* device = CDD::GetDevice();
  plat::DDSurfaceDesc desc{};
  desc.size = 108;
  if (backBuffers > 0) {
    desc.flags = plat::DDSD_CAPS | plat::DDSD_BACKBUFFERCOUNT;
    desc.caps = plat::DDSCAPS_PRIMARYSURFACE | plat::DDSCAPS_FLIP | plat::DDSCAPS_COMPLEX;
    desc.backBufferCount = backBuffers;
  } else {
    desc.flags = plat::DDSD_CAPS;
    desc.caps = plat::DDSCAPS_PRIMARYSURFACE;
  }
  HRESULT hr = device ? device->CreateSurface(&desc, &m_surface) : plat::DDERR_GENERIC;
  if (hr != plat::DD_OK) {
    m_surface = nullptr;
    CDD::SetPrimary(nullptr);
    Fail("CDDS::CreatePrimarySurface()\n", hr);
    return false;
  }
  CDD::SetPrimary(m_surface);
  return true;
}

bool CDDS::CreateBackSurface() {
  Release();
  plat::DDSurface* primary = CDD::GetPrimary();
  HRESULT hr = primary ? primary->GetAttachedSurface(plat::DDSCAPS_BACKBUFFER, &m_surface) : plat::DDERR_GENERIC;
  if (hr != plat::DD_OK) {
    m_surface = nullptr;
    Fail("CDD::CreateBackSurface()\n", hr);
    return false;
  }
  return true;
}

bool CDDS::Draw(plat::DDSurface* dest, i32 x, i32 y, const Rect* src) {
  if (!dest || !src || !m_surface) return false;
  Rect d{x, y, x + (src->right - src->left), y + (src->bottom - src->top)};
  const u32 flags = plat::DDBLT_WAIT | (HasColorKey() ? plat::DDBLT_KEYSRC : 0u);
  for (int round = 0;; ++round) {
    HRESULT hr = dest->Blt(&d, m_surface, src, flags, nullptr);
    if (hr == plat::DD_OK) return true;
    if (hr != plat::DDERR_SURFACELOST || round == kMaxRestoreRounds) {
      CDD::ResultCheck(hr);
      return false;
    }
    if (m_surface->Restore() != plat::DD_OK) {
      plat::DebugOutput("CDDS::Draw( surface )\n");
      return false;
    }
    plat::DDSurface* primary = CDD::GetPrimary();
    if (primary && primary->Restore() != plat::DD_OK) {
      plat::DebugOutput("CDDS::Draw( Primary )\n");
      return false;
    }
  }
}

bool CDDS::Lock(u8** bits, i32* pitch, const Rect* rect) { return LockAndGetBitCount(bits, pitch, nullptr, rect); }

bool CDDS::LockAndGetBitCount(u8** bits, i32* pitch, u32* bitCount, const Rect* rect) {
  if (!m_surface) return false;
  HRESULT hr = m_surface->Lock(rect, bits, pitch, plat::DDLOCK_WAIT);
  if (hr != plat::DD_OK) {
    CDD::ResultCheck(hr);
    return false;
  }
  if (bitCount) *bitCount = m_surface->BytesPerPixel() * 8;
  return true;
}

bool CDDS::Unlock(const Rect* rect) {
  if (!m_surface) return false;
  HRESULT hr = m_surface->Unlock(rect);
  if (hr != plat::DD_OK) {
    CDD::ResultCheck(hr);
    return false;
  }
  return true;
}

bool CDDS::SetupDisplayFormat() {
  plat::DDSurface* primary = CDD::GetPrimary();
  plat::DDPixelFormat pf{};
  pf.size = 32;
  HRESULT hr = primary ? primary->GetPixelFormat(&pf) : plat::DDERR_GENERIC;
  if (hr != plat::DD_OK) {
    Fail("CDDS::GetPixelFormat()\n", hr);
    return false;
  }
  DisplayFormatInfo& f = DisplayFormat;
  f.redPos = TrailingZeros(pf.redMask);
  f.greenPos = TrailingZeros(pf.greenMask);
  f.bluePos = TrailingZeros(pf.blueMask);
  f.redMax = static_cast<u8>(pf.redMask >> f.redPos);
  f.greenMax = static_cast<u8>(pf.greenMask >> f.greenPos);
  f.blueMax = static_cast<u8>(pf.blueMask >> f.bluePos);
  // Cleared rather than left as they were, so a second set-up after a 16-bit
  // display cannot keep stale reductions.
  f.redReduce = f.greenReduce = f.blueReduce = 0;
  if (pf.rgbBitCount > 16) return true;
  f.redReduce = f.redMax == 31 ? 3 : 2;
  f.greenReduce = f.greenMax == 31 ? 3 : 2;
  f.blueReduce = f.blueMax == 31 ? 3 : 2;
  return true;
}

bool CDDS::GetPixelFormat(plat::DDPixelFormat* format) const {
  if (!format || !m_surface) return false;
  format->size = 32;
  HRESULT hr = m_surface->GetPixelFormat(format);
  if (hr != plat::DD_OK) {
    CDD::ResultCheck(hr);
    return false;
  }
  return true;
}

bool CDDS::Cls(u32 pixel, const Rect* rect) {
  if (!m_surface) return false;
  Rect whole;
  const Rect* target = rect;
  if (!rect) {
    plat::DDSurfaceDesc desc{};
    desc.size = 108;
    HRESULT hr = m_surface->GetSurfaceDesc(&desc);
    if (hr != plat::DD_OK) {
      CDD::ResultCheck(hr);
      return false;
    }
    whole = Rect{0, 0, static_cast<i32>(desc.width), static_cast<i32>(desc.height)};
    target = &whole;
  }
  plat::DDBltFx fx{100, pixel};
  for (int round = 0;; ++round) {
    // A primary surface takes screen coordinates; its whole fill needs none.
    HRESULT hr = m_surface->Blt(rect ? target : nullptr, nullptr, nullptr, plat::DDBLT_COLORFILL | plat::DDBLT_WAIT, &fx);
    if (hr == plat::DD_OK) break;
    if (hr != plat::DDERR_SURFACELOST || round == kMaxRestoreRounds) {
      CDD::ResultCheck(hr);
      return false;
    }
    plat::DebugOutput("CDDS::Cls()\n");
    if (m_surface->Restore() != plat::DD_OK) {
      plat::DebugOutput("CDDS::Cls()\n");
      return false;
    }
  }
  if (!rect) m_mosaic.Clear();
  return true;
}

bool CDDS::ClsColor(u32 colorref, const Rect* rect) { return Cls(CDD::RgbToPixel(colorref), rect); }

bool CDDS::Flip() {
  plat::DDSurface* primary = CDD::GetPrimary();
  if (!primary) return false;
  for (int round = 0;; ++round) {
    HRESULT hr = primary->Flip(nullptr, plat::DDFLIP_WAIT);
    if (hr == plat::DD_OK) return true;
    if (hr != plat::DDERR_SURFACELOST || round == kMaxRestoreRounds) {
      plat::DebugOutput("CDDS::Flip()\n");
      CDD::ResultCheck(hr);
      return false;
    }
    if (primary->Restore() != plat::DD_OK) {
      plat::DebugOutput("CDDS::Flip( praimary surface. )\n");
      return false;
    }
  }
}

bool CDDS::Blt(const Rect* dst, CDDS* src, const Rect* srcRect, u32 flags) {
  if (!m_surface || !src || !src->m_surface) return false;
  for (int round = 0;; ++round) {
    HRESULT hr = m_surface->Blt(dst, src->m_surface, srcRect, flags, nullptr);
    if (hr == plat::DD_OK) return true;
    if (hr != plat::DDERR_SURFACELOST || round == kMaxRestoreRounds) {
      CDD::ResultCheck(hr);
      return false;
    }
    if (src->m_surface->Restore() != plat::DD_OK) {
      plat::DebugOutput("CDDS::Blt( Source )\n");
      return false;
    }
    if (m_surface->Restore() != plat::DD_OK) {
      plat::DebugOutput("CDDS::Draw( Destination )\n");
      return false;
    }
  }
}

bool CDDS::CreateAlpha(u32 alignment) {
  FreeAlpha();
  if (m_width <= 0 || m_height <= 0) {
    TRACE_ERROR();
    return false;
  }
  const u64 m = alignment ? alignment - 1u : 0u;
  const u64 pitch = (static_cast<u64>(m_width) + m) & ~m;
  const u64 size = pitch * static_cast<u64>(m_height);
  m_alpha = size > 0 && pitch <= 0xFFFFFFFFu ? new (std::nothrow) u8[size] : nullptr;
  if (!m_alpha) {
    TRACE_ERROR();
    return false;
  }
  m_alphaPitch = static_cast<u32>(pitch);
  return true;
}

void CDDS::FreeAlpha() {
  delete[] m_alpha;
  m_alpha = nullptr;
  m_alphaPitch = 0;
}

void CDDS::FillAlpha(u32 value) {
  if (!m_alpha || m_width <= 0 || m_height <= 0) return;
  const u8 v = static_cast<u8>(value);
  for (i32 x = 0; x < m_width; ++x) m_alpha[x] = v;
  for (i32 y = 1; y < m_height; ++y) {
    u8* row = m_alpha + static_cast<u64>(y) * m_alphaPitch;
    for (i32 x = 0; x < m_width; ++x) row[x] = m_alpha[x];
  }
}

HRESULT CDDS::GetDC(plat::SurfaceDC** dc) {
  if (!dc) return plat::E_INVALIDARG;
  if (!m_surface) return plat::DDERR_GENERIC;
  for (int round = 0;; ++round) {
    HRESULT hr = m_surface->GetDC(dc);
    if (hr == plat::DD_OK) return 1;
    if (hr != plat::DDERR_SURFACELOST || round == kMaxRestoreRounds) {
      CDD::ResultCheck(hr);
      return hr;
    }
    HRESULT restored = m_surface->Restore();
    if (restored != plat::DD_OK) {
      plat::DebugOutput("CDDS::GetDC() : surface lost\n");
      CDD::ResultCheck(restored);
      return restored;
    }
  }
}

HRESULT CDDS::ReleaseDC(plat::SurfaceDC* dc) {
  if (!m_surface) return plat::DDERR_GENERIC;
  return m_surface->ReleaseDC(dc);
}

HRESULT CDDS::GetSurfaceDesc(plat::DDSurfaceDesc* desc) const {
  if (!desc) return plat::E_INVALIDARG;
  if (!m_surface) return plat::DDERR_GENERIC;
  desc->size = 108;
  return m_surface->GetSurfaceDesc(desc);
}
