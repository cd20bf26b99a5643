// Blend mode ids and the work records handed to the blit kernels.
#pragma once
#include "LibApp/Types.h"

enum BlendModeId : u32 {
  kBlendNormal = 0,
  kBlendAdd = 1,
  kBlendMultiply = 2,
  kBlendScreen = 3,
  kBlendSignedAdd = 4,
  kBlendCopy = 5,
  kBlendDissolve = 6,
  kBlendSubtract = 7,
  kBlendOverlay = 8,
  kBlendHardLight = 9,
  kBlendSoftLight = 10,
  kBlendVividLight = 11,
  kBlendLinearLight = 12,
  kBlendPinLight = 13,
  kBlendColorDodge = 14,
  kBlendColorBurn = 15,
  kBlendDarken = 16,
  kBlendLighten = 17,
  kBlendDifference = 18,
  kBlendExclusion = 19,
  kBlendModeCount = 21,
};

// Channel masks and tops (lowest set bit + bit count) of a 16-bit format.
struct Channels16 {
  u32 mask[3];
  u32 top[3];
};

struct BlendBltParams {
  i32 width;
  i32 height;
  u32 bytesPerPixel;
  const u8* srcBits;
  i32 srcPitch;
  const u8* srcAlpha;
  i32 srcAlphaPitch;
  const u8* backBits;
  i32 backPitch;
  const u8* backAlpha;
  i32 backAlphaPitch;
  u8* outBits;
  i32 outPitch;
  u8* outAlpha;
  i32 outAlphaPitch;
  i32 opacity;
  u32 redMask;
  u32 greenMask;
  u32 blueMask;
};

struct FillMaskParams {
  i32 width;
  i32 height;
  u32 bytesPerPixel;
  const u8* backBits;
  i32 backPitch;
  const u8* backAlpha;
  i32 backAlphaPitch;
  u8* outBits;
  i32 outPitch;
  u8* outAlpha;
  i32 outAlphaPitch;
  u32 colour;
  const u8* mask;
  i32 maskPitch;
  i32 opacity;
  u32 redMask;
  u32 greenMask;
  u32 blueMask;
};

class TransformSamples;

struct TransformBltParams {
  i32 clipWidth;
  i32 clipHeight;
  u32 bytesPerPixel;
  i32 scaleX;
  i32 scaleY;
  i32 angle;
  i32 srcWidth;
  i32 srcHeight;
  i32 posX;
  i32 posY;
  const u8* srcBits;
  i32 srcPitch;
  const u8* srcAlpha;
  i32 srcAlphaPitch;
  const u8* backBits;
  i32 backPitch;
  const u8* backAlpha;
  i32 backAlphaPitch;
  u8* outBits;
  i32 outPitch;
  u8* outAlpha;
  i32 outAlphaPitch;
  i32 opacity;
  u32 redMask;
  u32 greenMask;
  u32 blueMask;
  // Kept samples of this draw (TransformBlt.h), or null.
  TransformSamples* samples;
};

using BlendKernel = void (*)(const BlendBltParams*);
using FillMaskKernel = void (*)(const FillMaskParams*);
using BlendKernelRow = BlendKernel[5];
using FillMaskKernelRow = FillMaskKernel[5];

// Builds the 16-bit channel description from the three masks.
Channels16 MakeChannels16(u32 redMask, u32 greenMask, u32 blueMask);
