// The system colours the settings pages paint their owner-drawn controls in
// (COLORREF, 0x00BBGGRR).
#pragma once
#include "LibApp/Types.h"

constexpr u32 kDialogButtonFace = 0x00F0F0F0;
constexpr u32 kDialogButtonLight = 0x00FFFFFF;
constexpr u32 kDialogButtonShadow = 0x00A0A0A0;
constexpr u32 kDialogButtonDark = 0x00696969;
