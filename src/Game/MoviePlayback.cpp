/*
 * Plays a movie as a chain of task steps that share the one MovieState of the engine context.
 * StartMovie stores the request and sets MovieStartStep, which opens the player; MovieWaitStep
 * then polls it until the movie completes or is skipped. A skip goes through MovieCaptureStep,
 * which keeps the last picture, and both ways meet in MovieEndStep, which cleans up and gives the
 * task its stored continuation. Meanwhile the player hands its pictures to MovieScreen, and the
 * main window reaches the player through the hooks.
 */
#include "Game/MoviePlayback.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Game/AppGlobals.h"
#include "Game/BgControl/BG.h"
#include "Game/EngineContext.h"
#include "Game/FramePresent.h"
#include "Game/MainWindow.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/SoundControl/SoundSettings.h"
#include "Game/TaskControler.h"
#include "Game/TaskUtility.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibGame/GameTask.h"
#include "LibGame/InputPlus.h"
#include "Platform/MessageBox.h"
#include "Platform/Text.h"

namespace {

constexpr u32 kSkipButtons = 0x2 | 0x100 | 0x2000;  // right button, cancel, menu
constexpr char kErrorCaption[] = "Kelmar::ERROR";

i32 MovieEndStep(GameTask* task);
i32 MovieCaptureStep(GameTask* task);

void Continue(GameTask* task, TaskProc step) { task->SetAction(step, 0); }

void SetDraw(bool on) {
  if (CTaskControler* controler = GetTaskControler()) controler->SetDrawEnabled(on);
}

void ShowMovieError(const char* format, const char* path) {
  SrcPos pos = SRCPOS;
  ShowMessageBox(&pos, MainWindow(), plat::MB_OK | plat::MB_ICONERROR, kErrorCaption, format, plat::HostText(path).c_str());
}

// A skip only stops the player and keeps it alive, because MovieCaptureStep still reads
// LastPicture and Placement from it.
i32 MovieWaitStep(GameTask* task) {
  MovieState& m = GetMovieState();
  if (m.skippable && (g_InputPlus().GetPressed() & kSkipButtons)) {
    if (m.player) m.player->Stop();
    Continue(task, MovieCaptureStep);
    return 0;
  }
  // A missing or closed player counts as the end. So when StopMovie is called from outside during
  // the movie, the task still moves on to its continuation.
  if (!m.player || !m.player->IsOpen() || m.player->NextEvent(25) == MediaPlayer::kEventComplete) {
    if (m.player) m.player->Stop();
    Continue(task, MovieEndStep);
  }
  return 0;
}

// Drawing is switched off here and comes back in MovieEndStep. A movie that cannot be opened or
// run is reported and then ended like a finished one, so the task still reaches its continuation.
// Movie number 12 gives the file name mv0012.bin.
i32 MovieStartStep(GameTask* task) {
  MovieState& m = GetMovieState();
  SetDraw(false);
  char path[600];
  std::snprintf(path, sizeof path, "%smv%04u.bin", DataFolder(), m.number);
  m.player = std::make_unique<MediaPlayer>();
  m.player->SetFrameSink(&m.screen);
  if (!m.player->SetVideoWindow(MainWindow(), Rect{0, 0, 800, 600})) {
    m.player.reset();
    return -1;
  }
  if (!m.player->Open(path)) {
    ShowMovieError("ムービーファイル %s を開くことができませんでした。スキップします。", path);
    Continue(task, MovieEndStep);
    return 0;
  }
  m.player->SetVolume(MovieVolume(GetSystemInf().GetVolume(SoundSettings::kBgmVolume)));
  if (!m.player->Run()) {
    ShowMovieError("ムービーファイル %s の再生に失敗しました。スキップします。", path);
    Continue(task, MovieEndStep);
    return 0;
  }
  BgSetColor(0);
  // From here on the task's release callback is what closes the player; MovieEndStep calls it for
  // the normal end too.
  task->SetReleaseCallback([](GameTask* t) { return StopMovie(t); });
  Continue(task, MovieWaitStep);
  return 0;
}

// After a skip the last movie picture stays behind what comes next: the
// screen into background plane 1, then the picture over it.
i32 MovieCaptureStep(GameTask* task) {
  MovieState& m = GetMovieState();
  // Without the plane (no background could be made) the picture is not kept,
  // and the story goes on all the same.
  CDDS* plane = m.player && !m.player->LastPicture().empty() && BgCaptureScreen() ? BgGetPlaneSurface(1, 0) : nullptr;
  // The checks before this run in order: the screen is captured only when there is a last picture
  // to lay over it.
  if (plane) {
    u8* bits = nullptr;
    i32 pitch = 0;
    u32 bitCount = 0;
    if (!plane->LockAndGetBitCount(&bits, &pitch, &bitCount, nullptr)) {
      TRACE_ERROR();
      return -1;
    }
    const std::vector<u32>& picture = m.player->LastPicture();
    const Rect& place = m.player->Placement();
    const i32 width = place.right - place.left, height = place.bottom - place.top;
    const u32 bytes = bitCount / 8;
    for (i32 y = 0; y < height && y < 600; ++y)
      for (i32 x = 0; x < width && x < 800; ++x) {
        // Rows are width pixels long in the source even where the loops clip at 800 by 600, so the
        // index uses the unclipped width.
        const u32 bgrx = picture[static_cast<size_t>(y) * width + x];
        // Swaps red and blue for RgbToPixel: 0x112233 becomes 0x332211. A surface of four bytes
        // per pixel takes the source value unchanged.
        const u32 colorref = (bgrx >> 16 & 0xFF) | (bgrx & 0xFF00) | (bgrx & 0xFF) << 16;
        const u32 pixel = bytes == 4 ? bgrx : CDD::RgbToPixel(colorref);
        std::memcpy(bits + static_cast<i64>(y) * pitch + static_cast<i64>(x) * bytes, &pixel, bytes);
      }
    plane->Unlock(nullptr);
  }
  Continue(task, MovieEndStep);
  return 0;
}

// The release callback has to run before it is replaced, since for a running movie it is
// StopMovie, which frees the player and the screen surface. The continuation is copied out before
// the state is cleared, and drawing resumes once the task has its next action.
i32 MovieEndStep(GameTask* task) {
  MovieState& m = GetMovieState();
  task->CallReleaseCallback();
  task->SetReleaseCallback(ReleaseTaskWork);
  const TaskProc next = m.continueAction;
  const uintptr_t argument = m.continueArgument;
  m.continueAction = nullptr;
  m.continueArgument = 0;
  task->SetAction(next, argument);
  SetDraw(true);
  return 0;
}

}  // namespace

