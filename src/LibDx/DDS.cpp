/*
 * Wraps one platform surface and locks, fills, copies, flips and describes it, with failures
 * returned as false or an HRESULT. The create calls first release what the object held, so it can
 * be reused. Drawing, filling, flipping and getting a DC restore a lost surface and try again a
 * limited number of times, whereas locking reports the loss at once. The primary surface is shared
 * through CDD: CreatePrimarySurface registers it, and it must exist before a back surface, the
 * display format or a flip can succeed.
 */
#include "LibDx/DDS.h"

#include <new>

#include "LibApp/Trace.h"
#include "Platform/Debug.h"

namespace {

using plat::SurfaceResult;

// A surface that reports itself lost again right after a good restore would
// loop for ever; give up after this many rounds.
constexpr int kMaxRestoreRounds = 8;

// The engine's rectangle as the layer takes it (null stays null).
class PixelArg {
 public:
  explicit PixelArg(const Rect* in)
      : m_rect(in ? plat::PixelRect{in->left, in->top, in->right, in->bottom} : plat::PixelRect{}), m_set(in != nullptr) {}
  PixelArg(const PixelArg&) = delete;
  PixelArg& operator=(const PixelArg&) = delete;
  // Points into this object, so the result is good only while the PixelArg lives. The flag keeps a
  // null rectangle apart from a real one of all zeros.
  const plat::PixelRect* get() const { return m_set ? &m_rect : nullptr; }

 private:
  plat::PixelRect m_rect;
  bool m_set;
};

void DescribeFormat(plat::PixelLayout layout, DDPixelFormat* format) {
  *format = DDPixelFormat{};
  format->size = sizeof(DDPixelFormat);
  format->flags = DDPF_RGB;
  format->rgbBitCount = plat::LayoutBits(layout);
  // The fourCC and alpha mask keep the zeros from the clearing above.
  plat::LayoutMasks(layout, &format->redMask, &format->greenMask, &format->blueMask);
}

u8 TrailingZeros(u32 mask) {
  // __builtin_ctz is undefined for 0. A mask of 0xF800 gives 11, and 0x07E0 gives 5.
  if (mask == 0) return 0;
  return static_cast<u8>(__builtin_ctz(mask));
}

HRESULT Fail(const char* text, HRESULT hr) {
  plat::DebugOutput(text);
  CDD::ResultCheck(hr);
  return hr;
}

// Runs a surface call, restoring lost surfaces and retrying while the
// restores work. restore(round) restores what the call needs and returns
// false (having written its text) when a restore failed.
template <typename Call, typename RestoreFn>
SurfaceResult WithRestore(Call call, RestoreFn restore) {
  // The call runs at most nine times: rounds 0 to 7 may restore after a loss, and round 8 hands
  // Lost back to the caller.
  for (int round = 0;; ++round) {
    SurfaceResult r = call();
    if (r != SurfaceResult::Lost || round == kMaxRestoreRounds) return r;
    // Failed tells the callers that the restore has already written its text, so they skip
    // ResultCheck for it.
    if (!restore()) return SurfaceResult::Failed;
  }
}

}  // namespace

CDDS::CDDS() = default;

CDDS::~CDDS() {
  // The surface goes before the base destructor runs, since that may release the device when this
  // was its last user.
  CDDS::Release();
  m_mosaic.Destroy();
}

