// The module's picture codecs and the loading functions built on them: frames
// of GAF4 containers into surfaces, plain PNG streams into surfaces and alpha
// planes, and a surface rectangle written as a PNG stream.
#pragma once
#include <vector>

#include "LibApp/Types.h"

class AlphaSurface;
class BoundedFile;
class CDDS;
class DataCache;
class ImageLoader;
class MultiFrameLoader;
class MosaicAreaEs;

bool InitImageCodecs(DataCache* cache);
void ReleaseImageCodecs();
ImageLoader* GetPngLoader();
MultiFrameLoader* GetFrameContainerLoader();
// The cache when one is given and has a budget.
DataCache* GetPictureCache();

// Decodes frame `index` of the container open in the frame-container loader.
bool DecodeFrameToSurface(CDDS* surface, u32 index, u32 caps, u32 colorKey, bool forceAlpha);
// What DecodeFrameToSurface would refuse of frame `index` of the open
// container, short of decoding it: its size, mosaic areas, record and PNG
// chunks (traced). A frame that passes can still fail to inflate.
bool CheckFrameUndecoded(u32 index);
bool ReadFrameMosaicAreas(MultiFrameLoader* loader, u32 index, MosaicAreaEs* list);
// Opens the container at the file's position and decodes one frame, without the cache.
bool LoadFrameFromHandle(CDDS* surface, BoundedFile* file, u32 index, const u8* key, u32 keyLength, u32 caps,
                         u32 colorKey, bool forceAlpha);
bool LoadPictureFrame(CDDS* surface, BoundedFile* file, u32 index, const char* cacheName, const u8* key,
                      u32 keyLength, u32 caps, u32 colorKey, bool forceAlpha);
bool LoadPictureFrameFromFile(CDDS* surface, const char* path, u32 index, const u8* key, u32 keyLength, u32 caps,
                              u32 colorKey, bool forceAlpha);

bool LoadSurfaceFromPng(CDDS* surface, BoundedFile* file, u32 caps, u32 colorKey, bool forceAlpha);
bool LoadPngPicture(CDDS* surface, BoundedFile* file, const char* cacheName, u32 caps, u32 colorKey, bool forceAlpha);
bool LoadAlphaSurfaceFromPng(AlphaSurface* plane, BoundedFile* file);
// The rectangle (null: whole surface), clipped, as an 8-bit RGBA PNG stream
// at the file's position; alpha is 255.
bool SavePngFromSurface(BoundedFile* file, CDDS* surface, const Rect* rect);
// The rectangle as an 8-bit RGB PNG stream (no alpha) into memory.
bool SavePngToBuffer(std::vector<u8>* out, CDDS* surface, const Rect* rect);

// Cache entry name of a frame: the cache name, '|', the frame index.
void MakeFrameCacheName(char* out, size_t size, const char* cacheName, u32 index);
