/*
 * Decodes container frames and PNG streams into surfaces and writes surfaces out as PNG.
 * InitImageCodecs must have run first, since the loaders share the two codecs kept in the library
 * context. The decoding functions create the surface, add an alpha plane if needed, lock the bits,
 * hand them to the codec as targets and unlock. The picture variants put the cache in front: they
 * decode into a cache entry, insert it and copy from it. Saving runs the other way, with the
 * encoder asking for one pixel at a time through callbacks.
 */
#include "LibGame/PictureLoad.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "LibApp/BoundedFile.h"
#include "LibApp/Trace.h"
#include "LibApp/TraceFail.h"
#include "LibDx/DDS.h"
#include "LibDx/MosaicAreaFile.h"
#include "LibDx/RectHelpers.h"
#include "LibGaf/Codec.h"
#include "LibGaf/PngLoader.h"
#include "LibGame/AlphaSurface.h"
#include "LibGame/DataCache.h"
#include "LibGame/LibGameContext.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureTypeCheck.h"

namespace {

// The largest mosaic chunk read: far above 1024 areas of MOZ0 data.
constexpr u32 kMaxMosaicChunk = 1u << 20;

constexpr const char kTracePath[] = "LibGame/Picture004";

// A colour target over a surface's bits, for either decoder's target type.
template <class Target>
Target ColourTarget(u8* bits, i32 pitch, const DDPixelFormat& f) {
  Target t;
  t.bits = bits;
  t.pitch = pitch;
  t.bytesPerPixel = f.rgbBitCount / 8;
  t.rMask = f.redMask;
  t.gMask = f.greenMask;
  t.bMask = f.blueMask;
  return t;
}

// The surface's alpha plane must exist already, because its address is taken here. The plane holds
// one byte a pixel.
FrameTarget AlphaFrameTarget(CDDS* s) {
  FrameTarget t;
  t.bits = s->GetAlpha();
  t.pitch = static_cast<i32>(s->GetAlphaPitch());
  t.bytesPerPixel = 1;
  t.aMask = 0xFF;
  return t;
}

PngTarget AlphaPngTarget(u8* bits, i32 pitch) {
  PngTarget t;
  t.bits = bits;
  t.pitch = pitch;
  t.bytesPerPixel = 1;
  t.aMask = 0xFF;
  return t;
}

bool RgbFormat(CDDS* s, DDPixelFormat* f) {
  *f = DDPixelFormat{};
  // DirectDraw structures carry their own size, which has to be set before the call.
  f->size = sizeof *f;
  return s->GetPixelFormat(f) && (f->flags & DDPF_RGB) && f->rgbBitCount >= 8 && f->rgbBitCount <= 32;
}

// Does not close the loader when a later check fails; the caller closes it on both outcomes.
bool OpenContainer(BoundedFile* file, const u8* key, u32 keyLength) {
  const int code = LibGame().frameLoader->Open(file, key, keyLength);
  if (code) FAIL_FALSE();
  PictureInfo info;
  if (LibGame().frameLoader->GetInfo(&info) != 0) FAIL_FALSE();
  char type[65];
  std::memcpy(type, info.header, 64);
  // Ends a type name that fills all 64 bytes.
  type[64] = 0;
  if (!IsPictureTypeAccepted(type)) FAIL_FALSE();
  u8 frameKey[320];
  const u32 frameKeyLength = MakePictureKey(type, frameKey);
  if (frameKeyLength == 0 || LibGame().frameLoader->SetKey(frameKey, frameKeyLength) != 0) FAIL_FALSE();
  return true;
}

}  // namespace

// Frame 3 of "a.gaf" becomes "a.gaf|3", which keeps the frames of one picture apart in the cache.
// A name too long for the buffer is cut.
void MakeFrameCacheName(char* out, size_t size, const char* cacheName, u32 index) {
  std::snprintf(out, size, "%s%c%u", cacheName, '|', index);
}

