/*
 * Pulls a PNG through two caller callbacks and delivers its rows as single pixels, packed targets
 * or a palette table. A header read or decode rewinds the stream, builds fresh libpng structures,
 * runs one inner function that arms setjmp, and releases the structures again, so calls can be
 * repeated after one Open. The inner functions return plain codes, which lets the public method
 * free everything before it reports a failure. Header values stay in the members after the
 * release; the row buffer and the phase do not. The chunk check reads through the same callbacks
 * but without libpng.
 */
#include "LibGaf/PngLoader.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <new>

#include "LibApp/BoundedFile.h"
#include "LibApp/Trace.h"
#include "LibApp/TraceFail.h"
#include "LibGaf/PngDiagnostics.h"
#include "LibGaf/PngRowConverters.h"

namespace {

constexpr const char kTracePath[] = "LibGaf/PngLoader";

u32 HighestBit(u32 v) {
  u32 h = 0;
  while (v >>= 1) ++h;
  return h;
}

// The argument must be nonzero: without a set bit the loop would not end, so callers test the mask
// first.
u32 LowestBit(u32 v) {
  u32 l = 0;
  while (!(v & 1)) {
    v >>= 1;
    ++l;
  }
  return l;
}

}  // namespace

// Example: mask 0x07E0 in a 2-byte pixel spans bits 5 to 10, a width of 6, so right becomes 2 and
// left 5. A sample of 255 then turns into 63 and lands as 0x07E0.
void GetChannelShifts(u32 mask, u32 bytesPerPixel, u8* leftShift, u8* rightShift) {
  // Mask bits outside the pixel are dropped first. Four bytes skip this step because shifting a
  // 32-bit value by 32 is undefined.
  if (bytesPerPixel < 4) mask &= (1u << (8 * bytesPerPixel)) - 1;
  *leftShift = *rightShift = 0;
  if (mask == 0) return;
  const u32 h = HighestBit(mask), l = LowestBit(mask);
  const u32 width = h - l + 1;
  // The width runs from the lowest to the highest set bit, holes included. Above 8 the subtraction
  // below would wrap, so both shifts stay 0.
  if (width > 8) return;
  *rightShift = static_cast<u8>(8 - width);
  *leftShift = static_cast<u8>(l);
}

CPngLoader::~CPngLoader() { ReleaseReadStructs(); }

int CPngLoader::Open(CodecReadFn read, CodecRewindFn rewind, void* context) {
  if (!read || !rewind) return FAIL(4);
  m_read = read;
  m_rewind = rewind;
  m_context = context;
  return 0;
}

// libpng's read callback has no return value, so a failed read has to leave through png_error,
// which jumps to the armed setjmp. The length test guards the narrowing to the callback's u32
// size.
void CPngLoader::ReadThunk(png_struct_def* png, unsigned char* data, size_t length) {
  auto* self = static_cast<CPngLoader*>(png_get_io_ptr(png));
  if (length > 0xFFFFFFFFu || self->m_read(data, static_cast<u32>(length), self->m_context) != 0)
    png_error(png, "read failure");
}

