// PNG reader over two stream callbacks, decoding row by row straight into the
// display's pixel layouts, an alpha plane, a palette table or a callback.
#pragma once
#include "LibGaf/Codec.h"

struct png_struct_def;
struct png_info_def;

// Shifts that place an 8-bit value into a channel mask: left = the mask's
// lowest bit, right = 8 - its width; both 0 for a zero mask or one wider than 8.
void GetChannelShifts(u32 mask, u32 bytesPerPixel, u8* leftShift, u8* rightShift);

// Limits set on every read: the largest ancillary chunk libpng may allocate,
// how many ancillary chunks it keeps, and the widest and tallest picture.
constexpr unsigned long kPngChunkMallocMax = 8u << 20;
constexpr unsigned kPngChunkCacheMax = 128;
constexpr unsigned kPngMaxSide = 32767;

class CPngLoader : public ImageLoader {
 public:
  CPngLoader() = default;
  ~CPngLoader() override;
  CPngLoader(const CPngLoader&) = delete;
  CPngLoader& operator=(const CPngLoader&) = delete;

  int Open(CodecReadFn read, CodecRewindFn rewind, void* context) override;
  int ReadHeader() override;
  int DecodePerPixel(PngPixelFn callback, void* user) override;
  int DecodeToTargets(PngTarget* targets, u32 count) override;
  u32 GetWidth() const override { return m_width; }
  u32 GetHeight() const override { return m_height; }
  u32 GetBitDepth() const override { return m_bitDepth; }
  u32 GetColorType() const override { return m_colorType; }
  u32 GetInterlace() const override { return m_interlace; }
  u32 GetCompression() const override { return m_compression; }
  u32 GetFilter() const override { return m_filter; }
  bool HasAlpha() const override { return (m_colorType & 4) != 0; }
  // Walks the stream's chunks without decoding: the signature, every chunk
  // inside the stream up to IEND, and the CRC of each critical chunk (libpng
  // only warns about an ancillary chunk's). 0, or the code of the fault.
  int CheckChunks();
  u32 GetPhase() const { return m_phase; }
  bool HasReadStructs() const { return m_png != nullptr; }

 private:
  int CreateReadStructs();
  void ReleaseReadStructs();
  void StoreHeader();  // the IHDR values into the members
  int RunHeader();
  int RunTargets(PngTarget* targets, u32 count);
  int RunPerPixel(PngPixelFn callback, void* user);
  int PrepareRows();
  static void ReadThunk(png_struct_def* png, unsigned char* data, size_t length);

  png_struct_def* m_png = nullptr;
  png_info_def* m_info = nullptr;
  CodecReadFn m_read = nullptr;
  CodecRewindFn m_rewind = nullptr;
  void* m_context = nullptr;
  u32 m_phase = 0;
  u32 m_width = 0, m_height = 0, m_bitDepth = 0, m_colorType = 0;
  u32 m_interlace = 0, m_compression = 0, m_filter = 0;
  u8* m_row = nullptr;
  u8 m_palette[256][3] = {};  // zero-filled beyond the stream's entries
  u32 m_paletteCount = 0;
};

// Callbacks over a plain file: context is a PngFileSource.
struct PngFileSource {
  BoundedFile* file;
  i64 start;  // position of the stream's first byte
};
int PngFileRead(void* buffer, u32 size, void* context);   // 10 on a failed or short read
int PngFileRewind(void* context);                         // 21 on failure