// Sets up both codecs or neither. When both exist already the call succeeds but ignores the cache
// passed in and keeps the first one.
bool InitImageCodecs(DataCache* cache) {
  if (LibGame().frameLoader && LibGame().pngLoader) {
    TRACE_FAIL();
    return true;
  }
  if (CreateFrameContainerLoader(kCodecVersion, &LibGame().frameLoader) != 0) {
    LibGame().frameLoader = nullptr;
    FAIL_FALSE();
  }
  if (CreatePngLoader(kCodecVersion, &LibGame().pngLoader) != 0) {
    // Without this the context would hold one codec of the pair after a failed start.
    DestroyCodec(LibGame().frameLoader);
    LibGame().frameLoader = nullptr;
    LibGame().pngLoader = nullptr;
    FAIL_FALSE();
  }
  LibGame().pictureCache = cache;
  return true;
}

// The cache is only forgotten, not deleted; it still belongs to whoever passed it in.
void ReleaseImageCodecs() {
  DestroyCodec(LibGame().frameLoader);
  DestroyCodec(LibGame().pngLoader);
  LibGame().frameLoader = nullptr;
  LibGame().pngLoader = nullptr;
  LibGame().pictureCache = nullptr;
}

ImageLoader* GetPngLoader() { return LibGame().pngLoader; }
MultiFrameLoader* GetFrameContainerLoader() { return LibGame().frameLoader; }
// Gives null for a cache that is set but not in use, so callers need a single test to choose
// direct decoding.
DataCache* GetPictureCache() { return LibGame().pictureCache && LibGame().pictureCache->IsInUse() ? LibGame().pictureCache : nullptr; }

bool ReadFrameMosaicAreas(MultiFrameLoader* loader, u32 index, MosaicAreaEs* list) {
  if (!loader || !list) FAIL_FALSE();
  FrameInfo info;
  if (loader->GetFrameInfo(index, &info) != 0) FAIL_FALSE();
  const u32 size = info.record.mozSize;
  // The size comes from the picture, so it is limited before memory is set aside for it.
  if (size > kMaxMosaicChunk) FAIL_FALSE();
  // At least one byte, so that data() is a real address even for an empty chunk.
  std::vector<u8> buffer(size ? size : 1);
  if (loader->ReadMosaicChunk(index, buffer.data(), size) != 0) FAIL_FALSE();
  MosaicAreaFile file;
  if (file.ReadFromMemory(buffer.data(), size) != 0) FAIL_FALSE();
  MosaicArea area;
  // GetArea ends the loop by failing past the last area. One area of a kind other than 0 rejects
  // the whole list, before the caller's list is changed.
  for (u32 i = 0; file.GetArea(&area, i); ++i)
    if (area.kind != 0) FAIL_FALSE();
  if (list->SetFromFile(&file, nullptr) != 0) FAIL_FALSE();
  return true;
}

