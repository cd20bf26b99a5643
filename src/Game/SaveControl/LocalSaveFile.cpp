/*
 * Stores and reads save slots as a run of tagged blocks: header, two thumbnails, progress, local
 * variables, scene history and chapter history. Writers collect a block's fields in a
 * BlockBuilder, and readers fetch a block of a fixed size, check its tag and parse the fields in
 * the same order, so each pair of functions must change together. A slot is written to a temporary
 * file that takes the real name only once it is complete. Saving takes its data from the running
 * save state, while loading fills the separate loaded state.
 */
#include "Game/SaveControl/LocalSaveFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/SaveControl/CreateTumb.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/SaveControl/SaveBlockIo.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/Trace.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibGame/PictureLoad.h"
#include "Platform/Clock.h"

namespace {
// The tags are four characters without an ending zero, so they must not be used as C strings; the
// writers pass the length 4 explicitly.
const char kHeaderTag[4] = {'L', 'O', 'C', 'L'};
const char kProgressTag[4] = {'s', 'P', 'E', 'K'};
const char kPositionTag[4] = {'L', 'S', 'N', 'P'};
const char kLinkTag[4] = {'H', 'y', 'L', 'k'};
// Each size is two bytes more than the fields its writer puts in. The header has 4 + 8 + 8 + 4 + 4
// + 36 + 64 = 128 bytes and is read as 130; the link block has 109 and is read as 111. Adding a
// field means raising the constant too.
constexpr size_t kHeaderBlock = 130;
constexpr size_t kProgressBlock = 267;
constexpr size_t kPositionBlock = 653;
constexpr size_t kLinkBlock = 111;

bool Fail() {
  TRACE_ERROR();
  return false;
}
}  // namespace

// Opens path + ".tmp" for writing and leaves the file at path untouched. The caller passes the
// returned temp name on to EndReplacingWrite().
bool BeginReplacingWrite(const char* path, plat::File* file, std::string* temp) {
  if (!path || !file || !temp) return Fail();
  *temp = std::string(path) + ".tmp";
  GetSaveState().writeStep = 0;
  if (!file->Open(temp->c_str(), plat::OpenMode::CreateAlways)) return Fail();
  return true;
}

// Completes what BeginReplacingWrite() started. The ok argument tells whether the content was
// written in full; if not, flush and rename are skipped and the temporary file is deleted.
bool EndReplacingWrite(const char* path, plat::File* file, const std::string& temp, bool ok) {
  ok = ok && file->Flush();
  // The file is closed whatever the outcome, and before the rename or delete, as Windows may
  // refuse either on an open file.
  file->Close();
  if (ok && !plat::RenameFile(temp.c_str(), path)) ok = false;
  if (!ok) {
    // The old file stays; only the unfinished one goes.
    plat::DeleteFile(temp.c_str());
    TRACE_ERROR();
  }
  return ok;
}

bool WriteSaveHeaderBlock(plat::File& file, const LocalSaveHeader* header, bool withThumbnails, CDDS* small,
                          CDDS* large) {
  if (!header) return Fail();
  BlockBuilder b;
  b.Bytes(kHeaderTag, 4);
  b.U64(header->startTime);
  b.U64(header->saveTime);
  b.U32(header->playTime);
  b.U32(header->reserved);
  b.Bytes(header->title, 36);
  b.Bytes(header->comment, 64);
  // SaveWriteStep() follows each finished piece, and a false from it ends the save just like a
  // failed write.
  if (!b.WriteTo(file) || !SaveWriteStep()) return Fail();
  if (withThumbnails &&
      (!WriteThumbnail(file, small, kSmallThumbWidth, kSmallThumbHeight) || !SaveWriteStep() ||
       !WriteThumbnail(file, large, kLargeThumbWidth, kLargeThumbHeight) || !SaveWriteStep()))
    return Fail();
  return true;
}

