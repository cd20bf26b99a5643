// Reader of GAF4 frame containers at any position of an open file: header and
// frame-offset table under the file key, frames (tagged chunks around a PNG
// stream) under the frame key, decoded row by row into the caller's targets.
#pragma once
#include <vector>

#include "LibApp/BoundedFile.h"
#include "LibGaf/Codec.h"
#include "LibGaf/PngLoader.h"

// XORs n bytes that lie at relative position `position` with key[(position + j) mod period].
void XorKeyStream(u8* data, size_t n, const u8* key, u32 period, u64 position);
// Padding lengths A and B from all `length` bytes of the file key.
void DerivePaddingLengths(const u8* key, u32 length, u32* a, u32* b);
// The frame-offset key (4 * frames bytes) from the file key.
void BuildFrameTableKey(const u8* key, u32 length, u32 frames, u8* out);

class Gaf004Loader : public MultiFrameLoader {
 public:
  Gaf004Loader();
  ~Gaf004Loader() override;
  Gaf004Loader(const Gaf004Loader&) = delete;
  Gaf004Loader& operator=(const Gaf004Loader&) = delete;

  int SetKey(const u8* key, u32 length) override;
  int FreeKey() override;
  int Open(BoundedFile* file, const u8* fileKey, u32 keyLength) override;
  int Open(const char* path, const u8* fileKey, u32 keyLength) override;
  u32 GetFrameCount() const override;
  int GetInfo(PictureInfo* info) override;
  int GetFrameInfo(u32 frame, FrameInfo* info) override;
  int ReadComment(u32 frame, void* buffer, u32 size) override;
  int DecodeFramePerPixel(u32 frame, FrameTarget* targets, u32 count, FrameRowFn row, void* user) override;
  int DecodeFrame(u32 frame, FrameTarget* targets, u32 count) override;
  int CheckFrame(u32 frame) override;
  int Close() override;
  int ReadMosaicChunk(u32 frame, void* buffer, u32 size) override;
  int ReadPictData(u32 frame, void* buffer, u32 size) override;
  int ReadExalData(u32 frame, void* buffer, u32 size) override;
  int ReadFrameTag(u32 frame, u32 tag, void* buffer, u32 size) override;

  bool IsOpen() const { return m_file != nullptr; }

 private:
  int ReadHeader(const u8* fileKey, u32 keyLength);
  int SeekToFrame(u32 frame);
  int ReadFrameRecord(u32 frame, FrameRecord* record);
  int ReadScrambled(void* buffer, u32 size);  // at the file position, unscrambled with the frame key
  int ChunkInfo(u32 position, u32 size, PictureChunkInfo* info);
  int OpenPng(u32 chunkPosition, u32 chunkSize);
  int ReadChunkData(u32 frame, int which, u32 tag, void* buffer, u32 size);
  static int ContainerRead(void* buffer, u32 size, void* context);
  static int ContainerRewind(void* context);
  static int PixelAdapter(const PngPixel* pixel, void* user);

  BoundedFile* m_file = nullptr;
  BoundedFile m_ownFile;
  bool m_ownsFile = false;
  i64 m_base = 0;
  PictureInfo m_info;
  u32 m_frame = 0;
  std::vector<u8> m_frameKey;
  std::vector<u8> m_offsetKey;
  u32 m_padA = 0, m_padB = 0;
  i64 m_pngPos = 0;  // PNG data of the chunk being decoded
  i64 m_pngEnd = 0;  // its end: reads stop there
  FrameTarget* m_targets = nullptr;
  u32 m_targetCount = 0;
  FrameRowFn m_rowFn = nullptr;
  void* m_rowUser = nullptr;
  CPngLoader m_png;
};