// Needs the container open and its frame key set. A failure may leave the surface created but not
// filled, so callers must not use it then.
bool DecodeFrameToSurface(CDDS* surface, u32 index, u32 caps, u32 colorKey, bool forceAlpha) {
  if (!surface || !LibGame().frameLoader) FAIL_FALSE();
  FrameInfo info;
  if (LibGame().frameLoader->GetFrameInfo(index, &info) != 0) FAIL_FALSE();
  if (!surface->CreateSurface(static_cast<i32>(info.pict.width), static_cast<i32>(info.pict.height), caps, colorKey))
    FAIL_FALSE();
  if (info.record.mozSize == 0) {
    // The surface may have held another picture, whose areas must not stay.
    surface->GetMosaicAreas().Clear();
  } else if (!ReadFrameMosaicAreas(LibGame().frameLoader, index, &surface->GetMosaicAreas())) {
    FAIL_FALSE();
  }
  // A plane is made when the frame's flag asks for it, when the frame has separate alpha data, or
  // when the caller insists.
  const bool alpha = (info.pict.flags & 2) || info.record.exalSize != 0 || forceAlpha;
  if (alpha && !surface->CreateAlpha(0)) FAIL_FALSE();
  DDPixelFormat format;
  if (!RgbFormat(surface, &format)) FAIL_FALSE();
  u8* bits;
  i32 pitch;
  u32 bitCount;
  if (!surface->LockAndGetBitCount(&bits, &pitch, &bitCount, nullptr)) FAIL_FALSE();
  FrameTarget targets[2] = {ColourTarget<FrameTarget>(bits, pitch, format), FrameTarget{}};
  if (alpha) targets[1] = AlphaFrameTarget(surface);
  // The second target is filled in only with alpha, so the count must follow the same condition.
  const int code = LibGame().frameLoader->DecodeFrame(index, targets, alpha ? 2 : 1);
  // Comes before the result is tested, so a failed decode doesn't leave the surface locked.
  surface->Unlock(nullptr);
  if (code) FAIL_FALSE();
  return true;
}

// Needs an open container, as DecodeFrameToSurface does, but no surface: it tests the size, the
// mosaic areas and then the loader's own frame check.
bool CheckFrameUndecoded(u32 index) {
  MultiFrameLoader* loader = LibGame().frameLoader;
  if (!loader) FAIL_FALSE();
  FrameInfo info;
  if (loader->GetFrameInfo(index, &info) != 0) FAIL_FALSE();
  const i32 width = static_cast<i32>(info.pict.width), height = static_cast<i32>(info.pict.height);
  // A stored size too large for a signed 32-bit value turns negative in the cast and is refused
  // here along with 0.
  if (width <= 0 || height <= 0) FAIL_FALSE();
  if (info.record.mozSize != 0) {
    MosaicAreaEs areas;
    // The list is created with the frame's size before the areas are read into it.
    if (areas.Create(0, width, height) != MosaicAreaEs::kOk || !ReadFrameMosaicAreas(loader, index, &areas))
      FAIL_FALSE();
  }
  if (loader->CheckFrame(index) != 0) FAIL_FALSE();
  return true;
}

bool LoadFrameFromHandle(CDDS* surface, BoundedFile* file, u32 index, const u8* key, u32 keyLength, u32 caps,
                         u32 colorKey, bool forceAlpha) {
  if (!surface || !LibGame().frameLoader || !key || keyLength == 0 || !file) FAIL_FALSE();
  if (!OpenContainer(file, key, keyLength)) {
    // OpenContainer can fail after the loader has opened the file, so it is closed here too.
    LibGame().frameLoader->Close();
    FAIL_FALSE();
  }
  const bool ok = DecodeFrameToSurface(surface, index, caps, colorKey, forceAlpha);
  LibGame().frameLoader->Close();
  if (!ok) FAIL_FALSE();
  return true;
}

bool LoadPictureFrame(CDDS* surface, BoundedFile* file, u32 index, const char* cacheName, const u8* key,
                      u32 keyLength, u32 caps, u32 colorKey, bool forceAlpha) {
  if (!surface || !LibGame().frameLoader || !key || keyLength == 0 || !cacheName) FAIL_FALSE();
  DataCache* cache = GetPictureCache();
  if (!cache) return LoadFrameFromHandle(surface, file, index, key, keyLength, caps, colorKey, forceAlpha);
  char name[kDataCacheNameMax + 40];
  MakeFrameCacheName(name, sizeof name, cacheName, index);
  DataCacheEntry* found = cache->Find(name);
  if (found && found->GetTypeId() == 1) return static_cast<SurfaceCacheEntry*>(found)->CopyTo(surface, forceAlpha);
  SurfaceCacheEntry* entry = CreateSurfaceCacheEntry();
  if (!entry) FAIL_FALSE();
  // Remembered because decoding moves the file position, and the container may have to be read a
  // second time.
  const i64 start = file ? file->Tell() : -1;
  // Forced alpha is left out of the cached surface and passed to CopyTo instead, so the entry
  // suits every caller.
  if (!LoadFrameFromHandle(entry->GetSurface(), file, index, key, keyLength, caps, colorKey, false)) {
    delete entry;
    FAIL_FALSE();
  }
  if (!cache->Insert(name, entry)) {
    // The cache refused the frame: it is still decoded, just not kept.
    delete entry;
    // file can't be null here: the first decode would have failed. The container has to be read
    // from the same position again.
    if (!file->Seek(start)) FAIL_FALSE();
    return LoadFrameFromHandle(surface, file, index, key, keyLength, caps, colorKey, forceAlpha);
  }
  return entry->CopyTo(surface, forceAlpha);
}

