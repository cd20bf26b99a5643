// Rotated and scaled blits: nearest-neighbour sampling in 16.16 fixed point.
#pragma once
#include <cstddef>
#include <vector>

#include "LibApp/Types.h"
#include "LibDx/BlendParams.h"

struct Fixed2x2 {
  i32 m[4];  // row order: m0 m1 / m2 m3
};

bool MakeRotationMatrix(Fixed2x2* out, i32 angle);
bool MakeInverseScaleMatrix(Fixed2x2* out, i32 scaleX, i32 scaleY);
bool MatrixMultiply(Fixed2x2* out, const Fixed2x2* a, const Fixed2x2* b);
bool MatrixInverse(Fixed2x2* out, const Fixed2x2* m);
bool GetRotatedBounds(Rect* out, const Rect* rect, i32 scaleX, i32 scaleY, i32 angle);
// The truncated 16.16 cosine and sine of an angle in 65536ths of a turn.
void FixedCosSin(i32 angle, i32* c, i32* s);

// The source pixels a turned or scaled draw samples: each row's run inside the
// source, with its alpha bytes. Sampling walks the source across its rows,
// which costs more than the blend itself; a draw repeated with the same source
// and placement blends the kept samples instead. The owner calls Clear whenever
// the source's pixels change. Filled on the second draw with the same numbers,
// so that a draw that changes every frame never pays for keeping them.
class TransformSamples {
 public:
  void Clear() {
    m_state = kNothing;
    m_key = Key{};
    m_rows.clear();
    m_pixels.clear();
    m_alpha.clear();
  }
  bool IsFilled() const { return m_state == kFilled; }
  // Called before the parts of each draw: they count as one draw.
  void StartDraw() { m_newDraw = true; }

  struct Key {
    const u8* srcBits;
    const u8* srcAlpha;
    i32 srcPitch, srcAlphaPitch, srcWidth, srcHeight;
    i32 clipWidth, clipHeight, posX, posY, scaleX, scaleY, angle;
    u32 bytesPerPixel;
    bool operator==(const Key&) const = default;
  };
  struct Run {
    i32 x, count;
    size_t first;  // index of the run's first pixel in the kept pixels
  };
  enum : u32 { kNothing = 0, kSeen = 1, kWanted = 2, kFilled = 3 };

  u32 m_state = kNothing;
  Key m_key{};
  Rect m_bounds{0, 0, 0, 0};
  std::vector<Run> m_rows;
  std::vector<u8> m_pixels;
  std::vector<u8> m_alpha;
  // The whole draw's start, set by each call.
  i64 m_u0 = 0, m_v0 = 0;
  bool m_newDraw = true;
};

// limit (in the clip's coordinates, as the bounds) draws only that part, with
// the same samples as the whole draw gives there.
void TransformBlit(TransformBltParams* p, u32 mode, Rect* boundsOut, bool boundsOnly, const Rect* limit = nullptr);

using TransformKernel = void (*)(const TransformBltParams*, const Rect* bounds, i64 u0, i64 v0, const Fixed2x2* step);
using TransformKernelTable = TransformKernel[kBlendModeCount][5];

void SelectTransformBlitTable(bool fast);
bool IsFastTransformTableActive();
