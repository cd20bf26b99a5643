// Mouse cursors: the system arrow and animated cursors made from cursor
// files, shown over a window. The desktop makes toolkit cursors (an
// animation steps through its frames; a file whose frames cannot all be
// shown keeps its first one); headless only records what is shown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/AniCursor.h"
#include "Platform/Handles.h"

namespace plat {

// 0 is no cursor; the arrow is always there.
using CursorId = uint32_t;
constexpr CursorId kArrowCursor = 1;

class CursorDriver {
 public:
  virtual ~CursorDriver() = default;
  virtual bool Create(CursorId id, const AnimatedCursor& cursor) = 0;
  virtual void Destroy(CursorId id) = 0;
  // The cursor shown while the pointer is over window (kArrowCursor: the system's).
  virtual void Show(WindowHandle window, CursorId id) = 0;
};

// The driver of a System without a pointer of its own: remembers the cursors.
std::unique_ptr<CursorDriver> MakeRecordingCursorDriver();

// The cursor of an animated cursor file's bytes; 0 with a reason when they
// are not one.
CursorId CreateAnimatedCursor(const uint8_t* data, size_t size, std::string* why);
// Reads the file (engine path) first.
CursorId LoadAnimatedCursorFile(const char* path, std::string* why);
void DestroyCursor(CursorId id);
// Draws the cursor's first frame (the arrow: its own shape) with its top-left
// corner at (x, y); false for no cursor or one that does not exist.
struct SurfaceDC;
bool DrawCursorPicture(SurfaceDC* dc, int32_t x, int32_t y, CursorId id);
void SetWindowCursor(WindowHandle window, CursorId id);
// The cursor last set (0 before any), and how many cursors exist besides the arrow.
CursorId GetShownCursor();
uint32_t GetCursorCount();
// The frame the shown cursor shows now (its animation runs from the moment
// it was set; 0 for a cursor that does not move), and the milliseconds until
// its next step (0: none).
uint32_t GetShownCursorFrame(uint32_t* untilNextMs = nullptr);

}  // namespace plat