// The path doubles as the cache name. The file is opened before the cache is asked, so a missing
// file fails even when the frame is cached.
bool LoadPictureFrameFromFile(CDDS* surface, const char* path, u32 index, const u8* key, u32 keyLength, u32 caps,
                              u32 colorKey, bool forceAlpha) {
  if (!path) FAIL_FALSE();
  BoundedFile file;
  if (!file.Open(path, plat::OpenMode::Read)) FAIL_FALSE();
  return LoadPictureFrame(surface, &file, index, path, key, keyLength, caps, colorKey, forceAlpha);
}

// ---- plain PNG streams ----

namespace {

// The loader keeps the pointer to source, so the caller's source must live until decoding is done.
bool OpenPngStream(BoundedFile* file, PngFileSource* source) {
  if (!LibGame().pngLoader || !file) FAIL_FALSE();
  source->file = file;
  // The stream may begin anywhere in the file, so its start is noted rather than taken as 0.
  source->start = file->Tell();
  if (source->start < 0) FAIL_FALSE();
  if (LibGame().pngLoader->Open(PngFileRead, PngFileRewind, source) != 0) FAIL_FALSE();
  if (LibGame().pngLoader->ReadHeader() != 0) FAIL_FALSE();
  return true;
}

}  // namespace

// Decodes from the file's current position. Once the surface has been created, any failure
// releases it again, so no half-filled picture is left.
bool LoadSurfaceFromPng(CDDS* surface, BoundedFile* file, u32 caps, u32 colorKey, bool forceAlpha) {
  if (!surface) FAIL_FALSE();
  PngFileSource source;
  if (!OpenPngStream(file, &source)) FAIL_FALSE();
  const bool alpha = LibGame().pngLoader->HasAlpha() || forceAlpha;
  if (!surface->CreateSurface(static_cast<i32>(LibGame().pngLoader->GetWidth()), static_cast<i32>(LibGame().pngLoader->GetHeight()),
                              caps, colorKey))
    FAIL_FALSE();
  DDPixelFormat format;
  // The alpha plane has to be there before its address goes into the second target below.
  if ((alpha && !surface->CreateAlpha(0)) || !RgbFormat(surface, &format)) {
    surface->Release();
    FAIL_FALSE();
  }
  u8* bits;
  i32 pitch;
  u32 bitCount;
  if (!surface->LockAndGetBitCount(&bits, &pitch, &bitCount, nullptr)) {
    surface->Release();
    FAIL_FALSE();
  }
  PngTarget targets[2] = {ColourTarget<PngTarget>(bits, pitch, format), PngTarget{}};
  if (alpha) targets[1] = AlphaPngTarget(surface->GetAlpha(), static_cast<i32>(surface->GetAlphaPitch()));
  const int code = LibGame().pngLoader->DecodeToTargets(targets, alpha ? 2 : 1);
  surface->Unlock(nullptr);
  if (code) {
    surface->Release();
    FAIL_FALSE();
  }
  return true;
}

