// Fixed values of the game's GAF4 pictures. The game's containers are written
// with these; the fixture writers include this header too.
//
// Choices made here where the format leaves them open:
// - MakePictureKey: key byte 0 = s AND kKeyByte0Mask, bytes 2 and 3 fixed.
// - Padding lengths: accumulators start at kPaddingStart, lengths are taken
//   modulo kPaddingModulus; the key bytes enter the sums unsigned.
// - The frame-offset key has no terminator: the offset-table byte at relative
//   position p is XORed with offsetKey[p mod (4 * frame count)].
#pragma once
#include "LibApp/Types.h"

namespace gaf {

// The type name stored in the header of the game's own pictures.
inline constexpr char kPictureKeyName[] = "KELMAR-PICTURE";
inline constexpr char kGenericTypeName[] = "generic";

inline constexpr u8 kKeyByte0Mask = 0x3F;
inline constexpr u8 kKeyByte2 = 0xA7;
inline constexpr u8 kKeyByte3 = 0x1C;
inline constexpr u32 kMinKeyLength = 64;
inline constexpr u32 kMaxKeyLength = 319;

inline constexpr u32 kPaddingStart = 0x6B8E2D15;
inline constexpr u32 kPaddingModulus = 53;

inline constexpr u16 kVersion = 0x0300;
inline constexpr u32 kHeaderBytes = 64;
inline constexpr u32 kOffsetTablePosition = 74;  // before padding A
inline constexpr u32 kMaxChunkSize = 0x80000000u;

}  // namespace gaf
