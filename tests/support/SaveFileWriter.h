// Writes slot files "Kelmar%03u.bin" and the global save "Kelmar000.bin"
// from their byte layouts, block by block, with every CRC high byte first.
// Each shape names the values to write; its defect fields let a test write
// one wrong tag, CRC, length or count.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace fixture {

// A scenario-variable block: names (stored scrambled) and values.
Bytes WriteVariableBlock(const std::map<std::string, u32>& values);
// A read-flag block of one table: its flag area as words.
Bytes WriteFlagBlock(const std::vector<u32>& area);

struct NodeShape {
  std::string sceneTitle;
  u32 scenarioFile = 0;
  u32 offset = 0;
  u32 fileId = 0;
  u32 saveKind = 0;
  u32 textScale = 100;
  u32 bustupLayer = 5;
  u32 sceneDepth = 0;
  u32 callDepth = 0;
  std::string label = "???";
  u32 arrival = 0;
  u32 historyCount = 0;       // empty text packs written
  u32 historyCountField = ~0u;  // the stored count, when other than historyCount
  u32 soundDepth = 0;         // empty sound states written
  u32 soundDepthField = ~0u;
  Bytes objects;   // the display objects' "AdvM" block (default: empty image)
  Bytes sounds;    // the sounds' "AdvM" block (default: empty state)
  Bytes face;      // the packed face image inside "FAae"
  std::string nodeTag = "LSNp";
};

struct SlotShape {
  u64 startTime = 0;
  u64 saveTime = 0;
  u32 playTime = 0;
  std::string title;
  std::string comment;
  Bytes smallPng;
  Bytes largePng;
  u32 smallLengthField = ~0u;  // a thumbnail length other than the PNG's
  std::vector<u8> fileMarks;
  u8 playMode = 0;
  std::string chapterText;
  u32 chapterState = 0xFFFFFFFFu;
  std::map<std::string, u32> variables;
  std::vector<NodeShape> nodes = {NodeShape{}};
  u32 position = 0;
  u32 nodeCountField = ~0u;
  u32 chapterCount = 0;  // entries written (each a copy of this slot's progress, variables and nodes)
  u32 chapterPosition = 0;
  std::string headerTag = "LOCL";
};

// A packed face image "FDat" without actions (69 bytes).
Bytes WriteFaceImage(i32 imageId, i32 x, i32 y);
// The empty text pack: "ATxI" with its seven part blocks.
Bytes WriteEmptyTextPack();
Bytes WriteNode(const NodeShape& node);
Bytes WriteSlotFile(const SlotShape& shape);
// Offsets of the blocks of a written slot file, by name ("LOCL", "sPEK",
// "SVAR", "LSNL", "LSNp", "LSNP", "HyLk", "CPHS"), first occurrence.
std::map<std::string, size_t> SlotBlockOffsets(const SlotShape& shape);

struct GlobalShape {
  std::string productId = "Kelmar";
  u32 version = 256;
  u32 infoLength = 24;
  std::vector<u32> cgShown = std::vector<u32>(12, 0);
  std::vector<u32> cgViewed = std::vector<u32>(12, 0);
  std::vector<u32> sceneOpened = std::vector<u32>(19, 0);
  std::vector<u32> sceneViewed = std::vector<u32>(19, 0);
  u32 sceneOpenedLength = 76;
  u32 knownCharacters = 0;
  u32 clearFlags = 0;
  std::string name1;
  std::string name2;
  Bytes readFlags;    // "SWTC" blocks
  Bytes passedFlags;
  std::map<std::string, u32> variables;
};
Bytes WriteGlobalFile(const GlobalShape& shape);

}  // namespace fixture
