// Short effects over the whole composed picture: a colour flash, a shake, a
// "surprise" zoom pulse and a vibration along a fixed path. Each is a task
// in a slot of its own with a work object; the script commands start one
// and wait for it, and the player can cut the wait short.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

// Screen effects on and the story not skipping.
bool ScreenEffectsAllowed();

GameTask* FlashCreate(GameTask** slot, u32 colour, u32 peak, u32 blend, u32 fadeIn, u32 hold, u32 fadeOut, u32 repeat,
                      u32 taskPriority, u32 drawPriority);
// The flash's current opacity (0 without a flash).
u32 GetFlashLevel(GameTask* task);

GameTask* ShakeCreate(GameTask** slot, i32 amplitudeX, i32 amplitudeY, u32 period, u32 humpLimit, u32 taskPriority,
                      u32 drawPriority);
// The shake's current displacement; false without a shake.
bool GetShakeOffset(GameTask* task, i32* x, i32* y);

struct SurprisePreset {
  i32 scaleX, scaleY, angle;  // amplitudes: 16.16 fractions, 1/65536 turn
  u32 tintColour, tintOpacity, tintMode;
};
// Index 0..8; any other index gives preset 0.
const SurprisePreset& GetSurprisePreset(i32 index);
GameTask* SurpriseCreate(GameTask** slot, u32 taskPriority, u32 drawPriority, i32 duration,
                         const SurprisePreset& preset);
struct SurpriseValues {
  i32 remaining, angle, scaleX, scaleY;
};
bool GetSurpriseValues(GameTask* task, SurpriseValues* out);

struct VibrateParams {
  i32 amplitudeX, decayX, amplitudeY, decayY;  // 16.16 pixels, per second
  i32 scaleX, decayScaleX, scaleY, decayScaleY;  // 16.16 fractions of 1
  i32 angle, decayAngle;                        // 16.16 fractions of a turn
  i32 speed;                                    // 16.16 path segments per second
  u32 minimumHold;                              // ms, at most 0xFFFFF
  u32 segments;                                 // to play before decaying
};
GameTask* VibrateCreate(GameTask** slot, const VibrateParams* params, u32 taskPriority, u32 drawPriority);
struct VibrateValues {
  i32 offsetX, offsetY;
  u32 segment;
  i32 t;                 // 16.16
  i32 scaleX, scaleY;    // 16.16, 1.0 = 0x10000
  i32 angle;
  bool decaying;
  i32 amplitude[5];
};
bool GetVibrateValues(GameTask* task, VibrateValues* out);

// Script commands.
i32 ScriptScreenVibrate(GameTask* task);   // 116
i32 ScriptScreenFlash(GameTask* task);     // 117
i32 ScriptScreenSurprise(GameTask* task);  // 118
i32 ScriptScreenShake(GameTask* task);     // 119
