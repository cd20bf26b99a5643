// Multi-frame pictures: every frame of a GAF4 container as a surface, loaded
// whole or frame by frame, through the picture cache when it is in use.
#pragma once
#include <memory>

#include "LibApp/Types.h"

class BoundedFile;
class CDDS;

class Picture004 {
 public:
  Picture004();
  virtual ~Picture004();
  Picture004(const Picture004&) = delete;
  Picture004& operator=(const Picture004&) = delete;

  bool Allocate(u32 count);
  void Release();
  CDDS* GetFrame(u32 index);
  u32 GetCount() const { return m_count; }

  // Every frame of the container at the file's current position.
  bool LoadFromHandle(BoundedFile* file, const char* cacheName, const u8* key, u32 keyLength, u32 caps, u32 colorKey,
                      bool forceAlpha);
  // Checks the container at the file's current position and every frame as
  // far as that is possible without decoding (CheckFrameUndecoded); its
  // frame count into *frameCount. Nothing is loaded.
  static bool CheckFromHandle(BoundedFile* file, const u8* key, u32 keyLength, u32* frameCount);
  // One frame on demand (kept when already loaded). `file` null: opened by
  // path. The cache name defaults to the path.
  bool LoadFrame(const char* path, BoundedFile* file, u32 index, const char* cacheName = nullptr);

 private:
  std::unique_ptr<CDDS[]> m_frames;
  u32 m_count = 0;
};
