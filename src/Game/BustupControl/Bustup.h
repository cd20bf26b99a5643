// Character bust-ups: display objects of the bust-up type in 100 numbered
// buffers (object ids 11 to 110), set, moved and removed in groups by the
// script with a cross-fade of the whole screen when a visible change is made.
#pragma once
#include "Game/SaveControl/LiveSceneState.h"
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

class CManager;

inline constexpr u32 kBustupBuffers = 100;
inline constexpr u32 kBustupRecordSize = 44;
inline constexpr u32 kBustupRecordsPerCommand = 10;
inline constexpr u32 kBustupNameBytes = 32;
inline constexpr u32 kBustupPartsSlot = 21;
inline constexpr u32 kBustupCrossFadeMs = 500;
// Record flag bits.
inline constexpr u8 kBustupShow = 0x1;
inline constexpr u8 kBustupNoCrossFade = 0x2;
inline constexpr u8 kBustupKeep = 0x4;

// Sets (show) or removes one bust-up; name is the parts animation to attach
// (null or empty: none).
bool BustupApply(CManager* manager, bool show, u32 id, i32 x, i32 y, u32 priority, u32 picture, const char* name,
                 bool keep);
bool BustupDeleteAll(CManager* manager);
// On the live manager; the transitions call it.
bool BustupHideAll();

// The anchor of new bust-ups (bits 0-1 horizontal, bits 2-3 vertical) is the
// live scene state's bust-up layer value: GetBustupLayer, SetBustupLayer.

// Script commands.
i32 ScriptBustupSet(GameTask* task);          // 153
i32 ScriptBustupClearAll(GameTask* task);     // 154
i32 ScriptBustupModule(GameTask* task);       // 155
i32 ScriptBustupDisplayMode(GameTask* task);  // 156
