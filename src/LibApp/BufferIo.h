// Memory serialisers: bytes written to and read from a memory image through
// a moving cursor, with an optional room or remaining count and the running
// CRC of the checksummed files.
#pragma once
#include "LibApp/Types.h"

// Fails on a null cursor or source, or when room is given and below size;
// room then shrinks by size.
bool BufferWrite(u8** cursor, u32* room, const void* src, u32 size, u16* crc);
// Fails (traced) on a null cursor or destination, or when remaining is given
// and below size; a failed read leaves cursor and remaining as they were.
bool BufferRead(const u8** cursor, u32* remaining, void* dst, u32 size, u16* crc);

struct BufferItem {
  void* data;
  u32 size;
};
// Each item in order; the first failure stops and fails. Count 0 succeeds.
bool BufferWriteList(const BufferItem* items, u32 count, u8** cursor, u32* room, u16* crc);
bool BufferReadList(const BufferItem* items, u32 count, const u8** cursor, u32* remaining, u16* crc);

// The save-data scrambling byte; applying XorBuffer twice restores the data.
constexpr u8 kSaveScrambleByte = 0x5A;
void XorBuffer(void* data, u32 size);
