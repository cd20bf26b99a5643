/*
 * Holds the player's lasting record in the save state and moves it to and from its own file.
 * WriteBody and ReadBody are mirror images and carry more than the record: the read-text and
 * passed-label flags and the global scenario variables go along. Write and Read use them on the
 * global file, WriteTo and ReadFrom on a file the caller has open. LoadAtStart fills the record or
 * falls back to defaults, the small accessors then work on it in memory, and a change reaches the
 * disk only with the next write.
 */
#include "Game/SaveControl/GlobalSave.h"

#include <cstring>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/ProgramStrings.h"
#include "Game/SaveControl/LocalSaveFile.h"
#include "Game/SaveControl/SaveBlockIo.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioState.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/SkipText.h"

namespace {
const char kGlobalTag[4] = {'G', 'L', 'B', 'L'};
const char kInfoTag[4] = {'I', 'N', 'F', 'O'};
// Shared by both CG bitmaps, as the next tag is by three blocks, so only their order in the file
// tells them apart.
const char kCgTag[4] = {'C', 'G', 0, 0};
const char kSceneTag[4] = {'R', 'M', 'S', 'N'};
const char kOtherTag[4] = {'O', 'T', 'H', 'R'};
constexpr char kProductId[] = "Kelmar";
const char kFullWidthSpace[] = "　";

bool Fail() {
  TRACE_ERROR();
  return false;
}

GlobalSaveRecord& Record() { return GetGlobalSaveRecord(); }

// Bits lie in 32-bit words, lowest first: number 70 is bit 6 of word 2.
u32 TestBit(const u32* map, u32 bits, u32 n) { return n < bits ? (map[n >> 5] >> (n & 31)) & 1 : 0; }
void SetBit(u32* map, u32 bits, u32 n) {
  if (n < bits) map[n >> 5] |= 1u << (n & 31);
}

bool WriteBitmapBlock(plat::File& file, const char tag[4], const void* data, u32 size) {
  BlockBuilder b;
  b.Bytes(tag, 4);
  b.U32(size);
  b.Bytes(data, size);
  return b.WriteTo(file) && SaveWriteStep();
}

bool ReadBitmapBlock(BoundedFile& file, const char tag[4], void* data, u32 size) {
  std::vector<u8> bytes;
  // Tag, size and 2 bytes added by the block: a map of 384 bits is 48 bytes and makes a block of
  // 58.
  if (!ReadCheckedBlock(file, 4 + 4 + size + 2, &bytes)) return false;
  BlockParser p(bytes);
  // The stored size must equal the one in use, so changing kCgBits or kSceneBits makes existing
  // files unreadable.
  if (!p.Tag(tag) || p.U32() != size) return false;
  p.Bytes(data, size);
  return true;
}

bool WriteBody(plat::File& file) {
  GlobalSaveRecord& r = Record();
  // Two tags and a length, 12 bytes, then 24 bytes of content: product id 16, version 4, reserved
  // 4. The length counts only those 24. Unlike the parts after it, this head is written directly,
  // not as a block.
  u8 info[12 + 24];
  std::memcpy(info, kGlobalTag, 4);
  std::memcpy(info + 4, kInfoTag, 4);
  const u32 infoLength = 24;
  std::memcpy(info + 8, &infoLength, 4);
  std::memcpy(info + 12, r.productId, 16);
  std::memcpy(info + 28, &r.version, 4);
  std::memcpy(info + 32, &r.reserved, 4);
  if (!file.Write(info, sizeof info) || !SaveWriteStep()) return Fail();
  // ReadBody expects this order exactly, and a swap of two maps with the same tag and size would
  // not be noticed.
  if (!WriteBitmapBlock(file, kCgTag, r.cgShown, sizeof r.cgShown) ||
      !WriteBitmapBlock(file, kCgTag, r.cgViewed, sizeof r.cgViewed) ||
      !WriteBitmapBlock(file, kSceneTag, r.sceneOpened, sizeof r.sceneOpened) ||
      !WriteBitmapBlock(file, kSceneTag, r.sceneViewed, sizeof r.sceneViewed) ||
      !WriteBitmapBlock(file, kSceneTag, &r.knownCharacters, 4))
    return Fail();
  if (!ReadTextFlags().Save(file) || !SaveWriteStep() || !PassedLabelFlags().Save(file) || !SaveWriteStep() ||
      !GetScenarioState().globalVariables.Save(file, nullptr) || !SaveWriteStep())
    return Fail();
  BlockBuilder b;
  b.Bytes(kOtherTag, 4);
  b.Bytes(r.name1, kHeroNameSize);
  b.Bytes(r.name2, kHeroNameSize);
  b.U32(r.clearFlags);
  if (!b.WriteTo(file) || !SaveWriteStep()) return Fail();
  return true;
}

// Values go straight into the live record, so a failure part way leaves it mixed. LoadAtStart sets
// the defaults after such a failure.
bool ReadBody(BoundedFile& file) {
  GlobalSaveRecord& r = Record();
  u8 info[12 + 24];
  if (!file.Read(info, sizeof info) || std::memcmp(info, kGlobalTag, 4) != 0 || std::memcmp(info + 4, kInfoTag, 4) != 0)
    return Fail();
  u32 infoLength = 0;
  std::memcpy(&infoLength, info + 8, 4);
  if (infoLength != 24) return Fail();
  std::memcpy(r.productId, info + 12, 16);
  // The file's bytes may lack a terminator, so one is forced, as for both names below.
  r.productId[15] = 0;
  std::memcpy(&r.version, info + 28, 4);
  std::memcpy(&r.reserved, info + 32, 4);
  if (!ReadBitmapBlock(file, kCgTag, r.cgShown, sizeof r.cgShown) ||
      !ReadBitmapBlock(file, kCgTag, r.cgViewed, sizeof r.cgViewed) ||
      !ReadBitmapBlock(file, kSceneTag, r.sceneOpened, sizeof r.sceneOpened) ||
      !ReadBitmapBlock(file, kSceneTag, r.sceneViewed, sizeof r.sceneViewed) ||
      !ReadBitmapBlock(file, kSceneTag, &r.knownCharacters, 4))
    return Fail();
  if (!ReadTextFlags().Load(file) || !PassedLabelFlags().Load(file) ||
      !GetScenarioState().globalVariables.Load(file, nullptr))
    return Fail();
  std::vector<u8> bytes;
  // 24 bytes are the tag 4, two names of 7, the flags 4 and 2 added by the block.
  if (!ReadCheckedBlock(file, 24, &bytes)) return Fail();
  BlockParser p(bytes);
  if (!p.Tag(kOtherTag)) return Fail();
  p.Bytes(r.name1, kHeroNameSize);
  p.Bytes(r.name2, kHeroNameSize);
  r.name1[kHeroNameSize - 1] = 0;
  r.name2[kHeroNameSize - 1] = 0;
  r.clearFlags = p.U32();
  return true;
}

// Copies at most 6 bytes and a terminator. Padding fills the name up to 6 bytes with two-byte
// spaces: length 2 gets them at offsets 2 and 4.
bool GetName(const char* part, char* out, bool pad) {
  if (!out) return Fail();
  u32 length = static_cast<u32>(strnlen(part, kHeroNameSize - 1));
  std::memcpy(out, part, length);
  out[length] = 0;
  if (pad && length < 6) {
    // Spaces start at an even offset to keep two-byte steps, so with an odd length the first one
    // covers the last byte: length 3 starts at 2.
    for (u32 at = length & ~1u; at < 6; at += 2) std::memcpy(out + at, kFullWidthSpace, 2);
    out[6] = 0;
  }
  return true;
}

// The limit of 6 bytes leaves the seventh for the terminator.
bool SetName(char* part, const char* text) {
  if (!text || !part) return Fail();
  CopyTextField(part, kHeroNameSize - 1, text, kHeroNameSize - 1);
  return true;
}
}  // namespace

