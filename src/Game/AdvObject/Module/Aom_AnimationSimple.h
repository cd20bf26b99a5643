// Flips an object through the frames of its own picture set at a fixed
// frame length, cutting or cross-fading, wrapping or going back and forth.
#pragma once
#include "Game/AdvObject/AdvObjectModule.h"

// Cycles an object through its frames on a timer, using a parameter block that is saved as raw
// bytes and a module that keeps its run state apart from it. The saved size is the size of the
// struct, so changing a field changes the saved form.
struct SimpleAnimationParam {
  u32 frameLength;
  u32 interpolationLength;
  // Least time between opacity refreshes in a fade; it does not change how long the fade lasts.
  u32 interval;
  u32 option;
};

class CModule_Animation_Simple : public CModule {
 public:
  static constexpr u32 kType = 118;
  static constexpr u32 kCrossFade = 0x1;
  static constexpr u32 kBackAndForth = 0x20;
  static constexpr u32 kStateFading = 0x1;
  static constexpr u32 kStateBackwards = 0x2;

  u32 GetDataSize() override { return sizeof(SimpleAnimationParam); }
  bool ReadData(const u8** cursor, u32* remaining, u16* crc) override;
  bool WriteData(u8** cursor, u32* room, u16* crc) override;
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "Animation-Simple"; }
  u32 GetFlags() override { return 0; }
  u32 GetDirtyRect(Rect*) override { return kDirtyNone; }
  bool SetParam(const void* block, u32 size) override;
  bool GetParam(void* block, u32 size) override;
  bool Draw(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha, i32 scratchAlphaPitch,
            const Rect* bounds, const AreaList* areas) override;
  bool Update(u32 ms) override;

  u32 GetShown() const { return m_shown; }
  u32 GetNext() const { return m_next; }
  u32 GetFadeOpacity() const { return m_fadeOpacity; }
  bool IsFading() const { return (m_run & kStateFading) != 0; }

 private:
  u32 NextIndex(u32 i);

  SimpleAnimationParam m_param{};
  u32 m_run = 0;
  u32 m_shown = 0;
  u32 m_next = 0;
  u32 m_fadeOpacity = 0;
  // Time spent in the current hold or fade, set back to 0 when either ends.
  u32 m_phase = 0;
  u32 m_redraw = 0;
};