bool ReadSaveHeaderBlock(BoundedFile& file, LocalSaveHeader* header, bool withThumbnails, CDDS* small, CDDS* large) {
  if (!header) return Fail();
  // Cleared before reading, so a missing or damaged block leaves empty texts and not those of a
  // slot read earlier.
  std::memset(header->title, 0, kSaveTitleSize);
  std::memset(header->comment, 0, kSaveCommentSize);
  std::vector<u8> bytes;
  if (!ReadCheckedBlock(file, kHeaderBlock, &bytes)) return Fail();
  BlockParser p(bytes);
  if (!p.Tag(kHeaderTag)) return Fail();
  header->startTime = p.U64();
  header->saveTime = p.U64();
  header->playTime = p.U32();
  header->reserved = p.U32();
  p.Bytes(header->title, 36);
  p.Bytes(header->comment, 64);
  // The file holds 36 and 64 text bytes without a guaranteed ending zero, so both texts are closed
  // here.
  header->title[36] = 0;
  header->comment[64] = 0;
  // The pictures have no tag and are known only by their order. A null surface still has its
  // picture skipped, which puts the file at the next one.
  if (withThumbnails && (!ReadThumbnail(file, small) || !ReadThumbnail(file, large))) return Fail();
  return true;
}

bool WriteProgressBlock(plat::File& file, const LocalSaveHeader* header) {
  if (!header) return Fail();
  BlockBuilder b;
  b.Bytes(kProgressTag, 4);
  b.Bytes(header->fileMarks, kFileMarkCount);
  b.U8(header->playMode);
  b.Bytes(header->chapterText, 128);
  b.U32(header->chapterStart[0]);
  b.U32(header->chapterStart[1]);
  b.U32(header->chapterState);
  if (!b.WriteTo(file)) return Fail();
  return true;
}

bool ReadProgressBlock(BoundedFile& file, LocalSaveHeader* header) {
  if (!header) return Fail();
  std::vector<u8> bytes;
  if (!ReadCheckedBlock(file, kProgressBlock, &bytes)) return Fail();
  BlockParser p(bytes);
  // Nothing is copied into the header until size, checksum and tag have passed, so a failure up to
  // here keeps the old progress.
  if (!p.Tag(kProgressTag)) return Fail();
  p.Bytes(header->fileMarks, kFileMarkCount);
  header->playMode = p.U8();
  p.Bytes(header->chapterText, 128);
  header->chapterText[128] = 0;
  header->chapterStart[0] = p.U32();
  header->chapterStart[1] = p.U32();
  header->chapterState = p.U32();
  return true;
}

bool WriteThumbnail(plat::File& file, CDDS* surface, i32 width, i32 height) {
  std::vector<u8> png;
  // A missing or empty surface is not an error: the picture is stored as a length of 0 with no
  // bytes after it, and ReadThumbnail() then leaves its surface unchanged.
  if (surface && surface->GetWidth() > 0) {
    const Rect rect{0, 0, width, height};
    if (!SavePngToBuffer(&png, surface, &rect)) return Fail();
  }
  const u32 length = static_cast<u32>(png.size());
  if (!file.Write(&length, 4) || (length && !file.Write(png.data(), length))) return Fail();
  return true;
}

bool ReadThumbnail(BoundedFile& file, CDDS* surfaceOrNull) {
  u32 length = 0;
  if (!file.Read(&length, 4)) return Fail();
  // The length lies outside every CRC: it is believed only as far as the
  // file and a sane thumbnail size go.
  const i64 left = file.Size() - file.Tell();
  // Tested before a buffer of this length is allocated, so a damaged length cannot ask for a huge
  // block of memory or run past the end of the file.
  if (length > kThumbnailMaxBytes || static_cast<i64>(length) > left) return Fail();
  // Steps over the picture's bytes so that the next block starts at the right place; Fail() runs
  // only if the seek fails.
  if (!surfaceOrNull || length == 0) return file.Seek(file.Tell() + length) || Fail();
  std::vector<u8> png(length);
  if (!file.Read(png.data(), length)) return Fail();
  BoundedFile memory;
  // The picture is decoded from its own buffer, so the decoder cannot move the position in the
  // save file, which already stands behind the picture.
  if (!memory.OpenMemory(png.data(), png.size()) ||
      !LoadPngPicture(surfaceOrNull, &memory, nullptr, DDSCAPS_SYSTEMMEMORY, kNoColorKey, true))
    return Fail();
  return true;
}