GlobalSaveRecord& GetGlobalSaveRecord() { return GetSaveState().global; }

std::string GlobalSave::Path() { return std::string(SaveFolder()) + ProgramStrings[PS_GlobalSaveFile]; }

bool GlobalSave::Write() {
  const std::string path = Path();
  return WriteFileReplacing(path.c_str(), [](plat::File& file) { return WriteBody(file); }) || Fail();
}

bool GlobalSave::Read() {
  const std::string path = Path();
  // A missing file gives false without a trace; a file that cannot be opened or read is traced.
  if (!plat::FileExists(path.c_str())) return false;
  BoundedFile file;
  if (!file.Open(path.c_str(), plat::OpenMode::Read)) return Fail();
  return ReadBody(file);
}

bool GlobalSave::WriteTo(plat::File& file) { return WriteBody(file); }
bool GlobalSave::ReadFrom(BoundedFile& file) { return ReadBody(file); }

void GlobalSave::SetDefaults() {
  GlobalSaveRecord& r = Record();
  // Clearing everything first empties all marks and also supplies the terminator after the 15
  // bytes copied below.
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.productId, kProductId, 15);
  r.version = kGlobalVersion;
  SetName(r.name1, ProgramStrings[PS_HeroFamilyName]);
  SetName(r.name2, ProgramStrings[PS_HeroGivenName]);
  // 0x3F sets flags 0 to 5; flag 6 starts unset.
  r.knownCharacters = 0x3F;
  GetScenarioState().globalVariables.ClearValues();
}

