/*
 * Creates, shows and destroys cursors, with the records in the System's state and the backend's
 * part left to the driver. Parsed bytes go to the driver under the next id; once accepted, the
 * first frame is kept as a still picture and a moving cursor's sequence and rates are kept as
 * steps. SetWindowCursor notes when a different cursor came up, and GetShownCursorFrame derives
 * the current frame from that time and the steps.
 */
#include "Platform/Cursor.h"

#include <vector>

#include "Platform/File.h"
#include "Platform/SystemState.h"
#include "Platform/WindowInternal.h"

namespace plat {
namespace {

// Cursor files are small; anything larger is not one.
constexpr size_t kMaxCursorFile = 4u << 20;

class RecordingCursors final : public CursorDriver {
 public:
  bool Create(CursorId, const AnimatedCursor&) override { return true; }
  void Destroy(CursorId) override {}
  void Show(WindowHandle, CursorId) override {}
};

}  // namespace

std::unique_ptr<CursorDriver> MakeRecordingCursorDriver() { return std::make_unique<RecordingCursors>(); }

CursorId CreateAnimatedCursor(const uint8_t* data, size_t size, std::string* why) {
  AnimatedCursor cursor;
  if (!ParseAnimatedCursor(data, size, &cursor, why)) return 0;
  System& sys = Sys();
  System::State& state = sys.Internal();
  // The id is taken for good only after the driver succeeds; a failed creation changes no counter
  // and the next attempt gets the same id.
  const CursorId id = state.nextCursor;
  if (!sys.Cursor().Create(id, cursor)) {
    if (why) *why = "the cursor cannot be made";
    return 0;
  }
  ++state.nextCursor;
  ++state.cursorCount;
  // DrawCursorPicture indexes argb by width and height without checking, so a frame is kept only
  // when the sizes agree: 32 x 32 needs exactly 1024 pixels.
  if (!cursor.frames.empty() && cursor.frames[0].argb.size() ==
                                    static_cast<size_t>(cursor.frames[0].width) * static_cast<size_t>(cursor.frames[0].height))
    state.cursorPictures[id] = cursor.frames[0];
  // A cursor that fails this test gets no steps, and GetShownCursorFrame then answers 0 for it.
  if (cursor.allFramesShown && cursor.frames.size() > 1 && cursor.sequence.size() > 1)
    state.cursorSteps[id] = System::State::CursorSteps{cursor.sequence, cursor.rates};
  return id;
}

CursorId LoadAnimatedCursorFile(const char* path, std::string* why) {
  std::vector<uint8_t> bytes;
  if (!path || !ReadRegularFile(path, bytes, kMaxCursorFile)) {
    if (why) *why = "the file cannot be read";
    return 0;
  }
  return CreateAnimatedCursor(bytes.data(), bytes.size(), why);
}

void DestroyCursor(CursorId id) {
  if (id <= kArrowCursor || !HasSystem()) return;
  System::State& state = Sys().Internal();
  if (state.cursorCount == 0) return;
  Sys().Cursor().Destroy(id);
  --state.cursorCount;
  state.cursorSteps.erase(id);
  state.cursorPictures.erase(id);
  if (state.shownCursor == id) state.shownCursor = 0;
}

void SetWindowCursor(WindowHandle window, CursorId id) {
  // Asking for no cursor gives the arrow; shownCursor goes back to 0 when DestroyCursor removes
  // the cursor being shown.
  if (id == 0) id = kArrowCursor;
  System::State& state = Sys().Internal();
  // Set again, a cursor goes on with its animation.
  if (state.shownCursor != id) state.shownCursorSince = Sys().Clock().Now();
  state.shownCursor = id;
  Sys().Cursor().Show(window, id);
  if (window) ApplyWindowCursor(window, id);
}

uint32_t GetShownCursorFrame(uint32_t* untilNextMs) {
  if (untilNextMs) *untilNextMs = 0;
  System::State& state = Sys().Internal();
  auto it = state.cursorSteps.find(state.shownCursor);
  if (it == state.cursorSteps.end()) return 0;
  return CursorFrameAt(it->second.sequence, it->second.rates, Sys().Clock().Now() - state.shownCursorSince, untilNextMs);
}

CursorId GetShownCursor() { return Sys().Internal().shownCursor; }
uint32_t GetCursorCount() { return Sys().Internal().cursorCount; }

}  // namespace plat