void CDDS::Release() {
  if (m_surface) {
    // Unregisters the primary before it is released, so nobody can fetch a dead pointer through
    // CDD. A primary held by another object is left alone.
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
  if (CDD::HasDevice()) m_surface = plat::Surface::Create(width, height, (caps & DDSCAPS_SYSTEMMEMORY) != 0);
  if (!m_surface) {
    Fail("CDDS::CreateSurface( CreateSurface )\n", CDD::HasDevice() ? E_INVALIDARG : DDERR_GENERIC);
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
  // The flag makes Draw ask for keying; the surface itself holds the key value to compare with.
  m_flags |= kFlagColorKey;
  m_surface->SetColorKey(&colorKey);
  return true;
}

// The count matters only as zero or not: 2 asks for the same chain as 1.
bool CDDS::CreatePrimarySurface(u32 backBuffers) {
  Release();
  if (CDD::HasDevice()) m_surface = plat::Surface::CreateScreen(backBuffers > 0);
  if (!m_surface) {
    CDD::SetPrimary(nullptr);
    Fail("CDDS::CreatePrimarySurface()\n", CDD::HasDevice() ? DDERR_OUTOFMEMORY : DDERR_GENERIC);
    return false;
  }
  CDD::SetPrimary(m_surface);
  return true;
}

bool CDDS::CreateBackSurface() {
  // On an object that holds the primary itself this unregisters it, so the lookup below finds none
  // and the call fails.
  Release();
  plat::Surface* primary = CDD::GetPrimary();
  m_surface = primary ? primary->BackBuffer() : nullptr;
  if (!m_surface) {
    Fail("CDD::CreateBackSurface()\n", DDERR_GENERIC);
    return false;
  }
  return true;
}

bool CDDS::Draw(plat::Surface* dest, i32 x, i32 y, const Rect* src) {
  if (!dest || !src || !m_surface) return false;
  // The target has the source's size, so nothing is stretched: source {10, 20, 50, 80} drawn at
  // (5, 5) goes to {5, 5, 45, 65}.
  const Rect d{x, y, x + (src->right - src->left), y + (src->bottom - src->top)};
  const PixelArg to(&d), from(src);
  const SurfaceResult r = WithRestore([&] { return dest->Copy(to.get(), m_surface, from.get(), HasColorKey()); },
                                      [&] {
                                        // The copy does not say which surface was lost, so both
                                        // the source and the primary, if there is one, are
                                        // restored before the next try.
                                        if (m_surface->Restore() != SurfaceResult::Ok) {
                                          plat::DebugOutput("CDDS::Draw( surface )\n");
                                          return false;
                                        }
                                        plat::Surface* primary = CDD::GetPrimary();
                                        if (primary && primary->Restore() != SurfaceResult::Ok) {
                                          plat::DebugOutput("CDDS::Draw( Primary )\n");
                                          return false;
                                        }
                                        return true;
                                      });
  if (r == SurfaceResult::Ok) return true;
  if (r != SurfaceResult::Failed) CDD::ResultCheck(SurfaceHresult(r));
  return false;
}

bool CDDS::Lock(u8** bits, i32* pitch, const Rect* rect) { return LockAndGetBitCount(bits, pitch, nullptr, rect); }

// Nothing is restored here, so a lost surface fails at once. The bit count is written only on
// success.
bool CDDS::LockAndGetBitCount(u8** bits, i32* pitch, u32* bitCount, const Rect* rect) {
  if (!m_surface) return false;
  const PixelArg area(rect);
  SurfaceResult r = m_surface->Lock(area.get(), bits, pitch);
  if (r != SurfaceResult::Ok) {
    CDD::ResultCheck(SurfaceHresult(r));
    return false;
  }
  if (bitCount) *bitCount = m_surface->BytesPerPixel() * 8;
  return true;
}

// The rectangle is ignored, so a partial lock ends the same way as a whole one.
bool CDDS::Unlock(const Rect*) {
  if (!m_surface) return false;
  SurfaceResult r = m_surface->Unlock();
  if (r != SurfaceResult::Ok) {
    CDD::ResultCheck(SurfaceHresult(r));
    return false;
  }
  return true;
}

bool CDDS::SetupDisplayFormat() {
  plat::Surface* primary = CDD::GetPrimary();
  if (!primary) {
    Fail("CDDS::GetPixelFormat()\n", DDERR_GENERIC);
    return false;
  }
  DDPixelFormat pf{};
  DescribeFormat(primary->Layout(), &pf);
  DisplayFormatInfo& f = DisplayFormat();
  // The positions come first because the maxima are shifted by them. Red mask 0xF800 gives
  // position 11 and maximum 31; green 0x07E0 gives 5 and 63; a 32-bit red of 0xFF0000 gives 16 and
  // 255.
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
  // A 5-bit channel drops three of the eight bits and a 6-bit channel two. CDD::RgbToPixel relies
  // on this: red 255 becomes 255 >> 3 = 31, then 31 << 11 = 0xF800.
  f.redReduce = f.redMax == 31 ? 3 : 2;
  f.greenReduce = f.greenMax == 31 ? 3 : 2;
  f.blueReduce = f.blueMax == 31 ? 3 : 2;
  return true;
}

bool CDDS::GetPixelFormat(DDPixelFormat* format) const {
  if (!format || !m_surface) return false;
  DescribeFormat(m_surface->Layout(), format);
  return true;
}

bool CDDS::Cls(u32 pixel, const Rect* rect) {
  if (!m_surface) return false;
  // A primary surface takes screen coordinates; its whole fill needs none.
  const PixelArg area(rect);
  const SurfaceResult r = WithRestore([&] { return m_surface->Fill(area.get(), pixel); },
                                      [&] {
                                        // Written at every loss; the same text follows again when
                                        // the restore fails.
                                        plat::DebugOutput("CDDS::Cls()\n");
                                        if (m_surface->Restore() == SurfaceResult::Ok) return true;
                                        plat::DebugOutput("CDDS::Cls()\n");
                                        return false;
                                      });
  if (r != SurfaceResult::Ok) {
    if (r != SurfaceResult::Failed) CDD::ResultCheck(SurfaceHresult(r));
    return false;
  }
  // Reached only after a successful fill, so a failed one leaves the areas in place. A partial
  // fill keeps even those it painted over.
  if (!rect) m_mosaic.Clear();
  return true;
}

// The conversion reads the display format, so SetupDisplayFormat has to run first for the colour
// to come out right.
bool CDDS::ClsColor(u32 colorref, const Rect* rect) { return Cls(CDD::RgbToPixel(colorref), rect); }

bool CDDS::Flip() {
  plat::Surface* primary = CDD::GetPrimary();
  if (!primary) return false;
  const SurfaceResult r = WithRestore([&] { return primary->Flip(); },
                                      [&] {
                                        if (primary->Restore() == SurfaceResult::Ok) return true;
                                        plat::DebugOutput("CDDS::Flip( praimary surface. )\n");
                                        return false;
                                      });
  if (r == SurfaceResult::Ok) return true;
  if (r != SurfaceResult::Failed) {
    plat::DebugOutput("CDDS::Flip()\n");
    CDD::ResultCheck(SurfaceHresult(r));
  }
  return false;
}

// Keying follows the flags alone, unlike Draw: a source with a colour key is copied whole unless
// DDBLT_KEYSRC is given. The source's mosaic areas are not carried over.
bool CDDS::Blt(const Rect* dst, CDDS* src, const Rect* srcRect, u32 flags) {
  if (!m_surface || !src || !src->m_surface) return false;
  const PixelArg to(dst), from(srcRect);
  const SurfaceResult r =
      WithRestore([&] { return m_surface->Copy(to.get(), src->m_surface, from.get(), (flags & DDBLT_KEYSRC) != 0); },
                  [&] {
                    if (src->m_surface->Restore() != SurfaceResult::Ok) {
                      plat::DebugOutput("CDDS::Blt( Source )\n");
                      return false;
                    }
                    if (m_surface->Restore() != SurfaceResult::Ok) {
                      plat::DebugOutput("CDDS::Draw( Destination )\n");
                      return false;
                    }
                    return true;
                  });
  if (r == SurfaceResult::Ok) return true;
  if (r != SurfaceResult::Failed) CDD::ResultCheck(SurfaceHresult(r));
  return false;
}

bool CDDS::CreateAlpha(u32 alignment) {
  FreeAlpha();
  // The size comes from CreateSurface, so primary and back surfaces, whose size stays 0, cannot
  // have an alpha plane. The old plane is already gone when this fails.
  if (m_width <= 0 || m_height <= 0) {
    TRACE_ERROR();
    return false;
  }
  const u64 m = alignment ? alignment - 1u : 0u;
  // Rounds the width up to the alignment: width 101 with alignment 8 gives (101 + 7) & ~7 = 104.
  // Alignment 0 or 1 leaves the width as it is. The sums are 64-bit so that a large size cannot
  // wrap.
  const u64 pitch = (static_cast<u64>(m_width) + m) & ~m;
  const u64 size = pitch * static_cast<u64>(m_height);
  // The pitch must fit the 32-bit member, and a failed allocation gives null here instead of
  // throwing.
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
  // Only the low byte counts, so 0x1FF fills with 255.
  const u8 v = static_cast<u8>(value);
  for (i32 x = 0; x < m_width; ++x) m_alpha[x] = v;
  // The first row serves as the pattern for the others. Rows start a pitch apart but only the
  // width is written, so padding bytes keep their undefined contents.
  for (i32 y = 1; y < m_height; ++y) {
    u8* row = m_alpha + static_cast<u64>(y) * m_alphaPitch;
    for (i32 x = 0; x < m_width; ++x) row[x] = m_alpha[x];
  }
}

HRESULT CDDS::GetDC(plat::SurfaceDC** dc) {
  if (!dc) return E_INVALIDARG;
  if (!m_surface) return DDERR_GENERIC;
  // Has the same limit as WithRestore, but returns the failed restore's own result, which
  // WithRestore would reduce to Failed.
  for (int round = 0;; ++round) {
    SurfaceResult r = m_surface->GetDC(dc);
    if (r == SurfaceResult::Ok) return 1;
    if (r != SurfaceResult::Lost || round == kMaxRestoreRounds) {
      CDD::ResultCheck(SurfaceHresult(r));
      return SurfaceHresult(r);
    }
    SurfaceResult restored = m_surface->Restore();
    if (restored != SurfaceResult::Ok) {
      plat::DebugOutput("CDDS::GetDC() : surface lost\n");
      CDD::ResultCheck(SurfaceHresult(restored));
      return SurfaceHresult(restored);
    }
  }
}

// Success is DD_OK, which is 0, while GetDC answers 1, so the two results need different tests.
HRESULT CDDS::ReleaseDC(plat::SurfaceDC* dc) {
  if (!m_surface) return DDERR_GENERIC;
  return SurfaceHresult(m_surface->ReleaseDC(dc));
}

HRESULT CDDS::GetSurfaceDesc(DDSurfaceDesc* desc) const {
  if (!desc) return E_INVALIDARG;
  if (!m_surface) return DDERR_GENERIC;
  const plat::Surface& s = *m_surface;
  *desc = DDSurfaceDesc{};
  desc->size = sizeof(DDSurfaceDesc);
  desc->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | (s.HasBackBuffer() ? DDSD_BACKBUFFERCOUNT : 0);
  // Taken from the surface and not from m_width, so a primary surface reports its real size here
  // although GetWidth returns 0.
  desc->width = static_cast<u32>(s.Width());
  desc->height = static_cast<u32>(s.Height());
  desc->pitch = s.Pitch();
  desc->backBufferCount = s.HasBackBuffer() ? 1 : 0;
  // A screen surface carries the flip-chain bits only when it has a back buffer; a back buffer
  // carries them in every case.
  if (s.IsScreen())
    desc->caps = DDSCAPS_PRIMARYSURFACE | (s.HasBackBuffer() ? DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_FRONTBUFFER : 0);
  else if (s.IsBackBuffer())
    desc->caps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  else
    desc->caps = DDSCAPS_OFFSCREENPLAIN | (s.IsSystemMemory() ? DDSCAPS_SYSTEMMEMORY : 0);
  DescribeFormat(s.Layout(), &desc->pixelFormat);
  return DD_OK;
}
