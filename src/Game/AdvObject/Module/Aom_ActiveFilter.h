// The active filter modules (types 113 to 117): image filters whose strength
// changes over a time, recomputed at an interval from begin and end values:
// random noise, a displacement wave, a shaking image, a trail blur and a
// horizontal wave of the rows. At the end of the time a module keeps its end
// state, removes itself or ends its object, as its option bits say.
#pragma once
#include <vector>

#include "Game/AdvObject/AdvObjectModule.h"
#include "LibGame/AlphaSurface.h"

// The fields of a type's saved form, in order; the parameter block holds the
// same fields each at its natural alignment.
struct ActiveFilterLayout {
  u32 count;
  u8 width[12];
};

class CModule_ActiveFilter : public CModule {
 public:
  static constexpr u32 kMaxFields = 12;
  explicit CModule_ActiveFilter(const ActiveFilterLayout& layout) : m_layout(layout) {}
  u32 GetDataSize() override;
  bool ReadData(const u8** cursor, u32* remaining, u16* crc) override;
  bool WriteData(u8** cursor, u32* room, u16* crc) override;
  u32 GetFlags() override { return 0; }
  u32 GetDirtyRect(Rect*) override { return kDirtyWhole; }
  bool SetParam(const void* block, u32 size) override;
  bool GetParam(void* block, u32 size) override;
  bool IsActive() override { return m_elapsed < Time(); }
  bool Finish() override { return true; }
  u32 GetBlockSize() const;

  u32 GetElapsed() const { return m_elapsed; }
  i32 Field(u32 i) const { return i < kMaxFields ? m_field[i] : 0; }
  // The effect's length; a time of 0 counts as 1 ms so progress never divides by 0.
  u32 Time() const;
  // Progress 0..256 at t and a value between b and e at it.
  u32 Progress(u32 t) const;
  static i32 Between(i32 b, i32 e, u32 f) { return b + static_cast<i32>((static_cast<i64>(e) - b) * f >> 8); }

 protected:
  // The common update of types 113, 114, 115 and 117.
  bool StepTimed(u32 ms);
  virtual u32 TimeField() const = 0;
  virtual u32 IntervalField() const = 0;
  // At the end of the time.
  virtual void EndAction() = 0;
  // At an interval tick: recompute; true when the object must be redrawn.
  virtual bool Recompute(u32 f, u32 timer) = 0;
  void EndObject();

  const ActiveFilterLayout& m_layout;
  i32 m_field[kMaxFields] = {};
  u32 m_elapsed = 0;
  u32 m_timer = 0;
};

class CModule_ActiveFilter_RandomNoise : public CModule_ActiveFilter {
 public:
  static constexpr u32 kType = 113;
  CModule_ActiveFilter_RandomNoise();
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "ActiveFilter-RandomNoise"; }
  bool Update(u32 ms) override { return StepTimed(ms); }
  bool Draw(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha, i32 scratchAlphaPitch,
            const Rect* bounds, const AreaList* areas) override;
  u32 GetLevel() const { return m_level; }
  u32 GetSeed() const { return m_seed; }

 protected:
  u32 TimeField() const override { return 4; }
  u32 IntervalField() const override { return 5; }
  void EndAction() override;
  bool Recompute(u32 f, u32 timer) override;

 private:
  u32 m_seed = 0;
  u32 m_level = 0;
};

class CModule_ActiveFilter_Replace : public CModule_ActiveFilter {
 public:
  static constexpr u32 kType = 114;
  CModule_ActiveFilter_Replace();
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "ActiveFilter-Replace"; }
  bool Update(u32 ms) override { return StepTimed(ms); }
  bool Draw(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha, i32 scratchAlphaPitch,
            const Rect* bounds, const AreaList* areas) override;
  u16 GetOpacity() const { return m_opacity; }
  i32 GetAmplitude() const { return m_amplitude; }
  i32 GetPhase() const { return m_phase; }
  i32 GetAngle() const { return m_angle; }
  // Builds the direction map for the object's pivot and size (centre mode).
  bool UpdateDirectionMap();
  u32 GetDirectionBuilds() const { return m_directionBuilds; }

 protected:
  u32 TimeField() const override { return 1; }
  u32 IntervalField() const override { return 2; }
  void EndAction() override;
  bool Recompute(u32 f, u32 timer) override;

 private:
  bool CentreMode() const { return (m_field[0] & 0x10) != 0; }
  u16 m_opacity = 0;
  i32 m_angle = 0;
  i32 m_amplitude = 0;
  i32 m_phase = 0;
  AlphaSurface m_phaseMap;
  AlphaSurface m_directionMap;
  Point m_mapCentre{0, 0};
  Size m_mapSize{-1, -1};
  u32 m_loadedMask = 0xFFFFFFFFu;
  u32 m_directionBuilds = 0;
};

class CModule_ActiveFilter_Vibrate : public CModule_ActiveFilter {
 public:
  static constexpr u32 kType = 115;
  CModule_ActiveFilter_Vibrate();
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "ActiveFilter-Vibrate"; }
  bool Update(u32 ms) override { return StepTimed(ms); }
  bool Draw(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha, i32 scratchAlphaPitch,
            const Rect* bounds, const AreaList* areas) override;
  // The shift the next draw applies.
  Point GetShift() const;
  u32 GetPhaseX() const { return m_phaseX; }
  u32 GetPhaseY() const { return m_phaseY; }

 protected:
  u32 TimeField() const override { return 1; }
  u32 IntervalField() const override { return 2; }
  void EndAction() override;
  bool Recompute(u32 f, u32 timer) override;

 private:
  u32 m_phaseX = 0;
  u32 m_phaseY = 0;
  i32 m_rangeX = 0;
  i32 m_rangeY = 0;
};

class CModule_ActiveFilter_Blur : public CModule_ActiveFilter {
 public:
  static constexpr u32 kType = 116;
  CModule_ActiveFilter_Blur();
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "ActiveFilter-Blur"; }
  u32 GetFlags() override { return kFlagBackdrop; }
  bool Update(u32 ms) override;
  bool Draw(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha, i32 scratchAlphaPitch,
            const Rect* bounds, const AreaList* areas) override;
  u32 GetWeight() const { return m_weight; }

 protected:
  u32 TimeField() const override { return 0; }
  u32 IntervalField() const override { return 0; }
  void EndAction() override {}
  bool Recompute(u32, u32) override { return true; }

 private:
  bool m_firstDraw = true;
  u32 m_weight = 256;
  AlphaSurface m_history;
};

class CModule_ActiveFilter_RasterScroll : public CModule_ActiveFilter {
 public:
  static constexpr u32 kType = 117;
  CModule_ActiveFilter_RasterScroll();
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "ActiveFilter-RasterScroll"; }
  bool Update(u32 ms) override { return StepTimed(ms); }
  bool Draw(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha, i32 scratchAlphaPitch,
            const Rect* bounds, const AreaList* areas) override;
  const std::vector<i32>& GetOffsets() const { return m_offsets; }
  u16 GetOpacity() const { return m_opacity; }

 protected:
  u32 TimeField() const override { return 1; }
  u32 IntervalField() const override { return 2; }
  void EndAction() override;
  bool Recompute(u32 f, u32 timer) override;

 private:
  bool RebuildOffsets(u32 needed, u32 limit);
  u16 m_opacity = 0;
  u16 m_amplitude = 0;
  u16 m_waveLength = 0;
  i32 m_period = 0;
  std::vector<i32> m_offsets;
  bool m_rebuild = true;
};