int CPngLoader::CreateReadStructs() {
  ReleaseReadStructs();
  m_rewind(m_context);
  m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, const_cast<char*>("CPngLoader"), PngErrorToDebug,
                                 PngWarningToDebug);
  if (!m_png) return 13;
  m_info = png_create_info_struct(m_png);
  if (!m_info) {
    png_destroy_read_struct(&m_png, nullptr, nullptr);
    m_png = nullptr;
    return 15;
  }
  png_set_read_fn(m_png, this, ReadThunk);
  // The stream declares its chunk sizes: without limits a 57-byte file that
  // declares a 1 GiB text chunk has libpng allocate and clear that much before
  // the read fails. The game's pictures need small ancillary chunks (a colour
  // profile at most), a few of them, and sides far below these.
  png_set_chunk_malloc_max(m_png, kPngChunkMallocMax);
  png_set_chunk_cache_max(m_png, kPngChunkCacheMax);
  png_set_user_limits(m_png, kPngMaxSide, kPngMaxSide);
  // An oversized chunk is only a warning to libpng, which then still reads it
  // whole. The decode uses the header, the palette and the rows alone, so the
  // ancillary chunks (all but tRNS) are skipped unread and never allocated.
  png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Fuzz builds only: chunk CRCs and the zlib checksum never stop a stream,
  // so mutations reach the decoder.
  png_set_crc_action(m_png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
  png_set_option(m_png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
#endif
  return 0;
}

// Works in any state, also after a half-finished creation or a jump out of libpng, because each
// pointer is tested and then reset to null. The row buffer is a member for the same reason: a
// local pointer would be lost when the jump leaves the decode.
void CPngLoader::ReleaseReadStructs() {
  if (m_png) png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
  m_png = nullptr;
  m_info = nullptr;
  delete[] m_row;
  m_row = nullptr;
  m_phase = 0;
}

void CPngLoader::StoreHeader() {
  png_uint_32 w, h;
  int depth, color, interlace, compression, filter;
  png_get_IHDR(m_png, m_info, &w, &h, &depth, &color, &interlace, &compression, &filter);
  m_width = w;
  m_height = h;
  m_bitDepth = static_cast<u32>(depth);
  m_colorType = static_cast<u32>(color);
  m_interlace = static_cast<u32>(interlace);
  m_compression = static_cast<u32>(compression);
  m_filter = static_cast<u32>(filter);
}

// The setjmp has to sit in the function that makes the libpng calls, since jumping into a frame
// that has already returned is undefined. That is why the inner functions are separate and arm it
// themselves.
int CPngLoader::RunHeader() {
  if (setjmp(png_jmpbuf(m_png))) return 18;
  m_phase = 1;
  png_read_info(m_png, m_info);
  StoreHeader();
  return 0;
}

int CPngLoader::ReadHeader() {
  if (!m_read || !m_rewind) return FAIL(16);
  int code = CreateReadStructs();
  if (code == 0) code = RunHeader();
  ReleaseReadStructs();
  return code ? FAIL(code) : 0;
}

// After png_read_info: the transformations that give one byte per sample,
// the bounded palette and the row buffer. Called inside the recovery scope.
int CPngLoader::PrepareRows() {
  // Stored before the transformations are applied, so the members keep the stream's own depth: a
  // 16-bit picture still reports 16 although its rows arrive with 8-bit samples.
  StoreHeader();
  const int depth = static_cast<int>(m_bitDepth);
  const int color = static_cast<int>(m_colorType);
  const int interlace = static_cast<int>(m_interlace);
  // Every row is read once and converted at once, which leaves no place for the several passes of
  // an interlaced picture.
  if (interlace != PNG_INTERLACE_NONE) return 8;
  if (color != 0 && color != 2 && color != 3 && color != 4 && color != 6) return 8;
  png_set_strip_16(m_png);
  // Samples below 8 bits are unpacked to one byte each; gray is also scaled
  // to the full 8-bit range, palette indices stay indices.
  if (depth < 8) {
    if (color == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(m_png);
    else png_set_packing(m_png);
  }
  // Must follow the transformation settings, because the row size queried further down has to be
  // that of the transformed rows.
  png_read_update_info(m_png, m_info);
  // Clearing all 256 entries makes an index beyond the stream's palette come out black instead of
  // in a colour left from an earlier picture.
  std::memset(m_palette, 0, sizeof m_palette);
  m_paletteCount = 0;
  // Of the colour types accepted above, only 3 has bit 0 set, so this selects palette pictures.
  if (color & 1) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(m_png, m_info, &entries, &count) && entries) {
      if (count > 256) count = 256;
      for (int i = 0; i < count; ++i) {
        m_palette[i][0] = entries[i].red;
        m_palette[i][1] = entries[i].green;
        m_palette[i][2] = entries[i].blue;
      }
      m_paletteCount = static_cast<u32>(count);
    }
  }
  const size_t rowBytes = png_get_rowbytes(m_png, m_info);
  static const u32 kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  // The converters index the row by picture width alone, so it must hold a full set of samples for
  // each pixel: 10 RGB pixels need at least 30 bytes. The zero entries belong to types 1 and 5,
  // already refused above.
  if (rowBytes < static_cast<size_t>(m_width) * kChannels[color]) return 18;
  m_row = new (std::nothrow) u8[rowBytes ? rowBytes : 1];
  if (!m_row) return 2;
  return 0;
}

// Size of the array of preselected converters, not a limit on targets: those from the ninth on
// look up their converter in the table for each row.
constexpr u32 kMaxConvertTargets = 8;