// Works as LoadPictureFrame does, but a PNG has one picture, so the cache name is used without an
// index. Without a name the picture is decoded directly.
bool LoadPngPicture(CDDS* surface, BoundedFile* file, const char* cacheName, u32 caps, u32 colorKey, bool forceAlpha) {
  DataCache* cache = GetPictureCache();
  if (!cache || !cacheName) return LoadSurfaceFromPng(surface, file, caps, colorKey, forceAlpha);
  if (!surface) FAIL_FALSE();
  DataCacheEntry* found = cache->Find(cacheName);
  if (found && found->GetTypeId() == 1) return static_cast<SurfaceCacheEntry*>(found)->CopyTo(surface, forceAlpha);
  SurfaceCacheEntry* entry = CreateSurfaceCacheEntry();
  if (!entry) FAIL_FALSE();
  const i64 start = file ? file->Tell() : -1;
  if (!LoadSurfaceFromPng(entry->GetSurface(), file, caps, colorKey, false)) {
    delete entry;
    FAIL_FALSE();
  }
  if (!cache->Insert(cacheName, entry)) {
    // Not kept: decode the stream again straight into the caller's surface.
    delete entry;
    // A null file has already failed in OpenPngStream, so the seek has a file to work on.
    if (!file->Seek(start)) FAIL_FALSE();
    return LoadSurfaceFromPng(surface, file, caps, colorKey, forceAlpha);
  }
  return entry->CopyTo(surface, forceAlpha);
}

// Builds the plane from the picture's red channel; a grey picture therefore gives its grey level
// as alpha.
bool LoadAlphaSurfaceFromPng(AlphaSurface* plane, BoundedFile* file) {
  if (!plane) FAIL_FALSE();
  PngFileSource source;
  if (!OpenPngStream(file, &source)) FAIL_FALSE();
  if (!plane->Create(LibGame().pngLoader->GetWidth(), LibGame().pngLoader->GetHeight(), 4, false)) FAIL_FALSE();
  PngTarget t;
  t.bits = plane->GetTopRow();
  t.pitch = plane->GetPitch();
  t.bytesPerPixel = 1;
  // Only the red mask is set, over the whole byte, so each one-byte pixel receives the red sample.
  t.rMask = 0xFF;
  if (LibGame().pngLoader->DecodeToTargets(&t, 1) != 0) {
    plane->Release();
    FAIL_FALSE();
  }
  return true;
}

// ---- writing ----

namespace {

// What SavePixel needs to read a locked surface. row is its moving read position, so one record
// serves one save at a time.
struct SaveSource {
  const u8* bits;
  i32 pitch;
  u32 bytes;
  u32 mask[3];
  u8 low[3], widen[3];
  const u8* row;
};

// Depends on being asked for the pixels of a row from left to right beginning at x 0, as it moves
// row on by one pixel a call.
int SavePixel(PngPixelRequest* r, void* context) {
  auto* s = static_cast<SaveSource*>(context);
  // Finds the row start inside the saved rectangle: top 10, y 2, left 5, a pitch of 640 and 2
  // bytes a pixel give offset 12 * 640 + 10 = 7690.
  if (r->x == 0)
    s->row = s->bits + static_cast<i64>(r->top + static_cast<i32>(r->y)) * s->pitch +
             static_cast<i64>(r->left) * s->bytes;
  u32 v = 0;
  // Puts the pixel together low byte first, for 1 to 4 bytes alike.
  for (u32 i = 0; i < s->bytes; ++i) v |= static_cast<u32>(s->row[i]) << (8 * i);
  s->row += s->bytes;
  // Moves the channel down to bit 0, then up to fill the top of a byte. With mask 0xF800, low 11
  // and widen 3, full red is 31 and becomes 248.
  for (int c = 0; c < 3; ++c) r->samples[c] = static_cast<u8>(((v & s->mask[c]) >> s->low[c]) << s->widen[c]);
  // The surface's alpha plane is not consulted, so a picture saved with alpha is opaque
  // throughout.
  r->samples[3] = 255;
  return 0;
}

// The nonzero result tells the encoder that the write failed.
int WriteToFile(const void* buffer, u32 size, void* context) {
  if (!static_cast<BoundedFile*>(context)->Write(buffer, size)) {
    TRACE_FAIL();
    return 11;
  }
  return 0;
}

int NoFlush(void*) { return 0; }

}  // namespace

