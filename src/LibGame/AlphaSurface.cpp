/*
 * Owns an 8-bit plane whose pitch sign gives the row order: Create sizes it and sets the sign,
 * GetTopRow turns the sign into a start address, and Fill walks the rows from there.
 */
#include "LibGame/AlphaSurface.h"

#include <cstring>
#include <new>

#include "LibApp/Trace.h"

AlphaSurface::~AlphaSurface() { Release(); }

bool AlphaSurface::Create(u32 width, u32 height, u32 alignment, bool bottomUp) {
  if (width == 0 || height == 0) {
    TRACE_ERROR();
    return false;
  }
  if (alignment & (alignment - 1)) {
    TRACE_ERROR();
    return false;
  }
  Release();
  // Rounds the width up: width 10 with alignment 4 gives m = 3 and pitch 12, while alignment 0
  // gives m = 0 and pitch 10.
  const u64 m = alignment ? alignment - 1u : 0u;
  const u64 pitch = (static_cast<u64>(width) + m) & ~m;
  const u64 size = pitch * height;
  // The pitch is kept as a signed 32-bit value.
  m_plane = pitch <= 0x7FFFFFFFu ? new (std::nothrow) u8[size] : nullptr;
  if (!m_plane) {
    TRACE_ERROR();
    return false;
  }
  m_width = width;
  m_height = height;
  m_pitch = bottomUp ? -static_cast<i32>(pitch) : static_cast<i32>(pitch);
  return true;
}

void AlphaSurface::Release() {
  delete[] m_plane;
  m_plane = nullptr;
  m_width = 0;
  m_height = 0;
  m_pitch = 0;
}

u8* AlphaSurface::GetTopRow() const {
  if (!m_plane || m_pitch >= 0) return m_plane;
  return m_plane + static_cast<i64>(m_height - 1) * -static_cast<i64>(m_pitch);
}

bool AlphaSurface::Clear() {
  if (!m_plane) return false;
  // The rows are contiguous in either order, so one memset over the absolute pitch also clears the
  // padding, which Fill leaves alone.
  const i64 pitch = m_pitch < 0 ? -static_cast<i64>(m_pitch) : m_pitch;
  std::memset(m_plane, 0, static_cast<size_t>(pitch) * m_height);
  return true;
}

bool AlphaSurface::Fill(u32 value) {
  if (!m_plane) return false;
  const u8 v = static_cast<u8>(value);
  for (u32 y = 0; y < m_height; ++y) std::memset(GetRow(y), v, m_width);
  return true;
}
