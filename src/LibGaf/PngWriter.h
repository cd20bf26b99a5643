// PNG writer: pixels come from a pixel-source callback, bytes go to a write
// callback. Beside it the packed-row sinks for the per-pixel PNG decode.
#pragma once
#include "LibGaf/Codec.h"

struct png_struct_def;
struct png_info_def;

class CPngWriter : public ImageWriter {
 public:
  CPngWriter() = default;
  ~CPngWriter() override;
  CPngWriter(const CPngWriter&) = delete;
  CPngWriter& operator=(const CPngWriter&) = delete;

  int Open(CodecWriteFn write, CodecFlushFn flush, void* context) override;
  int Write(const Rect* rect, PngPixelSourceFn source, void* context, u32 colorType) override;
  // Fastest deflate and one fixed row filter, for files written many times a second (the frame dump).
  void SetFast(bool fast) { m_fast = fast; }

 private:
  int CreateWriteStructs();
  void ReleaseWriteStructs();
  int Run(const Rect& rect, PngPixelSourceFn source, void* context, u32 colorType, u32 bytesPerPixel);
  static void WriteThunk(png_struct_def* png, unsigned char* data, size_t length);
  static void FlushThunk(png_struct_def* png);

  png_struct_def* m_png = nullptr;
  png_info_def* m_info = nullptr;
  CodecWriteFn m_write = nullptr;
  CodecFlushFn m_flush = nullptr;
  void* m_context = nullptr;
  u32 m_phase = 0;
  u8* m_row = nullptr;
  bool m_fast = false;
};

// A packed-row sink: pixels of a per-pixel decode stored as rows of a plain buffer.
struct PackedRowSink {
  int (*rowCallback)(u32 y, u32 height, void* user) = nullptr;
  void* user = nullptr;
  u8* base = nullptr;
  u8* writePos = nullptr;
  i32 pitch = 0;
};
int PackRowGray(const PngPixel* pixel, void* sink);       // luma
int PackRowGrayAlpha(const PngPixel* pixel, void* sink);  // luma, a
int PackRowRgb(const PngPixel* pixel, void* sink);        // r, g, b
int PackRowRgba(const PngPixel* pixel, void* sink);       // r, g, b, a
// The four sinks by their byte count 1..4 (index 0 is null).
extern const PngPixelFn kPackRowSinks[5];
