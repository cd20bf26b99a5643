// Display-object manager images from their byte layouts: the "AdPr" and
// "AdvO" headers, "OBJC" object records, "OMod" headers with their "Modl"
// blocks, and the "AdvM" save block around an image.
#pragma once
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace fixture {

struct ModlShape {
  u8 type = 0;
  u32 slot = 0, drawOrder = 0, updateOrder = 0;
  Bytes data;  // the type's own saved data
};

struct ObjcShape {
  u32 id = 1;
  u32 flags = 0x100;
  i32 x = 0, y = 0, offsetX = 0, offsetY = 0;
  u32 priority = 0;
  i32 width = 0, height = 0;
  i32 clip[4] = {0, 0, 0, 0};
  u32 imageId = 0xFFFFFFFFu;
  u32 pictureIndex = 0;
  i32 scaleX = 100, scaleY = 100;
  i16 angle = 0;
  u16 opacity = 256;
  u8 blend = 0;
  std::string name;
  std::vector<ModlShape> modules;
};

// One object record: the 115-byte "OBJC" block and its module blocks.
Bytes BuildObjectRecord(const ObjcShape& shape);
Bytes BuildManagerImage(const std::vector<ObjcShape>& presets, const std::vector<ObjcShape>& objects);
// "AdvM", length, CRC, image, CRC over the tag and the image.
Bytes BuildManagerSaveBlock(const Bytes& image);

}  // namespace fixture
