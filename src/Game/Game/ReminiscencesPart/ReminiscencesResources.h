// The scene replay mode's scene list: per character its categories, per
// category its scenes, per scene the bit of the global save's scene bitmaps
// and the label it is replayed from.
#pragma once
#include "LibApp/Types.h"

struct SceneEntry {
  u32 scene;  // the bit of the scene-opened and scene-viewed bitmaps
  u32 reserved;
  const char* file;
  const char* label;
};

struct SceneCategory {
  u32 sceneCount;  // at most 16, what the grid takes
  const SceneEntry* scenes;
};

struct SceneCharacter {
  u32 categoryCount;
  const SceneCategory* categories;
};

class ReminiscencesResources {
 public:
  static constexpr u32 kCharacterCount = 5;

  // Null (traced) for a character above 4.
  static const SceneCharacter* GetCharaScenes(u32 character);
};
