/*
 * Loads a picture chosen by bank and number. Banks 1 to 3 fill a single frame through the loader
 * of their kind, while banks 4 and 5 read the environment archive, either one frame of a fixed
 * entry or a whole entry named by number. Both archive routes open the entry through OpenEnvEntry
 * and derive a cache name and a key from its name before loading.
 */
#include "Game/AdvObject/ObjectPicture.h"

#include <cstdio>

#include "Game/AppGlobals.h"
#include "Game/PictureById.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/Trace.h"
#include "LibDx/DDS.h"
#include "LibGame/Picture004.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/VarcArchive.h"
#include "LibDx/DD.h"

namespace {

constexpr const char* kEnvArchive = "env.arc";

// Also leaves the archive's full path in archive, from which the callers build the cache name.
bool OpenEnvEntry(BoundedFile* file, const char* entry, char* archive, size_t size) {
  std::snprintf(archive, size, "%s%s", DataFolder(), kEnvArchive);
  if (VarcOpenEntry(file, archive, entry, nullptr, nullptr, nullptr, nullptr, nullptr) != 0) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

}  // namespace

bool LoadEnvironmentFrame(Picture004* picture, u32 frame) {
  if (!picture) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "出力先が指定されていません");
    return false;
  }
  const char* entry = "seo.4ag";
  BoundedFile file;
  char archive[512];
  if (!OpenEnvEntry(&file, entry, archive, sizeof archive)) return false;
  char cacheName[600];
  // The '?' joins archive path and entry name. It is not allowed in a Windows file name, so the
  // result cannot match a loose file.
  std::snprintf(cacheName, sizeof cacheName, "%s%c%s", archive, '?', entry);
  u8 key[320];
  const u32 keyLength = MakePictureKeyFromPath(entry, key);
  // The order matters: GetFrame(0) is reached only after Allocate(1) has succeeded. On failure the
  // picture is released, so no unfilled frame remains.
  if (keyLength == 0 || !picture->Allocate(1) ||
      !LoadPictureFrame(picture->GetFrame(0), &file, frame, cacheName, key, keyLength, DDSCAPS_SYSTEMMEMORY,
                        kNoColorKey, false)) {
    picture->Release();
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool LoadEnvironmentNamedPicture(Picture004* picture, const char* entry) {
  if (!picture || !entry) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "出力先が指定されていません");
    return false;
  }
  BoundedFile file;
  char archive[512];
  if (!OpenEnvEntry(&file, entry, archive, sizeof archive)) return false;
  char cacheName[600];
  std::snprintf(cacheName, sizeof cacheName, "%s%c%s", archive, '?', entry);
  u8 key[320];
  const u32 keyLength = MakePictureKeyFromPath(entry, key);
  if (keyLength == 0 ||
      !picture->LoadFromHandle(&file, cacheName, key, keyLength, DDSCAPS_SYSTEMMEMORY, kNoColorKey, false)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool LoadEnvironmentPicture(Picture004* picture, u32 number) {
  char entry[32];
  // Number 7 gives "deo-0007.4ag". Numbers above 9999 use more digits, and ten still fit the
  // buffer.
  std::snprintf(entry, sizeof entry, "deo-%04u.4ag", number);
  return LoadEnvironmentNamedPicture(picture, entry);
}

bool LoadObjectPicture(Picture004* picture, u32 bank, u32 number) {
  if (!picture) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "出力先が指定されていません");
    return false;
  }
  switch (bank) {
    case 1:
    case 2:
    case 3: {
      if (!picture->Allocate(1)) return false;
      CDDS* frame = picture->GetFrame(0);
      const bool ok = bank == 1   ? LoadBgPicture(frame, number)
                      : bank == 2 ? LoadBustupPicture(frame, number)
                                  : LoadFacePicture(frame, number);
      // The frame was allocated before loading, so a failed load has to give it back.
      if (!ok) picture->Release();
      return ok;
    }
    // For bank 4 the number is a frame within one entry; for bank 5 it is part of the entry's
    // name.
    case 4: return LoadEnvironmentFrame(picture, number);
    case 5: return LoadEnvironmentPicture(picture, number);
    default: {
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "画像バンク指定が不正です。:bank=%u", bank);
      return false;
    }
  }
}
