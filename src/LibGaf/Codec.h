// The picture codec library: a version-checked factory and three abstract
// interfaces (single-picture reader, frame-container reader, picture writer).
// Every operation other than the getters returns 0 or an error code.
#pragma once
#include "LibApp/Types.h"

class BoundedFile;

// Library version word: generation in bits 16..31, revision in bits 8..15.
constexpr u32 kCodecGeneration = 0x000A;
constexpr u32 kCodecVersion = 0x000A0001;  // what every caller passes

// Stream callbacks: 0 or an error code.
using CodecReadFn = int (*)(void* buffer, u32 size, void* context);
using CodecRewindFn = int (*)(void* context);
using CodecWriteFn = int (*)(const void* buffer, u32 size, void* context);
using CodecFlushFn = int (*)(void* context);

// One decoded pixel, handed to the per-pixel callbacks.
struct PngPixel {
  u32 width, height, x, y;
  u8 r, g, b, a;
};
using PngPixelFn = int (*)(const PngPixel* pixel, void* user);

// Target kinds.
enum : u32 {
  kTargetDirect = 7,         // 1..4 bytes per pixel with channel masks
  kTargetPaletteTable = 8,   // the palette, converted like pixels, one entry after another
  kTargetRefused = 9,
  kTargetPaletteIndex = 10,  // the index bytes unchanged (1 byte per pixel)
  kTargetNothing = 11,
};

constexpr u32 kPngTargetSize = 60;
// One destination of a PNG decode.
struct PngTarget {
  u32 size = kPngTargetSize;
  u8* bits = nullptr;  // first byte of row 0
  i32 pitch = 0;
  u32 kind = kTargetDirect;
  u32 bytesPerPixel = 0;
  u32 rMask = 0, gMask = 0, bMask = 0, aMask = 0;
  i32 channelSelect = -1;  // -1: each channel into its own mask
  u8 leftShift[4] = {};    // computed: R, G, B, A
  u8 rightShift[4] = {};
  u32 keepMask = 0;   // computed: destination bits that keep their value
  u32 converter = 0;  // computed
};

class ImageLoader {
 public:
  virtual ~ImageLoader() = default;
  virtual int Open(CodecReadFn read, CodecRewindFn rewind, void* context) = 0;
  virtual int ReadHeader() = 0;
  virtual int DecodePerPixel(PngPixelFn callback, void* user) = 0;
  virtual int DecodeToTargets(PngTarget* targets, u32 count) = 0;
  virtual u32 GetWidth() const = 0;
  virtual u32 GetHeight() const = 0;
  virtual u32 GetBitDepth() const = 0;
  virtual u32 GetColorType() const = 0;
  virtual u32 GetInterlace() const = 0;
  virtual u32 GetCompression() const = 0;
  virtual u32 GetFilter() const = 0;
  virtual bool HasAlpha() const = 0;
};

// --- frame containers ---

constexpr u32 kPictureInfoSize = 80;
struct PictureInfo {
  u32 size = kPictureInfoSize;
  u32 version = 0;
  u32 frameCount = 0;
  u8 header[64] = {};  // type name first
  u8 reserved[4] = {};
};

struct PictureChunkInfo {
  u32 dataSize, width, height, flags, colorType;
};

// Chunk positions (absolute file positions; 0 = absent) and sizes of a frame.
struct FrameRecord {
  u32 pictPos, pictSize;
  u32 exalPos, exalSize;
  u32 cmntPos, cmntSize;
  u32 mozPos, mozSize;
  u32 ftag[3][2];
  u32 ftagCount;
  i32 pictOrder, exalOrder, mozOrder;
  u32 pictSubHeader, exalSubHeader;
};

constexpr u32 kFrameInfoSize = 128;
struct FrameInfo {
  u32 size = kFrameInfoSize;
  u32 index = 0;
  PictureChunkInfo pict{};
  PictureChunkInfo exal{};
  FrameRecord record{};
};

constexpr u32 kFrameTargetSize = 52;
// Bit 0 of FrameTarget::flags: take alpha from the main picture even when a
// separate alpha picture exists.
constexpr u32 kFrameTargetAlphaFromPict = 1;
struct FrameTarget {
  u32 size = kFrameTargetSize;
  u32 kind = kTargetDirect;
  u32 flags = 0;
  i32 pitch = 0;
  u32 rMask = 0, gMask = 0, bMask = 0, aMask = 0;  // byte positions for kinds 0..2
  u32 bytesPerPixel = 0;
  u8* bits = nullptr;
  u8* writePos = nullptr;  // set by the per-pixel decode
  u8 leftShift[4] = {};
  u8 rightShift[4] = {};
};
using FrameRowFn = int (*)(u32 y, u32 height, void* user);

class MultiFrameLoader {
 public:
  virtual ~MultiFrameLoader() = default;
  virtual int SetKey(const u8* key, u32 length) = 0;
  virtual int FreeKey() = 0;
  virtual int Open(BoundedFile* file, const u8* fileKey, u32 keyLength) = 0;
  virtual int Open(const char* path, const u8* fileKey, u32 keyLength) = 0;
  virtual u32 GetFrameCount() const = 0;
  virtual int GetInfo(PictureInfo* info) = 0;
  virtual int GetFrameInfo(u32 frame, FrameInfo* info) = 0;
  virtual int ReadComment(u32 frame, void* buffer, u32 size) = 0;
  virtual int DecodeFramePerPixel(u32 frame, FrameTarget* targets, u32 count, FrameRowFn row, void* user) = 0;
  virtual int DecodeFrame(u32 frame, FrameTarget* targets, u32 count) = 0;
  // What can be checked of a frame without decoding it: its record, its
  // pictures' headers and sizes, and their PNG chunks with their CRCs.
  virtual int CheckFrame(u32 frame) = 0;
  virtual int Close() = 0;
  virtual int ReadMosaicChunk(u32 frame, void* buffer, u32 size) = 0;
  virtual int ReadPictData(u32 frame, void* buffer, u32 size) = 0;
  virtual int ReadExalData(u32 frame, void* buffer, u32 size) = 0;
  virtual int ReadFrameTag(u32 frame, u32 tag, void* buffer, u32 size) = 0;
};

// --- writer ---

struct PngPixelRequest {
  u32 width, height, x, y;
  i32 left, top;
  u8 samples[4];
};
using PngPixelSourceFn = int (*)(PngPixelRequest* request, void* context);

class ImageWriter {
 public:
  virtual ~ImageWriter() = default;
  virtual int Open(CodecWriteFn write, CodecFlushFn flush, void* context) = 0;
  virtual int Write(const Rect* rect, PngPixelSourceFn source, void* context, u32 colorType) = 0;
};

// --- factory ---

int CheckCodecVersion(u32 version);
int CreateFrameContainerLoader(u32 version, MultiFrameLoader** out);
int CreatePngLoader(u32 version, ImageLoader** out);
int CreatePngWriter(u32 version, ImageWriter** out);
void DestroyCodec(ImageLoader* codec);
void DestroyCodec(MultiFrameLoader* codec);
void DestroyCodec(ImageWriter* codec);