bool WritePositionBlock(plat::File& file, const ScenePositionRecord* r) {
  if (!r) return Fail();
  BlockBuilder b;
  b.Bytes(kPositionTag, 4);
  b.Bytes(r->sceneRecord, 36);
  // Fields are written one by one and not as a whole struct, which keeps compiler padding out of
  // the file. They add up to 651 bytes.
  for (u32 w : r->reserved) b.U32(w);
  b.U8(r->reservedByte);
  b.U32(r->scenarioFile);
  b.U32(r->scriptOffset);
  b.U32(r->fileId);
  b.U32(r->sourceLine);
  b.U32(r->saveKind);
  b.U32(r->reserved6);
  b.U32(r->reserved7);
  b.U32(r->textScale);
  b.U32(r->textColourA);
  b.U32(r->textColourB);
  b.U32(r->textColourC);
  b.U32(r->reserved8);
  b.U32(r->textWindow);
  b.U32(r->bustupLayer);
  // The stacked scene records are stored with all 37 bytes each, 370 in total, unlike the current
  // one above, which is stored with 36.
  b.Bytes(r->sceneStack, sizeof r->sceneStack);
  b.U32(r->sceneDepth);
  for (u32 f : r->callFiles) b.U32(f);
  for (u32 o : r->callOffsets) b.U32(o);
  b.U32(r->callDepth);
  if (!b.WriteTo(file)) return Fail();
  return true;
}

bool ReadPositionBlock(BoundedFile& file, ScenePositionRecord* r) {
  if (!r) return Fail();
  std::memset(r->sceneRecord, 0, kSceneRecordSize);
  std::vector<u8> bytes;
  if (!ReadCheckedBlock(file, kPositionBlock, &bytes)) return Fail();
  BlockParser p(bytes);
  if (!p.Tag(kPositionTag)) return Fail();
  // Parsing goes into a copy that replaces the caller's record only after the depth check. A
  // rejected block therefore changes nothing but the scene record, which was cleared at the start.
  ScenePositionRecord n = *r;
  p.Bytes(n.sceneRecord, 36);
  // The last byte of the record is not in the file, so it comes back as zero.
  n.sceneRecord[36] = 0;
  for (u32& w : n.reserved) w = p.U32();
  n.reservedByte = p.U8();
  n.scenarioFile = p.U32();
  n.scriptOffset = p.U32();
  n.fileId = p.U32();
  n.sourceLine = p.U32();
  n.saveKind = p.U32();
  n.reserved6 = p.U32();
  n.reserved7 = p.U32();
  n.textScale = p.U32();
  n.textColourA = p.U32();
  n.textColourB = p.U32();
  n.textColourC = p.U32();
  n.reserved8 = p.U32();
  n.textWindow = p.U32();
  n.bustupLayer = p.U32();
  p.Bytes(n.sceneStack, sizeof n.sceneStack);
  n.sceneDepth = p.U32();
  for (u32& f : n.callFiles) f = p.U32();
  for (u32& o : n.callOffsets) o = p.U32();
  n.callDepth = p.U32();
  // A depth beyond its stack would index past it on the next pop.
  if (n.sceneDepth > kSceneStackSize || n.callDepth > kCallStackSize) return Fail();
  *r = n;
  return true;
}

