// Slot files "Kelmar%03u.bin": the live save state block by block, with
// both thumbnails. A slot file is replaced whole: a failed save leaves the
// previous file as it was.
#pragma once
#include <string>

#include "Game/SaveControl/ChapterHistory.h"
#include "Platform/File.h"

class CDDS;

inline constexpr u32 kSlotCount = 50;
// The thumbnail PNG length outside the CRCs is believed up to this size.
inline constexpr u32 kThumbnailMaxBytes = 4u << 20;

bool MakeSlotPath(std::string* out, u32 slot);
// File attributes of the slot file (bit 0 read-only), or -1 without a file.
i32 GetSlotAttributes(u32 slot);
bool DeleteSaveSlot(u32 slot);
bool SaveSaveSlot(u32 slot, CDDS* smallThumbnail, CDDS* largeThumbnail);
bool LoadSaveSlot(u32 slot, CDDS* smallThumbnailOut, CDDS* largeThumbnailOut);

bool WriteLocalSaveFile(const char* path, LocalSaveHeader* header, ScenarioVariable* locals,
                        LocalSaveNodeList* history, ChapterHistory* chapters, CDDS* smallThumbnail,
                        CDDS* largeThumbnail);
bool ReadLocalSaveFile(const char* path, LocalSaveHeader* header, ScenarioVariable* locals,
                       LocalSaveNodeList* history, ChapterHistory* chapters, CDDS* smallOut, CDDS* largeOut);
bool WriteLocalSave(plat::File& file, LocalSaveHeader* header, ScenarioVariable* locals, LocalSaveNodeList* history,
                    ChapterHistory* chapters, CDDS* smallThumbnail, CDDS* largeThumbnail);
bool ReadLocalSave(BoundedFile& file, LocalSaveHeader* header, ScenarioVariable* locals, LocalSaveNodeList* history,
                   ChapterHistory* chapters, CDDS* smallOut, CDDS* largeOut);

bool WriteSaveHeaderBlock(plat::File& file, const LocalSaveHeader* header, bool withThumbnails, CDDS* small,
                          CDDS* large);
bool ReadSaveHeaderBlock(BoundedFile& file, LocalSaveHeader* header, bool withThumbnails, CDDS* small, CDDS* large);
bool WriteProgressBlock(plat::File& file, const LocalSaveHeader* header);
bool ReadProgressBlock(BoundedFile& file, LocalSaveHeader* header);
bool WriteThumbnail(plat::File& file, CDDS* surface, i32 width, i32 height);
bool ReadThumbnail(BoundedFile& file, CDDS* surfaceOrNull);
bool WritePositionBlock(plat::File& file, const ScenePositionRecord* record);
bool ReadPositionBlock(BoundedFile& file, ScenePositionRecord* record);
bool WriteLinkBlock(plat::File& file, const SceneLinkRecord* record);
bool ReadLinkBlock(BoundedFile& file, SceneLinkRecord* record);

// Reads only the header and the thumbnails of a slot (the slot list).
bool ReadSlotHeader(u32 slot, LocalSaveHeader* header, CDDS* small, CDDS* large);

// Asked after every block a save file writes (0, 1, ...); false makes the
// write fail there. The program's probe always goes on.
class SaveWriteProbe {
 public:
  virtual ~SaveWriteProbe() = default;
  virtual bool Continue(u32 step) = 0;
};
class NoSaveWriteProbe : public SaveWriteProbe {
 public:
  bool Continue(u32) override { return true; }
};
// Counts a finished block; false when the probe stops the write.
bool SaveWriteStep();

// Writes a file through write(file) into a temporary file beside path,
// flushes it and renames it over path; any failure leaves path as it was.
template <class WriteFn>
bool WriteFileReplacing(const char* path, WriteFn write);
bool BeginReplacingWrite(const char* path, plat::File* file, std::string* temp);
bool EndReplacingWrite(const char* path, plat::File* file, const std::string& temp, bool ok);

template <class WriteFn>
bool WriteFileReplacing(const char* path, WriteFn write) {
  plat::File file;
  std::string temp;
  if (!BeginReplacingWrite(path, &file, &temp)) return false;
  const bool ok = write(file);
  return EndReplacingWrite(path, &file, temp, ok);
}
