// GAF4 frame containers from the layout: header under the file key (paddings,
// scrambled frame-offset table, CRC), frames and chunks under the frame key.
// The keys are derived here from their description, not by the reader's code.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "LibApp/Types.h"

namespace fixture {

struct Gaf4Chunk {
  std::string tag;             // four characters
  std::vector<u8> data;        // plain data (a picture chunk holds its sub-header first)
  std::optional<u32> storedSize;  // size word written instead of the real one
  bool badCrc = false;
};

struct Gaf4Frame {
  std::vector<Gaf4Chunk> chunks;
  std::string tag = "DSET";
  std::optional<u32> storedCount;
  bool badCrc = false;
};

struct Gaf4Shape {
  std::string fileName = "picture.4ag";  // the file key comes from it (lower-cased)
  std::string typeName;                  // stored type name; the frame key comes from it
  std::optional<std::string> frameKeyName;  // scramble frames with another key
  u16 version = 0x0300;
  char magic[5] = "GAF4";
  std::vector<Gaf4Frame> frames;
  std::optional<u32> storedFrameCount;
};

struct Gaf4Layout {
  std::vector<u8> bytes;
  u32 paddingA = 0, paddingB = 0;
  size_t paddingAStart = 0, paddingBStart = 0;
  std::vector<u32> frameOffsets;
};

Gaf4Layout BuildGaf4(const Gaf4Shape& shape);

// Chunk helpers.
Gaf4Chunk PictChunk(const std::vector<u8>& png, u32 subHeader = 0);
Gaf4Chunk ExalChunk(const std::vector<u8>& png, u32 subHeader = 0);
Gaf4Chunk DataChunk(const std::string& tag, const std::vector<u8>& data);

// The key derivation of the format, written from its description.
std::vector<u8> FixtureKey(const std::string& name);

}  // namespace fixture
