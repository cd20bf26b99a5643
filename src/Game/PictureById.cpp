/*
 * Loads one frame of a picture file into a surface, splitting the id into file number and frame by
 * a shift and a mask. The key comes from the finished path, and a key length of zero fails the
 * load.
 */
#include "Game/PictureById.h"

#include <cstdio>

#include "Game/AppGlobals.h"
#include "LibApp/Trace.h"
#include "LibDx/DDS.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureLoad.h"
#include "LibDx/DD.h"

namespace {

bool LoadById(CDDS* surface, const char* format, u32 file, u32 frame) {
  if (!surface) {
    TRACE_ERROR();
    return false;
  }
  char path[512];
  std::snprintf(path, sizeof path, format, DataFolder(), file);
  u8 key[320];
  const u32 keyLength = MakePictureKeyFromPath(path, key);
  if (keyLength == 0 ||
      !LoadPictureFrameFromFile(surface, path, frame, key, keyLength, DDSCAPS_SYSTEMMEMORY, kNoColorKey, false)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

}  // namespace

// The low six bits are the frame: id 200 reads frame 8 of bg0003.4ag.
bool LoadBgPicture(CDDS* surface, u32 id) { return LoadById(surface, "%sbg%04d.4ag", id >> 6, id & 0x3F); }
bool LoadBustupPicture(CDDS* surface, u32 id) { return LoadById(surface, "%sbu%04d.4ag", id >> 7, id & 0x7F); }
bool LoadFacePicture(CDDS* surface, u32 id) { return LoadById(surface, "%sfc%04u.4ag", id >> 9, id & 0x1FF); }
