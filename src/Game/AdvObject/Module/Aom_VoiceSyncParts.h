// A parts animation whose cell follows the level of a playing voice, read
// from the voice's lip data ("LQ00" entries of "lq.arc") at its playing time.
#pragma once
#include <vector>

#include "Game/AdvObject/Module/Aom_AnimationParts.h"

class BoundedFile;

// Levels of one voice, a fixed number per second. After Clear or a failed Read both count and rate
// are 0, so the rate must be tested before dividing by it.
class EasyLipSequence {
 public:
  // Read refuses entries above these limits. At the highest rate, 10000 levels cover 10 seconds.
  static constexpr u32 kMaxRate = 1000;
  static constexpr u32 kMaxCount = 10000;
  virtual ~EasyLipSequence() = default;

  // Reads the entry at the file's position, never more than size bytes.
  bool Read(BoundedFile* file, u32 size);
  // An index at or past the count gives 0, so callers need no range check of their own.
  u8 GetValue(u32 i) const { return i < m_count ? m_levels[i] : 0; }
  u32 GetCount() const { return m_count; }
  u16 GetRate() const { return m_rate; }
  void Clear() {
    m_levels.clear();
    m_count = 0;
    m_rate = 0;
  }

 private:
  std::vector<u8> m_levels;
  u32 m_count = 0;
  u16 m_rate = 0;
};

bool LoadLipData(EasyLipSequence* lip, const char* lipName);

// The block for SetParam and GetParam, 36 + 4 + 36 = 76 bytes. The saved form keeps 32 bytes of
// each name, hence kSavedSize of 68.
struct VoiceSyncParam {
  char name[36];
  u32 voice;  // sound id; 0 none
  char lip[36];
};

class CModule_Animation_VoiceSyncParts : public CModule {
 public:
  static constexpr u32 kType = 122;
  static constexpr u32 kSavedSize = 68;

  u32 GetDataSize() override { return kSavedSize; }
  bool ReadData(const u8** cursor, u32* remaining, u16* crc) override;
  bool WriteData(u8** cursor, u32* room, u16* crc) override;
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "Animation-VoiceSyncParts"; }
  u32 GetFlags() override { return kFlagPassive; }
  u32 GetDirtyRect(Rect* out) override;
  bool SetParam(const void* block, u32 size) override;
  bool GetParam(void* block, u32 size) override;
  bool Draw(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha, i32 scratchAlphaPitch,
            const Rect* bounds, const AreaList* areas) override;
  bool Update(u32 ms) override;

  u32 GetCell() const { return m_cell; }
  u32 GetVoiceTime() const { return m_voiceTime; }
  u32 GetValue() const { return m_value; }
  u8 GetLevel() const { return m_level; }
  const EasyLipSequence& GetLip() const { return m_lip; }

 private:
  u32 FixedOrCell(u32 value) const;

  VoiceSyncParam m_param{};
  PartsSequence m_sequence;
  EasyLipSequence m_lip;
  // Milliseconds counted by Update while the voice runs, held at the length of the lip data.
  u32 m_voiceTime = 0;
  // Position in the sequence, from 0 to its total, scaled from m_level.
  u32 m_value = 0;
  u8 m_level = 0;
  u32 m_cell = 0;
  Picture004 m_pictures;
  Rect m_bounds{0, 0, 0, 0};
  bool m_voiceFound = false;
  // Whether the voice was running at the last Update; only then does the next one add its ms.
  bool m_voicePlaying = false;
  // The setting under which Restore loaded the sequence. When the current setting differs, Update
  // restores again.
  bool m_animation = false;
};
static_assert(sizeof(VoiceSyncParam) == 76);