// Defined here, where CDDS is a complete type, because the header only declares it and unique_ptr
// needs the full type to delete it.
MovieScreen::~MovieScreen() = default;

void MovieScreen::Release() { m_surface.reset(); }

void MovieScreen::ShowMovieFrame(const u32* bgrx, i32 width, i32 height, const Rect& place) {
  CDDS* primary = GetPresentState().primary;
  if (!bgrx || !primary || !primary->GetSurface()) return;
  if (!m_surface) {
    m_surface = std::make_unique<CDDS>();
    // A surface that could not be made is dropped, so the next picture tries again.
    if (!m_surface->CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) {
      m_surface.reset();
      return;
    }
  }
  u8* bits = nullptr;
  i32 pitch = 0;
  u32 bitCount = 0;
  if (!m_surface->LockAndGetBitCount(&bits, &pitch, &bitCount, nullptr)) return;
  const u32 bytes = bitCount / 8;
  for (i32 y = 0; y < height && place.top + y < 600; ++y)
    for (i32 x = 0; x < width && place.left + x < 800; ++x) {
      // The source is packed at width pixels per row, while the surface advances by its own pitch
      // in bytes.
      const u32 p = bgrx[static_cast<size_t>(y) * width + x];
      const u32 pixel = bytes == 4 ? p : CDD::RgbToPixel((p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16);
      std::memcpy(bits + static_cast<i64>(place.top + y) * pitch + static_cast<i64>(place.left + x) * bytes, &pixel, bytes);
    }
  m_surface->Unlock(nullptr);
  // The frame driver shows nothing while a movie plays: the picture goes to
  // the window's screen here, at the client area.
  const Rect whole{0, 0, 800, 600};
  const Rect& client = GetMainWindowState().clientRect;
  m_surface->Draw(primary->GetSurface(), client.left, client.top, &whole);
}

MovieState& GetMovieState() { return *Engine().movie; }

// The leading colons in these hooks matter: without them the member of the same name would hide
// the free function and call itself.
bool MovieWindowHooks::MoviePlaying() { return IsMoviePlaying(); }
void MovieWindowHooks::PauseMovie() { ::PauseMovie(); }
void MovieWindowHooks::ResumeMovie() { ::ResumeMovie(); }
void MovieWindowHooks::StopMovie() { ::StopMovie(); }
void MovieWindowHooks::SuspendMovie() { ::SuspendMovie(); }
void MovieWindowHooks::UnsuspendMovie() { ::RestoreMovie(); }

// Nothing is opened here; the work begins when the task runs MovieStartStep. A null continuation
// is refused because MovieEndStep would have no action to hand over.
bool StartMovie(GameTask* task, TaskProc continueAction, u32 movieNumber, bool skippable) {
  if (!task || !continueAction) {
    TRACE_ERROR();
    return false;
  }
  MovieState& m = GetMovieState();
  m.number = movieNumber;
  m.skippable = skippable;
  m.continueAction = continueAction;
  m.continueArgument = 0;
  task->SetAction(MovieStartStep, 0);
  return true;
}

bool IsMoviePlaying() {
  MovieState& m = GetMovieState();
  return m.player && m.player->IsOpen() && m.player->GetState(25) != MediaPlayer::State::Stopped;
}

void ResumeMovie() {
  MovieState& m = GetMovieState();
  if (m.player && m.player->GetState(25) != MediaPlayer::State::Running) m.player->Run();
}

void PauseMovie() {
  MovieState& m = GetMovieState();
  if (m.player && m.player->GetState(25) == MediaPlayer::State::Running) m.player->Stop();
}

// Does nothing without a player, so a second call is harmless. The player goes before the screen's
// surface, since it holds m.screen as its frame sink. The stored continuation is left alone for
// MovieEndStep.
i32 StopMovie(GameTask*) {
  MovieState& m = GetMovieState();
  if (!m.player) return 0;
  if (m.player->GetState(25) == MediaPlayer::State::Running) m.player->Stop();
  m.player->Close();
  m.player.reset();
  m.screen.Release();
  return 0;
}

void SuspendMovie() {
  if (MovieState& m = GetMovieState(); m.player) m.player->Suspend();
}

void RestoreMovie() {
  if (MovieState& m = GetMovieState(); m.player) m.player->Resume();
}

// A setting of 255 gives 0, 128 gives -1197 and 1 gives -9626. Zero is raised to 1 first, because
// the logarithm of zero has no finite value to convert.
i32 MovieVolume(u32 musicVolume) {
  const double v = std::max<u32>(musicVolume, 1);
  return static_cast<i32>(std::log10(v / 255.0) * 4000.0);
}
