// Temporary motions: a shake along a fixed direction and a random
// vibration, added to the object's per-frame motion state without touching
// its stored placement.
#pragma once
#include "Game/AdvObject/AdvObjectModule.h"

// End actions of both.
inline constexpr u32 kTempMotionEndObject = 0x10000000;
inline constexpr u32 kTempMotionRemoveModule = 0x20000000;

struct ShakeParam {
  u32 option;
  u32 mode;  // 0 triangle, 1 half sine
  u32 interval;
  i32 rangeX, rangeY;
  u32 time;  // one back-and-forth pair of swings
  u32 cycles;
  u8 half;
};

class CModule_TempMotion_Shake : public CModule {
 public:
  static constexpr u32 kType = 124;
  static constexpr u32 kParamSize = 32;
  static constexpr u32 kSavedSize = 29;
  static constexpr u32 kInfinity = 0xFFFFFFFFu;

  u32 GetDataSize() override { return kSavedSize; }
  bool ReadData(const u8** cursor, u32* remaining, u16* crc) override;
  bool WriteData(u8** cursor, u32* room, u16* crc) override;
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "TempMotion-Shake"; }
  u32 GetFlags() override { return 0; }
  u32 GetDirtyRect(Rect*) override { return kDirtyNone; }
  bool SetParam(const void* block, u32 size) override;
  bool GetParam(void* block, u32 size) override;
  bool Update(u32 ms) override;
  bool IsActive() override;

  // One step of the shaker; the displacement it gives.
  void Step(u32 ms);
  i32 GetDx() const { return m_dx; }
  i32 GetDy() const { return m_dy; }
  u32 GetSwings() const { return m_swings; }
  u32 GetSwingLength() const { return m_swingLength; }

 private:
  ShakeParam m_param{};
  i32 m_dx = 0, m_dy = 0;
  u32 m_swings = 0;
  u32 m_inSwing = 0;
  u32 m_swingLength = 1;
  u32 m_quarter = 0;
};
static_assert(sizeof(ShakeParam) == CModule_TempMotion_Shake::kParamSize);

struct VibrateParam {
  u32 option;  // bit 0: uniform scale
  u32 time;
  u32 interval;
  u32 speed;
  i32 begin[5];  // x, y, sx, sy, angle
  i32 end[5];
};

class CModule_TempMotion_Vibrate : public CModule {
 public:
  static constexpr u32 kType = 123;
  static constexpr u32 kParamSize = 56;
  static constexpr u32 kUniformScale = 0x1;
  static constexpr u32 kPoints = 9;

  u32 GetDataSize() override { return kParamSize; }
  bool ReadData(const u8** cursor, u32* remaining, u16* crc) override;
  bool WriteData(u8** cursor, u32* room, u16* crc) override;
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "TempMotion-Vibrate"; }
  u32 GetFlags() override { return 0; }
  u32 GetDirtyRect(Rect*) override { return kDirtyNone; }
  bool SetParam(const void* block, u32 size) override;
  bool GetParam(void* block, u32 size) override;
  bool Update(u32 ms) override;
  bool IsActive() override { return m_elapsed < m_param.time; }

  // One step: adds the vibration to offset, scale (percent) and angle.
  void Step(u32 ms, Point* offset, Point* scale, i32* angle);
  // Point tables (16.16): 0 position x, 1 position y, 2 scale x, 3 scale y, 4 angle.
  i32 GetPoint(u32 table, u32 index) const { return m_points[table][index]; }
  void SetPoint(u32 table, u32 index, i32 v) { m_points[table][index] = v; }
  i64 GetRange(u32 which) const { return m_range[which]; }

 private:
  void DrawPoints();

  VibrateParam m_param{};
  u32 m_elapsed = 0;
  u32 m_redraw = 0;
  u32 m_phase = 0;
  u32 m_index = 0;
  i64 m_range[5] = {};
  i32 m_points[5][kPoints] = {};
};
static_assert(sizeof(VibrateParam) == CModule_TempMotion_Vibrate::kParamSize);
