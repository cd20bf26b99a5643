/*
 * Opens one entry of an archive and hands its data to the picture and image loaders. Open has to
 * succeed first; it keeps the handle, the entry name and the start of the data for the later
 * calls. Open reports the archive's own error codes, while the load and check methods return 0 or
 * -1.
 */
#include "LibGame/VarcLoader.h"

#include "LibApp/Trace.h"
#include "LibDx/DDS.h"
#include "LibGame/Picture004.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/VarcArchive.h"

namespace {

void TraceFail(u32 line) {
  const SrcPos pos{"LibGame/VarcLoader", line};
  Trace(&pos, 0, "error.");
}

}  // namespace

VarcLoader::~VarcLoader() { Close(); }

int VarcLoader::Open(const char* archive, const char* entry) {
  // The previous entry is dropped even if the new one cannot be opened.
  Close();
  const int code = VarcOpenEntry(&m_file, archive, entry, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (code != kVarcOk) {
    TraceFail(__LINE__);
    return code;
  }
  // Remembered so that the picture methods can seek back here and run repeatedly on one open
  // entry.
  m_dataStart = static_cast<u32>(m_file.Tell());
  m_entryName = entry;
  m_archivePath = archive;
  return 0;
}

void VarcLoader::Close() {
  m_file.Close();
  m_entryName.clear();
  m_archivePath.clear();
  m_dataStart = 0;
}

int VarcLoader::LoadPicture(Picture004* picture) {
  if (!IsOpen() || !picture || !m_file.Seek(m_dataStart)) {
    TraceFail(__LINE__);
    return -1;
  }
  u8 key[320];
  // The key is made from the name as passed to Open, not from the spelling stored in the archive.
  const u32 length = MakePictureKeyFromPath(m_entryName.c_str(), key);
  if (!picture->LoadFromHandle(&m_file, CacheName().c_str(), key, length, DDSCAPS_SYSTEMMEMORY, kNoColorKey,
                               false)) {
    TraceFail(__LINE__);
    return -1;
  }
  return 0;
}

int VarcLoader::CheckPicture(u32* frameCount) {
  if (!IsOpen() || !frameCount || !m_file.Seek(m_dataStart)) {
    TraceFail(__LINE__);
    return -1;
  }
  u8 key[320];
  const u32 length = MakePictureKeyFromPath(m_entryName.c_str(), key);
  if (!Picture004::CheckFromHandle(&m_file, key, length, frameCount)) {
    TraceFail(__LINE__);
    return -1;
  }
  return 0;
}

int VarcLoader::LoadPictureFrame(Picture004* picture, u32 frame) {
  if (!IsOpen() || !picture || !m_file.Seek(m_dataStart)) {
    TraceFail(__LINE__);
    return -1;
  }
  // Takes the entry name itself where the other picture methods pass a finished key.
  if (!picture->LoadFrame(m_entryName.c_str(), &m_file, frame, CacheName().c_str())) {
    TraceFail(__LINE__);
    return -1;
  }
  return 0;
}

int VarcLoader::LoadImage(CDDS* image) {
  if (!IsOpen() || !image) {
    TraceFail(__LINE__);
    return -1;
  }
  if (!LoadPngPicture(image, &m_file, CacheName().c_str(), DDSCAPS_SYSTEMMEMORY, kNoColorKey, true)) {
    TraceFail(__LINE__);
    return -1;
  }
  return 0;
}
