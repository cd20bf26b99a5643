/*
 * Saves, loads and edits the state of one message text: a block of plain fields plus containers
 * for text, ruby, fonts, indents and colours. Save writes the block with its checksum, then the
 * containers, and LoadParts reads them in the same order. Load fills a scratch pack and takes it
 * over through Copy. The record fields are not saved: ReadHeader derives them from the last text
 * record, and Load sets them to zero.
 */
#include "Game/TextControl/AdvTextInfoPack.h"

#include <cstring>
#include <memory>

#include "Game/TextControl/TextBlockIo.h"
#include "LibApp/Trace.h"
#include "Platform/File.h"

using namespace textblock;

namespace {
const char kTag[4] = {'A', 'T', 'x', 'I'};
// The low four bits hold the text mode, so modes 3 to 15 pass this mask; LoadParts refuses them
// with a separate test.
constexpr u32 kKnownModeBits = 0xF | kTextOptionAutoPageFeed | kTextOptionShowName;
}  // namespace

AdvTextInfoPack::AdvTextInfoPack() : text(1024) {}

// Fields sit at fixed offsets without padding: the single byte at 24 puts the next field at 25,
// and the last one ends at 49. A change here needs the same change in LoadParts.
bool AdvTextInfoPack::Save(plat::File& file) const {
  u8 b[4 + kTextPackFieldBytes];
  std::memcpy(b, kTag, 4);
  PutU32(b + 4, recordFlags);
  PutU32(b + 8, voiceId);
  PutU32(b + 12, messageKey);
  PutU32(b + 16, scenarioFile);
  PutU32(b + 20, modeOptions);
  b[24] = typingMode;
  PutU32(b + 25, static_cast<u32>(colourIndex));
  PutU32(b + 29, static_cast<u32>(x));
  PutU32(b + 33, static_cast<u32>(y));
  PutU32(b + 37, static_cast<u32>(width));
  PutU32(b + 41, static_cast<u32>(height));
  PutU32(b + 45, skin);
  u16 crc = 0;
  if (!WriteFileCrc(file, b, sizeof b, &crc) || !WriteFileCrcTail(file, crc) || !text.Save(file) ||
      !standingRuby.Save(file, nullptr) || !accumulatedRuby.Save(file, nullptr) || !fonts.Save(file, nullptr) ||
      !secondFonts.Save(file, nullptr) || !indents.Save(file, nullptr) || !colours.Save(file, nullptr)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool AdvTextInfoPack::LoadParts(BoundedFile& file) {
  u8 b[4 + kTextPackFieldBytes];
  u16 crc = 0;
  if (!ReadFileCrc(file, b, sizeof b, &crc) || std::memcmp(b, kTag, 4) != 0 || !ReadTail(file, &crc)) {
    TRACE_ERROR();
    return false;
  }
  // Stored before the range check, so a pack must not be used after a false return; Load therefore
  // calls this on a scratch pack.
  recordFlags = GetU32(b + 4);
  voiceId = GetU32(b + 8);
  messageKey = GetU32(b + 12);
  scenarioFile = GetU32(b + 16);
  modeOptions = GetU32(b + 20);
  typingMode = b[24];
  colourIndex = static_cast<i32>(GetU32(b + 25));
  x = static_cast<i32>(GetU32(b + 29));
  y = static_cast<i32>(GetU32(b + 33));
  width = static_cast<i32>(GetU32(b + 37));
  height = static_cast<i32>(GetU32(b + 41));
  skin = GetU32(b + 45);
  // Values no window can take: a damaged or foreign save.
  if ((recordFlags & ~1u) != 0 || (modeOptions & ~kKnownModeBits) != 0 || (modeOptions & 0xF) >= 3 ||
      typingMode >= 3 || colourIndex < -1 || width < 0 || height < 0) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "error. (text pack field out of range)");
    return false;
  }
  if (!text.Load(file) || !standingRuby.Load(file, nullptr) || !accumulatedRuby.Load(file, nullptr) ||
      !fonts.Load(file, nullptr) || !secondFonts.Load(file, nullptr) || !indents.Load(file, nullptr) ||
      !colours.Load(file, nullptr)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool AdvTextInfoPack::Load(BoundedFile& file) {
  // Read into a scratch pack so that a refused block leaves the live text as it was.
  auto loaded = std::make_unique<AdvTextInfoPack>();
  if (!loaded->LoadParts(file)) {
    TRACE_ERROR();
    return false;
  }
  // The showing state is not in the saved block, so the live value is handed over to survive Copy.
  loaded->showing = showing;
  if (!Copy(loaded.get())) {
    TRACE_ERROR();
    return false;
  }
  recordIndex = 0;
  recordDisplayLength = 0;
  recordByteLength = 0;
  return true;
}

// The plain fields follow only once every container has been copied. Copying a pack onto itself is
// refused as an error.
bool AdvTextInfoPack::Copy(const AdvTextInfoPack* other) {
  if (!other || other == this) {
    TRACE_ERROR();
    return false;
  }
  if (!text.Copy(&other->text) || !standingRuby.Copy(&other->standingRuby) ||
      !accumulatedRuby.Copy(&other->accumulatedRuby) || !fonts.Copy(&other->fonts) ||
      !secondFonts.Copy(&other->secondFonts) || !indents.Copy(&other->indents) || !colours.Copy(&other->colours)) {
    TRACE_ERROR();
    return false;
  }
  showing = other->showing;
  recordFlags = other->recordFlags;
  voiceId = other->voiceId;
  messageKey = other->messageKey;
  scenarioFile = other->scenarioFile;
  modeOptions = other->modeOptions;
  typingMode = other->typingMode;
  colourIndex = other->colourIndex;
  x = other->x;
  y = other->y;
  width = other->width;
  height = other->height;
  skin = other->skin;
  recordIndex = other->recordIndex;
  recordDisplayLength = other->recordDisplayLength;
  recordByteLength = other->recordByteLength;
  return true;
}

void AdvTextInfoPack::Clear() {
  text.Release();
  standingRuby.Clear();
  accumulatedRuby.Clear();
  fonts.Clear();
  secondFonts.Clear();
  indents.Clear();
  colours.Clear();
}

// Keeps ruby, fonts, indents, colours, modes and geometry; Reset clears the containers too.
// ReadHeader must follow the clear so that the record fields describe the emptied text.
void AdvTextInfoPack::Rewind() {
  text.Clear();
  ReadHeader();
  recordFlags = 0;
  voiceId = 0;
  messageKey = 0;
  colourIndex = -1;
}

void AdvTextInfoPack::Reset() {
  standingRuby.Clear();
  accumulatedRuby.Clear();
  fonts.Clear();
  secondFonts.Clear();
  indents.Clear();
  colours.Clear();
  Rewind();
}

// Three records give recordIndex 2. Both one record and none give 0, so the text's count is needed
// to tell them apart.
void AdvTextInfoPack::ReadHeader() {
  const u32 count = text.GetCount();
  const u8* last = count ? text.GetLastRecord() : nullptr;
  recordIndex = static_cast<u16>(count ? count - 1 : 0);
  recordDisplayLength = static_cast<u16>(last ? PekRecordDisplayLength(last) : 0);
  recordByteLength = last ? GetU32(last) : 0;
}

// Standing ruby and both font lists are left out. If the mark fails, no entries are fixed.
bool AdvTextInfoPack::FixEntries() {
  if (!text.SetMark()) {
    TRACE_ERROR();
    return false;
  }
  accumulatedRuby.FixAll();
  indents.FixAll();
  colours.FixAll();
  return true;
}

// Replaces the whole word and so clears both option bits: choose extended mode first, then set
// page feed and name display.
bool AdvTextInfoPack::SetTextMode(u32 mode) {
  if (mode >= 3) {
    TRACE_ERROR();
    return false;
  }
  modeOptions = mode;
  return true;
}

// The option bit counts only in extended mode; normal and novel mode have page feed always on.
bool AdvTextInfoPack::IsAutoPageFeed() const {
  switch (GetTextMode()) {
    case kTextModeNormal:
    case kTextModeNovel:
      return true;
    case kTextModeExtended:
      return (modeOptions & kTextOptionAutoPageFeed) != 0;
    default:
      return false;
  }
}

bool AdvTextInfoPack::SetAutoPageFeed(bool on) {
  if (GetTextMode() != kTextModeExtended) {
    TRACE_ERROR();
    return false;
  }
  modeOptions = on ? modeOptions | kTextOptionAutoPageFeed : modeOptions & ~kTextOptionAutoPageFeed;
  return true;
}

// Novel mode falls to the default here, so it never shows the name.
bool AdvTextInfoPack::IsShowName() const {
  switch (GetTextMode()) {
    case kTextModeNormal:
      return true;
    case kTextModeExtended:
      return (modeOptions & kTextOptionShowName) != 0;
    default:
      return false;
  }
}

bool AdvTextInfoPack::SetShowName(bool on) {
  if (GetTextMode() != kTextModeExtended) {
    TRACE_ERROR();
    return false;
  }
  modeOptions = on ? modeOptions | kTextOptionShowName : modeOptions & ~kTextOptionShowName;
  return true;
}

bool AdvTextInfoPack::SetTypingMode(u8 mode) {
  if (mode >= 3) {
    TRACE_ERROR();
    return false;
  }
  typingMode = mode;
  return true;
}