bool WriteLinkBlock(plat::File& file, const SceneLinkRecord* r) {
  if (!r) return Fail();
  BlockBuilder b;
  b.Bytes(kLinkTag, 4);
  b.Bytes(r->label, kLinkLabelSize);
  b.U8(r->flag);
  b.U32(r->pendingLink);
  b.U32(r->arrivalLink);
  b.U32(r->targetFile);
  b.U32(r->targetOffset);
  b.U32(r->targetFileId);
  b.U32(r->labelId);
  b.Bytes(r->reserved, sizeof r->reserved);
  b.U16(r->reservedWord);
  if (!b.WriteTo(file)) return Fail();
  return true;
}

bool ReadLinkBlock(BoundedFile& file, SceneLinkRecord* r) {
  if (!r) return Fail();
  // Label and flag are cleared even if the block turns out unreadable, while the other link fields
  // then keep their old values. The fields are parsed straight into the caller's record.
  std::memset(r->label, 0, kLinkLabelSize);
  r->flag = 0;
  std::vector<u8> bytes;
  if (!ReadCheckedBlock(file, kLinkBlock, &bytes)) return Fail();
  BlockParser p(bytes);
  if (!p.Tag(kLinkTag)) return Fail();
  p.Bytes(r->label, kLinkLabelSize);
  // The 64 stored bytes include the ending zero. Forcing it here leaves at most 63 label
  // characters, even if the file filled the whole field.
  r->label[kLinkLabelSize - 1] = 0;
  r->flag = p.U8();
  r->pendingLink = p.U32();
  r->arrivalLink = p.U32();
  r->targetFile = p.U32();
  r->targetOffset = p.U32();
  r->targetFileId = p.U32();
  r->labelId = p.U32();
  p.Bytes(r->reserved, sizeof r->reserved);
  u16 word = 0;
  p.Bytes(&word, 2);
  r->reservedWord = word;
  return true;
}

bool WriteLocalSave(plat::File& file, LocalSaveHeader* header, ScenarioVariable* locals, LocalSaveNodeList* history,
                    ChapterHistory* chapters, CDDS* smallThumbnail, CDDS* largeThumbnail) {
  if (!header || !locals || !history || !chapters) return Fail();
  // The order of the parts is the file format, and ReadLocalSave() relies on it. The first part
  // that fails ends the chain and leaves the file incomplete, so callers need the replacing write
  // around it.
  if (!WriteSaveHeaderBlock(file, header, true, smallThumbnail, largeThumbnail) || !WriteProgressBlock(file, header) ||
      !SaveWriteStep() || !locals->Save(file, nullptr) || !SaveWriteStep() || !history->Write(file) ||
      !chapters->Write(file))
    return Fail();
  return true;
}

bool ReadLocalSave(BoundedFile& file, LocalSaveHeader* header, ScenarioVariable* locals, LocalSaveNodeList* history,
                   ChapterHistory* chapters, CDDS* smallOut, CDDS* largeOut) {
  if (!header || !locals || !history || !chapters) return Fail();
  std::memset(header->chapterText, 0, kChapterTextSize);
  // Parts read before a failure stay changed in the caller's objects; nothing is rolled back.
  if (!ReadSaveHeaderBlock(file, header, true, smallOut, largeOut) || !ReadProgressBlock(file, header) ||
      !locals->Load(file, nullptr) || !history->Read(file) || !chapters->Read(file))
    return Fail();
  return true;
}

bool WriteLocalSaveFile(const char* path, LocalSaveHeader* header, ScenarioVariable* locals,
                        LocalSaveNodeList* history, ChapterHistory* chapters, CDDS* smallThumbnail,
                        CDDS* largeThumbnail) {
  // The content is produced in a callback, so WriteLocalSave() only sees an open file and knows
  // nothing of temporary names.
  return WriteFileReplacing(path, [&](plat::File& file) {
    return WriteLocalSave(file, header, locals, history, chapters, smallThumbnail, largeThumbnail);
  });
}

