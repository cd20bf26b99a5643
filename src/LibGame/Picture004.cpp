/*
 * Fills an array of surfaces from the frames of a picture container, or only checks the container.
 * The public loaders open the one shared frame loader, let CheckContainer accept the type and set
 * the frame key, handle the frames and close the loader again. Frames can be read only between
 * those two steps. LoadOneFrame takes each frame from the picture cache or decodes it there. A
 * load that fails after opening leaves the object empty.
 */
#include "LibGame/Picture004.h"

#include <new>

#include "LibApp/BoundedFile.h"
#include "LibApp/Trace.h"
#include "LibApp/TraceFail.h"
#include "LibDx/DDS.h"
#include "LibGaf/Codec.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureTypeCheck.h"
#include "LibGame/PictureLoad.h"

namespace {

constexpr const char kTracePath[] = "LibGame/Picture004";

// Header checks after an open: the type name is accepted, there are frames,
// and the frame key is set from the type name. Gives the frame count.
bool CheckContainer(MultiFrameLoader* loader, u32* count) {
  PictureInfo info;
  if (loader->GetInfo(&info) != 0) FAIL_FALSE();
  char type[65];
  // The type may fill all 64 bytes without a terminator, so it is copied to a longer array and
  // ended there.
  for (int i = 0; i < 64; ++i) type[i] = static_cast<char>(info.header[i]);
  type[64] = 0;
  if (!IsPictureTypeAccepted(type)) FAIL_FALSE();
  if (info.frameCount == 0) FAIL_FALSE();
  u8 key[320];
  const u32 length = MakePictureKey(type, key);
  // The key given to Open does not serve for the frames; theirs comes from the type name and must
  // be set before decoding.
  if (length == 0 || loader->SetKey(key, length) != 0) FAIL_FALSE();
  *count = info.frameCount;
  return true;
}

// Frame i of the open container into `frame`, through the cache when in use.
bool LoadOneFrame(CDDS* frame, u32 i, const char* cacheName, u32 caps, u32 colorKey, bool forceAlpha) {
  DataCache* cache = GetPictureCache();
  if (!cache) return DecodeFrameToSurface(frame, i, caps, colorKey, forceAlpha);
  char name[kDataCacheNameMax + 40];
  MakeFrameCacheName(name, sizeof name, cacheName, i);
  DataCacheEntry* found = cache->Find(name);
  // An entry of another type under this name is not usable as a surface and counts as a miss.
  if (found && found->GetTypeId() == 1) return static_cast<SurfaceCacheEntry*>(found)->CopyTo(frame, forceAlpha);
  SurfaceCacheEntry* entry = CreateSurfaceCacheEntry();
  if (!entry) FAIL_FALSE();
  // The cached copy is decoded without forced alpha, so one entry serves both kinds of callers;
  // CopyTo gets the caller's wish.
  if (!DecodeFrameToSurface(entry->GetSurface(), i, caps, colorKey, false)) {
    delete entry;
    FAIL_FALSE();
  }
  if (!cache->Insert(name, entry)) {
    // The cache refused the frame (a name too long, say): decode it uncached.
    delete entry;
    return DecodeFrameToSurface(frame, i, caps, colorKey, forceAlpha);
  }
  // The cache has taken the entry by now, so it is not deleted here.
  return entry->CopyTo(frame, forceAlpha);
}

}  // namespace

Picture004::Picture004() = default;

Picture004::~Picture004() { Release(); }

bool Picture004::Allocate(u32 count) {
  if (count == 0) FAIL_FALSE();
  // The old frames go first, so they are lost even when the new allocation fails.
  Release();
  m_frames.reset(new (std::nothrow) CDDS[count]);
  if (!m_frames) FAIL_FALSE();
  m_count = count;
  return true;
}

void Picture004::Release() {
  m_frames.reset();
  m_count = 0;
}

// The surface stays owned by the array; the pointer ends with Release or Allocate.
CDDS* Picture004::GetFrame(u32 index) {
  if (index >= m_count) {
    TRACE_FAIL();
    return nullptr;
  }
  return &m_frames[index];
}

bool Picture004::LoadFromHandle(BoundedFile* file, const char* cacheName, const u8* key, u32 keyLength, u32 caps,
                                u32 colorKey, bool forceAlpha) {
  MultiFrameLoader* loader = GetFrameContainerLoader();
  if (!file || !file->IsOpen() || !loader || !key || keyLength == 0 || !cacheName) FAIL_FALSE();
  if (loader->Open(file, key, keyLength) != 0) FAIL_FALSE();
  u32 count = 0;
  bool ok = CheckContainer(loader, &count) && Allocate(count);
  for (u32 i = 0; ok && i < count; ++i) ok = LoadOneFrame(&m_frames[i], i, cacheName, caps, colorKey, forceAlpha);
  // Reached on success and failure alike, so the shared loader is free for the next picture.
  loader->Close();
  if (!ok) {
    Release();
    FAIL_FALSE();
  }
  return true;
}

// Stops at the first bad frame and sets *frameCount only when all have passed.
bool Picture004::CheckFromHandle(BoundedFile* file, const u8* key, u32 keyLength, u32* frameCount) {
  MultiFrameLoader* loader = GetFrameContainerLoader();
  if (!file || !file->IsOpen() || !loader || !key || keyLength == 0 || !frameCount) FAIL_FALSE();
  if (loader->Open(file, key, keyLength) != 0) FAIL_FALSE();
  u32 count = 0;
  bool ok = CheckContainer(loader, &count);
  for (u32 i = 0; ok && i < count; ++i) ok = CheckFrameUndecoded(i);
  loader->Close();
  if (!ok) FAIL_FALSE();
  *frameCount = count;
  return true;
}

bool Picture004::LoadFrame(const char* path, BoundedFile* file, u32 index, const char* cacheName) {
  MultiFrameLoader* loader = GetFrameContainerLoader();
  if (!path || !loader) FAIL_FALSE();
  // A width above 0 marks a frame as loaded, so the container is not opened again.
  if (m_count > 0 && index < m_count && m_frames[index].GetWidth() > 0) return true;
  u8 key[320];
  // The key comes from the path even when an open file is passed, so the path must still name the
  // picture.
  const u32 keyLength = MakePictureKeyFromPath(path, key);
  if (keyLength == 0) FAIL_FALSE();
  const int opened = file ? loader->Open(file, key, keyLength) : loader->Open(path, key, keyLength);
  if (opened != 0) FAIL_FALSE();
  u32 count = 0;
  bool ok = CheckContainer(loader, &count);
  // Frames already held survive only while the container's frame count matches the array.
  if (ok && (m_count == 0 || m_count != count)) ok = Allocate(count);
  if (ok && index >= m_count) {
    TRACE_FAIL();
    ok = false;
  }
  if (ok) ok = LoadOneFrame(&m_frames[index], index, cacheName ? cacheName : path, DDSCAPS_SYSTEMMEMORY,
                            kNoColorKey, false);
  loader->Close();
  if (!ok) {
    // Drops the frames loaded by earlier calls as well, not just the one that failed.
    Release();
    FAIL_FALSE();
  }
  return true;
}