static u32 LayoutOf(u32 colorType) {
  switch (colorType) {
    case 0: return kSrcGray;
    case 4: return kSrcGrayAlpha;
    case 2: return kSrcRgb;
    case 6: return kSrcRgba;
    default: return kSrcPalette;
  }
}

// Palette tables are filled before the first row is read, since they depend on the palette alone.
// Targets are visited in order, so a refused one ends the decode with 38 after tables of earlier
// targets have already been written.
int CPngLoader::RunTargets(PngTarget* targets, u32 count) {
  if (setjmp(png_jmpbuf(m_png))) return 18;
  m_phase = 2;
  png_read_info(m_png, m_info);
  const int prepared = PrepareRows();
  if (prepared) return prepared;
  for (u32 i = 0; i < count; ++i) {
    if (targets[i].kind == kTargetPaletteTable) {
      const int code = PngConvertPalette(targets[i].bits, targets[i], m_palette, m_paletteCount);
      if (code) return code;
    } else if (targets[i].kind == kTargetRefused) {
      return 38;
    }
  }
  const u32 layout = LayoutOf(m_colorType);
  PngRowConverter converters[kMaxConvertTargets];
  for (u32 i = 0; i < count && i < kMaxConvertTargets; ++i) converters[i] = PngSelectRowConverter(layout, targets[i]);
  for (u32 y = 0; y < m_height; ++y) {
    png_read_row(m_png, m_row, nullptr);
    for (u32 i = 0; i < count; ++i) {
      const PngTarget& t = targets[i];
      // The product is formed in 64 bits: row 20000 with a pitch of 131068 lies 2621360000 bytes
      // in, beyond a signed 32-bit value.
      u8* dst = t.bits + static_cast<i64>(y) * t.pitch;
      const PngRowConverter convert =
          i < kMaxConvertTargets ? converters[i] : kPngRowConverters[layout][t.converter];
      // An index target on a stream without a palette returns 32 here at the first row; targets
      // before it in the list have received that row by then.
      const int code = convert(m_row, dst, m_width, t, m_palette);
      if (code) return code;
    }
  }
  // Reads on to the end of the stream, so a fault after the last row still gives 18 although the
  // rows are already in the targets.
  png_read_end(m_png, nullptr);
  return 0;
}

// Checks every target and fills in its shifts, keep mask and converter index before the stream is
// touched. These fields are written into the caller's own structures, so the array must be
// writable.
int CPngLoader::DecodeToTargets(PngTarget* targets, u32 count) {
  if (!targets || count == 0) return FAIL(4);
  if (!m_read || !m_rewind) return FAIL(16);
  for (u32 i = 0; i < count; ++i) {
    PngTarget& t = targets[i];
    if (t.size != kPngTargetSize) return FAIL(22);
    if (!t.bits || t.pitch == 0) return FAIL(5);
    if (t.bytesPerPixel < 1 || t.bytesPerPixel > 4) return FAIL(5);
    switch (t.kind) {
      case kTargetDirect:
      case kTargetPaletteTable: {
        const u32 masks[4] = {t.rMask, t.gMask, t.bMask, t.aMask};
        for (int c = 0; c < 4; ++c) GetChannelShifts(masks[c], t.bytesPerPixel, &t.leftShift[c], &t.rightShift[c]);
        // Pixel bits that no channel owns keep their old value. With masks 0xFF0000, 0xFF00, 0xFF
        // and no alpha, this gives 0xFF000000, so the top byte of a 4-byte pixel survives.
        t.keepMask = ~(t.rMask | t.gMask | t.bMask | t.aMask);
        t.converter = t.kind == kTargetDirect ? t.bytesPerPixel : 0;
        break;
      }
      case kTargetRefused: break;
      case kTargetPaletteIndex:
        if (t.bytesPerPixel != 1) return FAIL(5);
        t.converter = 5;
        break;
      case kTargetNothing: t.converter = 0; break;
      default: return FAIL(5);
    }
  }
  int code = CreateReadStructs();
  if (code == 0) code = RunTargets(targets, count);
  ReleaseReadStructs();
  return code ? FAIL(code) : 0;
}

