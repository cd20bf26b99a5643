#include "Game/DebugOverlay.h"

#include <cstdarg>
#include <cstdio>

#include "Game/AppMode.h"
#include "Game/FrameClock.h"
#include "Game/FrameStack.h"
#include "Game/MainFrame.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/SaveControl/LocalSaveHeader.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/TaskControler.h"
#include "Game/TextControl/FontTable.h"
#include "Game/TextControl/TextImage.h"
#include "LibDx/DDS.h"
#include "LibGame/InputPlus.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

std::vector<std::string> DebugOverlayLines() {
  std::vector<std::string> lines;
  const FrameRateMeter& meter = GetFrameRateMeter();
  const InputPlus& input = g_InputPlus();
  lines.push_back(Format("FPS %-4d Frame %-5d", static_cast<int>(meter.framesPerSecond),
                         static_cast<int>(meter.frameCount)) +
                  Format(" Update:%u T:%08x D:%08x R:%08x DB:%08x X:%d Y:%d Stop:%u  ", FrameDriver().presentedFrames,
                         g_dwButtonPressed(), g_dwButtonHeld(), g_dwButtonRepeat(), input.GetDoubleClick(),
                         input.GetMouseX(), input.GetMouseY(), input.GetMouseIdle()));
  u32 dirty[8] = {};
  u32 layers = 0;
  if (FrameStack* stack = GetFrameStack()) {
    for (u32 i = 0; i < 8; ++i) dirty[i] = stack->GetDirtyLayerWords()[i];
    layers = stack->GetLowestDirtyLayer() + 1;
  }
  lines.push_back(Format("Dirty:%08x %08x %08x %08x %08x %08x %08x %08x : %u   ", dirty[0], dirty[1], dirty[2], dirty[3],
                         dirty[4], dirty[5], dirty[6], dirty[7], layers));
  const bool scene = HasLiveSceneState();
  const ScenarioCursor& cursor = GetStoryCursor();
  lines.push_back(Format("ScenarioSave : File=%u  Pointer=%u(%u)  ScenarioMode=%s  SceneMode=%s(%u)  Mosaic=%s   ",
                         scene ? static_cast<u32>(GetScenarioFile()) : 0u,
                         scene ? static_cast<u32>(GetScriptOffset()) : 0u, cursor.GetCurrentOffset(),
                         GetSaveModeName(GetSaveModeKind()), GetSaveKindName(GetSaveKind()),
                         static_cast<u32>(GetSaveKind()), "no"));
  char title[64] = {};
  if (scene) GetSceneTitle(title);
  lines.push_back(Format("SaveTitle : \"%s\"   ", title));
  lines.push_back(Format("Game mode : Part=%u(%s)   ", GetAppMode(), GetAppModeName(GetAppMode())));
  const CTaskControler* tasks = GetTaskControler();
  lines.push_back(Format("Task : IntrpLv=%u, Move=%u, Draw=%u(%u)   ", tasks ? tasks->GetRootDepth() : 0u,
                         tasks ? tasks->GetExecutedCount() : 0u, tasks ? tasks->GetDrawnCount() : 0u,
                         tasks ? tasks->GetDrawVisitedCount() : 0u));
  lines.push_back(Format("Skip=%s, Auto=%s(%u), Fast=%s, ConsecutiveSkip=%s   ", OnOff(IsSkipMode()),
                         OnOff(IsAutoMode()), 0u, OnOff((g_dwButtonHeld() & 0x200) != 0),
                         OnOff(IsEffectSkipRequested())));
  char chapter[kChapterTextSize] = {};
  GetChapterText(chapter);
  char state[16] = "out space";
  if (GetChapterState() != 0xFFFFFFFFu) std::snprintf(state, sizeof state, "%u", GetChapterState());
  lines.push_back(Format("Chapter : Title=\"%s\", End=%s   ", chapter, state));
  return lines;
}

void DebugOverlay(CDDS* surface) {
  if (!surface || !surface->GetSurface()) return;
  std::unique_ptr<plat::Font> font = FontTableCreateFont(0, 16, false, 400);
  if (!font) return;
  const std::vector<std::string> lines = DebugOverlayLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    TextImage image;
    const i32 y = static_cast<i32>(18 * i);
    if (!image.Create(800, 18) || !image.SetTextAndRender(lines[i].c_str(), -1, font.get(), 0, 0, 0)) continue;
    // Opaque: the line's box is cleared first.
    Rect box{0, y, image.GetExtent().right, y + 18};
    surface->ClsColor(0, &box);
    image.Draw(surface, 0, y, 0x00FFFFFF, 256, nullptr);
  }
}