bool ReadLocalSaveFile(const char* path, LocalSaveHeader* header, ScenarioVariable* locals,
                       LocalSaveNodeList* history, ChapterHistory* chapters, CDDS* smallOut, CDDS* largeOut) {
  BoundedFile file;
  if (!path || !file.Open(path, plat::OpenMode::Read)) return Fail();
  return ReadLocalSave(file, header, locals, history, chapters, smallOut, largeOut);
}

bool MakeSlotPath(std::string* out, u32 slot) {
  if (!out) return Fail();
  char name[32];
  // Three digits are a minimum: slot 7 gives Kelmar007.bin and slot 1000 gives Kelmar1000.bin.
  // Even the largest u32 needs only 21 bytes with its ending zero.
  std::snprintf(name, sizeof name, "Kelmar%03u.bin", slot);
  *out = std::string(SaveFolder()) + name;
  return true;
}

// Returns -1 if the slot has no file, 1 if the file is read-only and 0 if it can be written.
i32 GetSlotAttributes(u32 slot) {
  std::string path;
  if (!MakeSlotPath(&path, slot) || !plat::FileExists(path.c_str())) return -1;
  return plat::IsReadOnly(path.c_str()) ? 1 : 0;
}

bool DeleteSaveSlot(u32 slot) {
  // The newest slot is kept counting from 0 while slot numbers here are one higher, so deleting
  // slot 3 clears a stored 2.
  if (static_cast<i32>(slot) - 1 == GetSystemInf().GetNewestSlot()) GetSystemInf().SetNewestSlot(-1);
  std::string path;
  return MakeSlotPath(&path, slot) && plat::DeleteFile(path.c_str());
}

bool SaveSaveSlot(u32 slot, CDDS* smallThumbnail, CDDS* largeThumbnail) {
  SaveState& save = GetSaveState();
  std::string path;
  if (!MakeSlotPath(&path, slot) || !save.sceneHistory || !save.chapters) return Fail();
  save.header.saveTime = CurrentLocalFileTime();
  // Both times go into the live header before it is written, so the file carries the moment of
  // this save. They stay in the live header even if the write fails.
  StampPlayTime(&save.header, plat::GetTickMs());
  // A failed write leaves the slot's previous file as it was.
  if (!WriteLocalSaveFile(path.c_str(), &save.header, &GetScenarioState().localVariables, save.sceneHistory.get(),
                          save.chapters.get(), smallThumbnail, largeThumbnail))
    return Fail();
  return true;
}

bool LoadSaveSlot(u32 slot, CDDS* smallThumbnailOut, CDDS* largeThumbnailOut) {
  LocalSaveState* loaded = GetLoadedSaveState();
  std::string path;
  // The variable tables are synchronised before any file is opened, and the load stops here if
  // that fails.
  if (!loaded || !MakeSlotPath(&path, slot) || !SyncSavedVariableTables()) return Fail();
  loaded->m_complete = 1;
  // Reading goes to the loaded state and not to the running one, so a file that breaks off midway
  // does not damage the scene in progress.
  if (!ReadLocalSaveFile(path.c_str(), &loaded->m_header, &loaded->m_variables, &loaded->m_history,
                         &loaded->m_chapters, smallThumbnailOut, largeThumbnailOut))
    return Fail();
  // The tick belongs to the clock of this run and is not part of the header block, so it has to be
  // set anew after each load.
  loaded->m_header.stampTick = plat::GetTickMs();
  return true;
}

bool ReadSlotHeader(u32 slot, LocalSaveHeader* header, CDDS* small, CDDS* large) {
  std::string path;
  BoundedFile file;
  // An empty slot is an ordinary result when listing slots and returns false without a trace; a
  // file that opens but cannot be read is traced by the block reader.
  if (!header || !MakeSlotPath(&path, slot) || !plat::FileExists(path.c_str()) ||
      !file.Open(path.c_str(), plat::OpenMode::Read))
    return false;
  // Only the front of the file is read, so the progress fields of the header, such as the chapter
  // text, keep what they held before.
  return ReadSaveHeaderBlock(file, header, true, small, large);
}
