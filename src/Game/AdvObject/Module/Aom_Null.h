// The module that does nothing (it fills a slot) and the module that draws
// an object through a filter preset of the manager, looked up by number at
// every use.
#pragma once
#include "Game/AdvObject/AdvObjectModule.h"

class PresetModuleSet;

// Each call succeeds without touching its arguments, so output buffers keep what the caller had in
// them. It takes no bytes in the saved form, and ReadData leaves the cursor where it was.
class CModule_Null : public CModule {
 public:
  static constexpr u32 kType = 0;
  u32 GetDataSize() override { return 0; }
  bool ReadData(const u8**, u32*, u16*) override { return true; }
  bool WriteData(u8**, u32*, u16*) override { return true; }
  bool Restore() override { return true; }
  bool GetInfoString(char*, u32) override { return true; }
  u32 GetType() override { return kType; }
  const char* GetName() override { return "null"; }
  u32 GetFlags() override { return 0; }
  u32 GetDirtyRect(Rect*) override { return kDirtyNone; }
  bool SetParam(const void*, u32) override { return true; }
  bool GetParam(void*, u32) override { return true; }
};

class CModule_Preset : public CModule {
 public:
  static constexpr u32 kType = 1;
  // Serves as both the saved size and the parameter-block size, and must match the size of
  // m_number, which is copied as 4 raw bytes.
  static constexpr u32 kParamSize = 4;
  u32 GetDataSize() override { return kParamSize; }
  bool ReadData(const u8** cursor, u32* remaining, u16* crc) override;
  bool WriteData(u8** cursor, u32* room, u16* crc) override;
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "PresetModule"; }
  // Worked out from the preset's modules at each call, so the answer can change between calls and
  // should not be cached.
  u32 GetFlags() override;
  u32 GetDirtyRect(Rect* out) override;
  bool SetParam(const void* block, u32 size) override;
  bool GetParam(void* block, u32 size) override;
  bool Draw(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha, i32 scratchAlphaPitch,
            const Rect* bounds, const AreaList* areas) override;
  bool Update(u32 ms) override;

  u32 GetPresetNumber() const { return m_number; }

 private:
  PresetModuleSet* Lookup() const;

  u32 m_number = 0;
  // Result of the last lookup, tested only for null. Code that needs the set calls Lookup again,
  // as this pointer may be out of date.
  PresetModuleSet* m_set = nullptr;
};
