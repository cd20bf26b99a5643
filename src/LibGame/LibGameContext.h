// LibGame's process-wide state: the input object with its four button words,
// the wheel, the game pads, the picture codecs and cache, the read-text
// tables and the small counters of the game library. The program's engine
// context holds one; a context made later takes over until it goes away.
// Programs without a context (tools, benchmarks) share one default.
#pragma once
#include <string>

#include "LibGame/InputPlus.h"
#include "LibGame/JoystickDevice.h"
#include "LibGame/JoystickManager.h"
#include "LibGame/Mixer01.h"
#include "LibGame/RectNodeList.h"
#include "LibGame/SkipText.h"
#include "LibGame/WheelAccumulator.h"

class MultiFrameLoader;
class ImageLoader;
class DataCache;

class LibGameContext {
 public:
  LibGameContext();
  // Release(), then the previous context is live again.
  ~LibGameContext();
  LibGameContext(const LibGameContext&) = delete;
  LibGameContext& operator=(const LibGameContext&) = delete;

  // The input object's key assignments, the pad slots and the pad system,
  // then the picture codecs, the read-text tables and the scratch list.
  void Release();

  InputPlus input;
  u32 buttonHeld = 0;
  u32 buttonPressed = 0;
  u32 buttonRepeat = 0;
  u32 buttonReleased = 0;
  WheelAccumulator wheel;
  JoystickManager pads;
  JoystickDevice padDevices[16];

  MultiFrameLoader* frameLoader = nullptr;
  ImageLoader* pngLoader = nullptr;
  DataCache* pictureCache = nullptr;  // not owned
  std::string pictureKeyName;

  // The output-line device the settings dialog's mixer users share.
  MixerShared mixer;

  SkipText readText;
  SkipText passedLabels;

  // The dirty area's rectangles of one AddRect while they are merged.
  struct PendingRects {
    RectNodeList list;
    u32 users = 0;
  } pendingRects;
  // The widths counted for the operands of text control code 3.
  u32 pekCode3Widths[3] = {3, 3, 0};
  bool rectAllocationFails = false;  // test switch of the rectangle nodes
  u64 scenarioLoadCounter = 0;
  // The picture cache's clock: milliseconds since its first reading.
  struct CacheClock {
    bool started = false;
    u32 last = 0;
    u64 total = 0;
  } cacheClock;

 private:
  struct Detached {};
  explicit LibGameContext(Detached);
  friend LibGameContext& LibGame();

  LibGameContext* previous = nullptr;
  bool live = false;
};

// The live context.
LibGameContext& LibGame();