namespace {

bool SavePngThrough(CodecWriteFn write, void* sink, CDDS* surface, const Rect* rect, u32 colorType) {
  if (!sink || !surface) FAIL_FALSE();
  Rect r = rect ? *rect : Rect{0, 0, surface->GetWidth(), surface->GetHeight()};
  // Clips to the surface, because SavePixel reads without bounds checks. On a surface 100 wide,
  // left -10 and right 200 become 0 and 100.
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > surface->GetWidth()) r.right = surface->GetWidth();
  if (r.bottom > surface->GetHeight()) r.bottom = surface->GetHeight();
  // Nothing left to save gives false without a trace, unlike the failures around it.
  if (r.right <= r.left || r.bottom <= r.top) return false;
  DDPixelFormat format;
  if (!RgbFormat(surface, &format)) FAIL_FALSE();
  SaveSource source{};
  source.bytes = format.rgbBitCount / 8;
  const u32 masks[3] = {format.redMask, format.greenMask, format.blueMask};
  for (int c = 0; c < 3; ++c) {
    u8 narrow, low, width;
    // Works out the shifts once per channel, so SavePixel only has to mask and shift.
    GetMaskShifts(masks[c], source.bytes, &narrow, &low, &width);
    source.mask[c] = masks[c];
    source.low[c] = low;
    source.widen[c] = narrow;  // 8 - channel width
  }
  ImageWriter* writer = nullptr;
  if (CreatePngWriter(kCodecVersion, &writer) != 0) FAIL_FALSE();
  if (writer->Open(write, NoFlush, sink) != 0) {
    DestroyCodec(writer);
    FAIL_FALSE();
  }
  u8* bits;
  i32 pitch;
  // Locked only once the writer is open, so the failures before this have no lock to undo; from
  // here on the writer must be destroyed on each way out.
  if (!surface->Lock(&bits, &pitch, nullptr)) {
    DestroyCodec(writer);
    FAIL_FALSE();
  }
  // The address is valid only while the surface is locked, so the whole write has to happen before
  // Unlock.
  source.bits = bits;
  source.pitch = pitch;
  const int code = writer->Write(&r, SavePixel, &source, colorType);
  // Only traced here, not returned, so that the unlock and the writer's release below still run.
  if (code) TRACE_FAIL();
  surface->Unlock(nullptr);
  DestroyCodec(writer);
  return code == 0;
}

// Appends, since the encoder may deliver the stream in several pieces.
int WriteToBuffer(const void* buffer, u32 size, void* context) {
  auto* out = static_cast<std::vector<u8>*>(context);
  const u8* bytes = static_cast<const u8*>(buffer);
  out->insert(out->end(), bytes, bytes + size);
  return 0;
}

}  // namespace

// Colour type 6 is RGB with alpha, so the 255 that SavePixel sets as the fourth sample is written
// too.
bool SavePngFromSurface(BoundedFile* file, CDDS* surface, const Rect* rect) {
  return SavePngThrough(WriteToFile, file, surface, rect, 6);
}

bool SavePngToBuffer(std::vector<u8>* out, CDDS* surface, const Rect* rect) {
  // Tested here because clear() runs before SavePngThrough makes its own null check.
  if (!out) FAIL_FALSE();
  // Earlier content is dropped even if saving then fails, and a failed save can leave part of a
  // stream in the buffer.
  out->clear();
  // No alpha plane to keep: three samples a pixel.
  return SavePngThrough(WriteToBuffer, out, surface, rect, 2);
}
