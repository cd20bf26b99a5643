// Pictures by id: a background, bust-up or face id packs a file number and a
// frame, and names a loose picture file of the data folder.
#pragma once
#include "LibApp/Types.h"

class CDDS;

bool LoadBgPicture(CDDS* surface, u32 bgId);
bool LoadBustupPicture(CDDS* surface, u32 bustupId);
bool LoadFacePicture(CDDS* surface, u32 faceId);
