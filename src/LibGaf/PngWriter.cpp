/*
 * Encodes a rectangle as an 8-bit PNG, asking a source callback for each pixel and streaming the
 * output through write and flush callbacks. Each write builds fresh libpng structures, works
 * inside one setjmp scope and releases them before reporting its code; Open must have supplied the
 * callbacks first. The packing functions at the end go the other way and store pixels from a
 * per-pixel decode in a caller's buffer.
 */
#include "LibGaf/PngWriter.h"

#include <png.h>

#include <cstring>
#include <new>

#include "LibApp/Trace.h"
#include "LibApp/TraceFail.h"
#include "LibGaf/PngDiagnostics.h"

namespace {

constexpr const char kTracePath[] = "LibGaf/PngWriter";

}  // namespace

CPngWriter::~CPngWriter() { ReleaseWriteStructs(); }

int CPngWriter::Open(CodecWriteFn write, CodecFlushFn flush, void* context) {
  if (!write || !flush) return FAIL(4);
  m_write = write;
  m_flush = flush;
  m_context = context;
  return 0;
}

void CPngWriter::WriteThunk(png_struct_def* png, unsigned char* data, size_t length) {
  auto* self = static_cast<CPngWriter*>(png_get_io_ptr(png));
  if (length > 0xFFFFFFFFu || self->m_write(data, static_cast<u32>(length), self->m_context) != 0)
    png_error(png, "write failure");
}

void CPngWriter::FlushThunk(png_struct_def* png) {
  auto* self = static_cast<CPngWriter*>(png_get_io_ptr(png));
  if (self->m_flush(self->m_context) != 0) png_error(png, "flush failure");
}

int CPngWriter::CreateWriteStructs() {
  ReleaseWriteStructs();
  m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, const_cast<char*>("CPngWriter"), PngErrorToDebug,
                                 PngWarningToDebug);
  if (!m_png) return 14;
  m_info = png_create_info_struct(m_png);
  if (!m_info) {
    png_destroy_write_struct(&m_png, nullptr);
    m_png = nullptr;
    return 15;
  }
  return 0;
}

void CPngWriter::ReleaseWriteStructs() {
  if (m_png) png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr);
  m_png = nullptr;
  m_info = nullptr;
  delete[] m_row;
  m_row = nullptr;
  m_phase = 0;
}

int CPngWriter::Run(const Rect& rect, PngPixelSourceFn source, void* context, u32 colorType, u32 bytesPerPixel) {
  const u32 width = static_cast<u32>(rect.right - rect.left);
  const u32 height = static_cast<u32>(rect.bottom - rect.top);
  if (setjmp(png_jmpbuf(m_png))) return 18;
  m_phase = 1;
  png_set_IHDR(m_png, m_info, width, height, 8, static_cast<int>(colorType), PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_write_fn(m_png, this, WriteThunk, FlushThunk);
  // Compression level 1 without row filters trades a larger file for speed.
  if (m_fast) {
    png_set_compression_level(m_png, 1);
    png_set_filter(m_png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  // Held in a member so that the release after a jump out of libpng still frees it.
  m_row = new (std::nothrow) u8[static_cast<size_t>(width) * bytesPerPixel];
  if (!m_row) return 2;
  png_write_info(m_png, m_info);
  PngPixelRequest request{width, height, 0, 0, rect.left, rect.top, {}};
  for (u32 y = 0; y < height; ++y) {
    request.y = y;
    for (u32 x = 0; x < width; ++x) {
      // The position counts from 0 within the rectangle; its left and top travel separately in the
      // request.
      request.x = x;
      source(&request, context);
      // Only the first bytesPerPixel samples count: a source for colour type 4 supplies gray in
      // sample 0 and alpha in sample 1.
      std::memcpy(m_row + static_cast<size_t>(x) * bytesPerPixel, request.samples, bytesPerPixel);
    }
    png_write_row(m_png, m_row);
  }
  png_write_end(m_png, nullptr);
  return 0;
}

int CPngWriter::Write(const Rect* rect, PngPixelSourceFn source, void* context, u32 colorType) {
  if (!m_write || !m_flush) return FAIL(16);
  if (!rect || !source) return FAIL(4);
  u32 bytesPerPixel;
  switch (colorType) {
    case 0: bytesPerPixel = 1; break;
    case 4: bytesPerPixel = 2; break;
    case 2: bytesPerPixel = 3; break;
    case 6: bytesPerPixel = 4; break;
    default: return FAIL(8);
  }
  // Empty and inverted rectangles are refused before the sides are converted to unsigned, where a
  // negative width would become a huge one.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return FAIL(17);
  int code = CreateWriteStructs();
  if (code == 0) code = Run(*rect, source, context, colorType, bytesPerPixel);
  ReleaseWriteStructs();
  return code ? FAIL(code) : 0;
}

namespace {

// The weights add up to 65536, so white stays exactly 255 after the shift. Pure green gives 38469
// * 255 >> 16 = 149.
inline u8 Luma(const PngPixel* p) { return static_cast<u8>((19595u * p->r + 38469u * p->g + 7472u * p->b) >> 16); }

template <u32 Bytes>
int PackRow(const PngPixel* pixel, void* sinkWord) {
  auto* sink = static_cast<PackedRowSink*>(sinkWord);
  // The write position is set at the first pixel of a row and only advanced afterwards, so the
  // pixels of a row must arrive from left to right, starting at x = 0. Rows may come in any order.
  if (pixel->x == 0) sink->writePos = sink->base + static_cast<i64>(pixel->y) * sink->pitch;
  if (pixel->x == pixel->width - 1 && sink->rowCallback) sink->rowCallback(pixel->y, pixel->height, sink->user);
  u8* d = sink->writePos;
  if constexpr (Bytes == 1) {
    d[0] = Luma(pixel);
  } else if constexpr (Bytes == 2) {
    d[0] = Luma(pixel);
    d[1] = pixel->a;
  } else {
    d[0] = pixel->r;
    d[1] = pixel->g;
    d[2] = pixel->b;
    if constexpr (Bytes == 4) d[3] = pixel->a;
  }
  sink->writePos = d + Bytes;
  return 0;
}

}  // namespace

int PackRowGray(const PngPixel* pixel, void* sink) { return PackRow<1>(pixel, sink); }
int PackRowGrayAlpha(const PngPixel* pixel, void* sink) { return PackRow<2>(pixel, sink); }
int PackRowRgb(const PngPixel* pixel, void* sink) { return PackRow<3>(pixel, sink); }
int PackRowRgba(const PngPixel* pixel, void* sink) { return PackRow<4>(pixel, sink); }
// Indexed by bytes per pixel; entry 0 is null and must not be called.
const PngPixelFn kPackRowSinks[5] = {nullptr, PackRowGray, PackRowGrayAlpha, PackRowRgb, PackRowRgba};
