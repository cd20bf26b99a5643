// Moves an object along timed key frames of offset, position, scale, angle,
// opacity and picture index, interpolated between keys by the key-frame
// player; the object-motion commands and the face's move action feed it.
#pragma once
#include <vector>

#include "Game/AdvObject/AdvObjectModule.h"
#include "LibGame/KeyFrameControl.h"

// Interpolation modes of a group.
enum : u8 {
  kMotionHold = 0,
  kMotionNearest = 1,
  kMotionLinear = 2,
  kMotionCurve = 3,
};

#pragma pack(push, 1)
struct MotionKeyFrame {
  u32 time;
  u8 pictureIndex;
  u8 offsetMode, positionMode, scaleMode, angleMode, opacityMode;
  i16 opacity;
  i32 offsetX, offsetY, positionX, positionY, scaleX, scaleY, angle;
};
#pragma pack(pop)
static_assert(sizeof(MotionKeyFrame) == 40);

// The parameter block; it holds a pointer, so its size is the structure's.
struct MotionParamBlock {
  u32 count;
  u32 option;
  i32 baseOffsetX, baseOffsetY, basePositionX, basePositionY, baseScaleX, baseScaleY, baseAngle;
  u32 baseOpacity;
  MotionKeyFrame* keys;
};

class CModule_Animation_KeyFrameMotion : public CModule {
 public:
  static constexpr u32 kType = 119;
  static constexpr u32 kMaxKeys = 30000;
  static constexpr u32 kBaseBlockSize = 30;
  // Option bits.
  static constexpr u32 kRepeatMask = 0x3;
  static constexpr u32 kPicture = 0x10;
  static constexpr u32 kOffset = 0x20;
  static constexpr u32 kPosition = 0x40;
  static constexpr u32 kScale = 0x80;
  static constexpr u32 kAngle = 0x100;
  static constexpr u32 kOpacity = 0x200;
  static constexpr u32 kCaptured = 0x1000;
  static constexpr u32 kRelative = 0x2000;

  // Bytes of one key frame in the saved form for an option word.
  static u32 GetFrameSize(u32 option, u32* fieldCount);
  // The key-frame part of the saved form (option, count, frames), without
  // the module: the face's move action reads it too.
  static bool ReadKeyFrames(const u8** cursor, u32* remaining, u16* crc, u32* option,
                            std::vector<MotionKeyFrame>* keys);

  u32 GetDataSize() override;
  bool ReadData(const u8** cursor, u32* remaining, u16* crc) override;
  bool WriteData(u8** cursor, u32* room, u16* crc) override;
  bool Restore() override;
  bool GetInfoString(char* text, u32 size) override;
  u32 GetType() override { return kType; }
  const char* GetName() override { return "Animation-KeyFrameMotion"; }
  u32 GetFlags() override { return kFlagBackdrop; }
  u32 GetDirtyRect(Rect*) override { return kDirtyNone; }
  bool SetParam(const void* block, u32 size) override;
  bool GetParam(void* block, u32 size) override;
  bool Update(u32 ms) override;
  bool IsActive() override;
  bool Finish() override;

  u32 GetOption() const { return m_option; }
  const std::vector<MotionKeyFrame>& GetKeys() const { return m_keys; }
  const KeyFramePlayer& GetPlayer() const { return m_player; }

 private:
  bool Apply();
  static bool Interpolate(void* out, const KeyFrame* window, i32 fraction, u32 keySize);

  u32 m_option = 0;
  i32 m_baseOffset[2] = {0, 0};
  i32 m_basePosition[2] = {0, 0};
  i32 m_baseScale[2] = {0, 0};
  i32 m_baseAngle = 0;
  u16 m_baseOpacity = 0;
  std::vector<MotionKeyFrame> m_keys;
  KeyFrameSequence m_sequence;
  KeyFramePlayer m_player;
  bool m_started = false;
};

// The value at t (0..1) between p1 and p2 of a non-uniform Catmull-Rom
// curve over spans dt0 (p0 to p1), dt1 (p1 to p2) and dt2 (p2 to p3).
float HermiteInterpolate(double dt0, double dt1, double dt2, double p0, double p1, double p2, double p3, double t);
