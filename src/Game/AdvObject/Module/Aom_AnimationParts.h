// Parts animation: one cell of a multi-frame picture laid over an object at
// a fixed place, the cell chosen from the key frames of a parts definition
// ("ap.dta") kept in a picture archive beside the picture.
#pragma once
#include <string>
#include <vector>

#include "Game/AdvObject/AdvObjectModule.h"
#include "LibGame/Picture004.h"

struct PartsKeyFrame {
  u16 time;
  u16 cell;   // 0 draws nothing, c frame c - 1
  u16 flags;  // bit 0: an update never passes over this key frame
};

struct PartsSequence {
  static constexpr u32 kLoop = 0x1;
  static constexpr u32 kDefaultFrameGiven = 0x2;
  static constexpr u32 kBaseClip = 0x4;

  std::string image;
  std::vector<PartsKeyFrame> keys;
  u32 declared = 0;  // key frames the block announced
  u32 defaultFrame = 0;
  u32 flags = 0;
  i32 x = 0, y = 0;
  u32 blend = 0;
  u32 total = 0;
  u32 largestCell = 0;

  u32 GetCount() const { return static_cast<u32>(keys.size()); }
  // The cell of the key frame `value` milliseconds fall in; -1 when empty.
  i32 GetCellAt(u32 value) const;
  void Reset();
};

class BoundedFile;
// Reads an "ap.dta" of size bytes (compiled or text form) into the sequence.
bool ReadPartsDefinition(BoundedFile& file, u32 size, bool compiled, PartsSequence* sequence);
// 0 "gb.arc" under "parts\", 1 "bu.arc", 2 "env.arc", 3 "fx.arc".
u32 GetPartsSource(const char* name);
bool LoadPartsDefinition(u32 source, const char* name, u32 form, PartsSequence* sequence, Picture004* pictures,
                         Rect* bounds, bool animationEnabled);
// Draws frame cell - 1 at the bounds' top-left, counted from `origin`: the object's
// own top-left in the target (0, 0 when the target is the object's own picture).
bool DrawPartsCell(Picture004& pictures, u32 cell, const Rect& bounds, u32 blend, bool targetAlpha, CDDS* dst,
                   const AreaList* areas, const Rect* origin);

struct PartsParam {
  u32 option;
  char name[36];
};

class CModule_Animation_Parts : public CModule {
 public:
  static constexpr u32 kType = 120;
  static constexpr u32 kPartsSize = 0x1;  // MPAPTOP_PartsSize
  static constexpr u32 kSavedSize = 36;

  u32 GetDataSize() override { return kSavedSize; }
  bool ReadData(const u8** cursor, u32* remaining, u16* crc) override;
  bool WriteData(u8** cursor, u32* room, u16* crc) override;
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "Animation-Parts"; }
  u32 GetFlags() override { return kFlagPassive; }
  u32 GetDirtyRect(Rect* out) override;
  bool SetParam(const void* block, u32 size) override;
  bool GetParam(void* block, u32 size) override;
  bool Draw(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha, i32 scratchAlphaPitch,
            const Rect* bounds, const AreaList* areas) override;
  bool Update(u32 ms) override;
  bool IsActive() override;

  u32 GetCell() const { return m_cell; }
  u32 GetKeyIndex() const { return m_keyIndex; }
  u32 GetKeyTime() const { return m_keyTime; }
  const PartsSequence& GetSequence() const { return m_sequence; }
  const Rect& GetBounds() const { return m_bounds; }
  Picture004& GetPictures() { return m_pictures; }

 private:
  u32 FixedCell() const;

  PartsParam m_param{};
  PartsSequence m_sequence;
  u32 m_keyTime = 0;
  u32 m_keyIndex = 0;
  u32 m_cell = 0;
  Picture004 m_pictures;
  Rect m_bounds{0, 0, 0, 0};
  bool m_animation = false;
  bool m_loaded = false;
};

// Keeps the parameter block of the parts module and never loads anything.
class CModule_Animation_Parts2 : public CModule {
 public:
  static constexpr u32 kType = 121;
  u32 GetDataSize() override { return CModule_Animation_Parts::kSavedSize; }
  bool ReadData(const u8** cursor, u32* remaining, u16* crc) override;
  bool WriteData(u8** cursor, u32* room, u16* crc) override;
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "Animation-Parts"; }
  u32 GetFlags() override { return kFlagPassive; }
  u32 GetDirtyRect(Rect*) override { return kDirtyNone; }
  bool SetParam(const void* block, u32 size) override;
  bool GetParam(void* block, u32 size) override;
  bool IsActive() override { return true; }

 private:
  PartsParam m_param{};
  bool m_animation = false;
};

// The saved form shared by the parts modules: option and the first 32
// bytes of the name, whose last 4 bytes read back as 0.
bool ReadPartsSaved(PartsParam* param, const u8** cursor, u32* remaining, u16* crc);
bool WritePartsSaved(const PartsParam& param, u8** cursor, u32* room, u16* crc);
