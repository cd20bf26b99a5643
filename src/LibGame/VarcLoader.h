// An opened archive entry, for the picture loaders.
#pragma once
#include <string>

#include "LibApp/BoundedFile.h"
#include "LibApp/Types.h"

class CDDS;
class Picture004;

class VarcLoader {
 public:
  VarcLoader() = default;
  virtual ~VarcLoader();
  VarcLoader(const VarcLoader&) = delete;
  VarcLoader& operator=(const VarcLoader&) = delete;

  // 0 or the code of VarcOpenEntry.
  int Open(const char* archive, const char* entry);
  void Close();
  bool IsOpen() const { return m_file.IsOpen(); }

  // 0 or -1. Cache names always carry the archive ("archive?entry"), so
  // entries of the same name in two archives never share a cached frame.
  int LoadPicture(Picture004* picture);
  // The entry's picture checked without decoding (Picture004::CheckFromHandle).
  int CheckPicture(u32* frameCount);
  int LoadPictureFrame(Picture004* picture, u32 frame);
  int LoadImage(CDDS* image);

  BoundedFile& GetFile() { return m_file; }
  const std::string& GetEntryName() const { return m_entryName; }
  const std::string& GetArchivePath() const { return m_archivePath; }
  u32 GetDataStart() const { return m_dataStart; }

 private:
  std::string CacheName() const { return m_archivePath + '?' + m_entryName; }

  BoundedFile m_file;
  std::string m_entryName;
  std::string m_spare;
  std::string m_archivePath;
  u32 m_dataStart = 0;
  u8 m_flag = 0;
};