GlobalSaveStart GlobalSave::LoadAtStart() {
  const std::string path = Path();
  if (!plat::FileExists(path.c_str())) {
    SetDefaults();
    // A failed write is only traced, since the defaults in memory are enough to go on with.
    if (!Write()) TRACE_ERROR();
    return GlobalSaveStart::Missing;
  }
  if (Read()) return GlobalSaveStart::Read;
  // The unreadable file is kept for the player, never written over.
  const std::string backup = path + ".bak";
  SrcPos pos = SRCPOS;
  // The old file must be moved before Write, which would replace it at the same path.
  if (plat::RenameFile(path.c_str(), backup.c_str())) {
    Trace(&pos, 0, "unreadable global save is kept as %s", backup.c_str());
  } else {
    Trace(&pos, 0, "unreadable global save cannot be kept as %s; it is not written over", backup.c_str());
    // Returns without writing, because the unreadable file is still at its path.
    SetDefaults();
    return GlobalSaveStart::Unreadable;
  }
  SetDefaults();
  if (!Write()) TRACE_ERROR();
  return GlobalSaveStart::Unreadable;
}

void GlobalSave::SaveAtShutdown(plat::WindowHandle owner) {
  // A write that succeeds ends the loop with no question asked. Any answer but yes gives up, and
  // the changes since the last write are lost.
  while (!Write()) {
    SrcPos pos = SRCPOS;
    const int answer = ShowMessageBox(&pos, owner, plat::MB_YESNO | plat::MB_ICONQUESTION,
                                      ProgramStrings[PS_GameTitle], "%s", ProgramStrings[68]);
    if (answer != plat::IDYES) break;
  }
}

// The shown and viewed maps are independent: setting a mark in one does not touch the other. The
// same holds for the two scene maps.
u32 GlobalSave::IsCgOpened(u32 n) { return TestBit(Record().cgShown, kCgBits, n); }
void GlobalSave::SetCgOpened(u32 n) { SetBit(Record().cgShown, kCgBits, n); }
u32 GlobalSave::IsCgViewed(u32 n) { return TestBit(Record().cgViewed, kCgBits, n); }
void GlobalSave::SetCgViewed(u32 n) { SetBit(Record().cgViewed, kCgBits, n); }
u32 GlobalSave::IsSceneOpened(u32 n) { return TestBit(Record().sceneOpened, kSceneBits, n); }
void GlobalSave::SetSceneOpened(u32 n) { SetBit(Record().sceneOpened, kSceneBits, n); }
u32 GlobalSave::IsSceneViewed(u32 n) { return TestBit(Record().sceneViewed, kSceneBits, n); }
void GlobalSave::SetSceneViewed(u32 n) { SetBit(Record().sceneViewed, kSceneBits, n); }

bool GlobalSave::SetFlag(u32 n) {
  if (n >= 7) return Fail();
  Record().knownCharacters |= 1u << n;
  return true;
}

// False can mean an unset flag or a number of 7 and above; only the latter is traced.
bool GlobalSave::TestFlag(u32 n) {
  if (n >= 7) return Fail();
  return (Record().knownCharacters >> n) & 1;
}

// Bits are only added; here they go away only through SetDefaults or by reading a file.
void GlobalSave::AddClearFlags(u32 mask) { Record().clearFlags |= mask; }
u32 GlobalSave::GetClearFlags() { return Record().clearFlags; }
bool GlobalSave::SetHeroName1(const char* text) { return SetName(Record().name1, text); }
bool GlobalSave::SetHeroName2(const char* text) { return SetName(Record().name2, text); }
bool GlobalSave::GetHeroName1(char* out, bool pad) { return GetName(Record().name1, out, pad); }
bool GlobalSave::GetHeroName2(char* out, bool pad) { return GetName(Record().name2, out, pad); }
