// A free-standing 8-bit plane with the row rules of surface alpha planes. In
// a bottom-up plane (negative pitch) the rows lie from the bottom upwards: the
// top row starts at GetTopRow(), each following row one pitch further.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/RootObject.h"

class AlphaSurface : public RootObject {
 public:
  AlphaSurface() = default;
  ~AlphaSurface() override;
  AlphaSurface(const AlphaSurface&) = delete;
  AlphaSurface& operator=(const AlphaSurface&) = delete;

  // alignment 0 or a power of two; the old plane stays when the arguments are bad.
  bool Create(u32 width, u32 height, u32 alignment, bool bottomUp);
  void Release();
  bool Clear();
  bool Fill(u32 value);

  u8* GetPlane() const { return m_plane; }
  u32 GetWidth() const { return m_width; }
  u32 GetHeight() const { return m_height; }
  i32 GetPitch() const { return m_pitch; }
  // Start of the top row: the plane itself, or its last row when bottom-up.
  u8* GetTopRow() const;
  u8* GetRow(u32 y) const { return GetTopRow() + static_cast<i64>(y) * m_pitch; }

  u8* m_plane = nullptr;  // start of the allocation
  u32 m_width = 0;
  u32 m_height = 0;
  i32 m_pitch = 0;
};
