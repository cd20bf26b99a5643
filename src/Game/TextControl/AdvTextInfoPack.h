// The saved state of one text window's page: its text records, the message
// on screen, the window's modes, place and skin, and the six tables of the
// page, written as an "ATxI" block followed by the blocks of its parts.
#pragma once
#include "Game/TextControl/TextCharDefColor.h"
#include "Game/TextControl/TextFont.h"
#include "Game/TextControl/TextIndent.h"
#include "Game/TextControl/TextRuby.h"
#include "LibApp/Types.h"
#include "LibGame/PekBinaryTextScript.h"

class BoundedFile;
namespace plat {
class File;
}

enum : u32 {
  kTextModeNormal = 0,
  kTextModeNovel = 1,
  kTextModeExtended = 2,
  kTextOptionAutoPageFeed = 0x10,
  kTextOptionShowName = 0x40,
};

// Bytes of the "ATxI" header fields after the tag, before the CRC.
constexpr u32 kTextPackFieldBytes = 45;

class AdvTextInfoPack {
 public:
  AdvTextInfoPack();
  virtual ~AdvTextInfoPack() = default;
  AdvTextInfoPack(const AdvTextInfoPack&) = delete;
  AdvTextInfoPack& operator=(const AdvTextInfoPack&) = delete;

  bool Save(plat::File& file) const;
  // Refuses a block with a wrong tag or CRC or out-of-range fields, and a
  // part that fails, leaving this pack as it was.
  bool Load(BoundedFile& file);
  bool Copy(const AdvTextInfoPack* other);
  void Clear();
  void Reset();
  void Rewind();
  void ReadHeader();
  bool FixEntries();

  bool SetTextMode(u32 mode);
  u32 GetTextMode() const { return modeOptions & 0xF; }
  bool IsAutoPageFeed() const;
  bool SetAutoPageFeed(bool on);
  bool IsShowName() const;
  bool SetShowName(bool on);
  bool SetTypingMode(u8 mode);
  u8 GetTypingMode() const { return typingMode; }

  u32 showing = 0;
  u32 recordFlags = 0;
  u32 voiceId = 0;
  u32 messageKey = 0;
  u32 scenarioFile = 0;
  u32 modeOptions = 0;
  u8 typingMode = 0;
  i32 colourIndex = -1;
  i32 x = 67;
  i32 y = 50;
  i32 width = 800;
  i32 height = 600;
  u32 skin = 0;
  u16 recordIndex = 0;
  u16 recordDisplayLength = 0;
  u32 recordByteLength = 0;
  PekBinaryTextScript text;
  TextRuby standingRuby;
  TextRuby accumulatedRuby;
  TextFont fonts;
  TextFont secondFonts;
  TextIndent indents;
  TextCharDefColor colours;

 private:
  bool LoadParts(BoundedFile& file);
};
