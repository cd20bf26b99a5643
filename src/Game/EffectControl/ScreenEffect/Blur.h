// The trail blur: a private history picture moves part of the way towards
// each new picture, and the picture is replaced by the history, so moving
// content leaves a fading after-image.
#pragma once
#include "LibApp/Types.h"

class AlphaSurface;
class CDDS;

// A history plane for a surface of this size and depth (16: 3 bytes a
// pixel, 24 and 32: 4), rows bottom-up, cleared to 0. False for any other
// depth or a failed creation.
bool BlurPrepare(AlphaSurface* plane, u32 width, u32 height, u32 bitsPerPixel);
// One pass over the whole surface: history += ((picture - history) x weight)
// >> 8 on each colour channel, then picture := history. Weight 0..256 (256
// no trail: the history becomes the picture). Always false; traces a
// missing surface or plane or a plane too small for the surface.
bool BlurApply(CDDS* surface, AlphaSurface* plane, u32 weight);