// One pixel structure is reused for the whole picture, so a callback that needs a value later must
// copy it. The callback's result is dropped, which means it cannot stop the decode.
int CPngLoader::RunPerPixel(PngPixelFn callback, void* user) {
  if (setjmp(png_jmpbuf(m_png))) return 18;
  m_phase = 2;
  png_read_info(m_png, m_info);
  const int prepared = PrepareRows();
  if (prepared) return prepared;
  const u32 layout = LayoutOf(m_colorType);
  PngPixel pixel{m_width, m_height, 0, 0, 0, 0, 0, 0};
  for (u32 y = 0; y < m_height; ++y) {
    png_read_row(m_png, m_row, nullptr);
    pixel.y = y;
    for (u32 x = 0; x < m_width; ++x) {
      const u8* s = m_row;
      pixel.x = x;
      switch (layout) {
        case kSrcGray: pixel.r = pixel.g = pixel.b = s[x]; pixel.a = 255; break;
        case kSrcGrayAlpha: pixel.r = pixel.g = pixel.b = s[2 * x]; pixel.a = s[2 * x + 1]; break;
        case kSrcRgb: pixel.r = s[3 * x]; pixel.g = s[3 * x + 1]; pixel.b = s[3 * x + 2]; pixel.a = 255; break;
        case kSrcRgba:
          pixel.r = s[4 * x]; pixel.g = s[4 * x + 1]; pixel.b = s[4 * x + 2]; pixel.a = s[4 * x + 3];
          break;
        default:
          pixel.r = m_palette[s[x]][0]; pixel.g = m_palette[s[x]][1]; pixel.b = m_palette[s[x]][2]; pixel.a = 255;
          break;
      }
      callback(&pixel, user);
    }
  }
  png_read_end(m_png, nullptr);
  return 0;
}

int CPngLoader::DecodePerPixel(PngPixelFn callback, void* user) {
  if (!callback) return FAIL(4);
  if (!m_read || !m_rewind) return FAIL(16);
  int code = CreateReadStructs();
  if (code == 0) code = RunPerPixel(callback, user);
  ReleaseReadStructs();
  return code ? FAIL(code) : 0;
}

// Data passes through a fixed buffer, so a large declared length costs reading time but no memory.
// The loop ends at IEND or at the first fault, and whatever follows IEND is not read.
int CPngLoader::CheckChunks() {
  if (!m_read || !m_rewind) return FAIL(16);
  if (m_rewind(m_context) != 0) return FAIL(21);
  u8 head[8];
  if (m_read(head, 8, m_context) != 0) return FAIL(10);
  if (png_sig_cmp(head, 0, 8) != 0) return FAIL(18);
  u8 buffer[4096];
  for (bool first = true;; first = false) {
    if (m_read(head, 8, m_context) != 0) return FAIL(10);
    const u32 length = (static_cast<u32>(head[0]) << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
    if (length > PNG_UINT_31_MAX) return FAIL(18);
    if (first && std::memcmp(head + 4, "IHDR", 4) != 0) return FAIL(18);
    // A chunk's CRC covers the type and the data but not the length, so it starts with the four
    // type bytes. 5000 bytes of data are then added as 4096 and 904.
    uLong crc = crc32(0, head + 4, 4);
    for (u32 left = length; left > 0;) {
      const u32 n = left < sizeof buffer ? left : static_cast<u32>(sizeof buffer);
      if (m_read(buffer, n, m_context) != 0) return FAIL(10);
      crc = crc32(crc, buffer, n);
      left -= n;
    }
    u8 stored[4];
    if (m_read(stored, 4, m_context) != 0) return FAIL(10);
    const u32 expected = (static_cast<u32>(stored[0]) << 24) | (stored[1] << 16) | (stored[2] << 8) | stored[3];
    const bool critical = (head[4] & 0x20) == 0;
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    if (critical && expected != static_cast<u32>(crc)) return FAIL(18);
#else
    (void)critical;
    (void)expected;
#endif
    if (std::memcmp(head + 4, "IEND", 4) == 0) return 0;
  }
}

int PngFileRead(void* buffer, u32 size, void* context) {
  auto* source = static_cast<PngFileSource*>(context);
  if (!source || !source->file || !source->file->Read(buffer, size)) return FAIL(10);
  return 0;
}

int PngFileRewind(void* context) {
  auto* source = static_cast<PngFileSource*>(context);
  if (!source || !source->file || !source->file->Seek(source->start)) return FAIL(21);
  return 0;
}
