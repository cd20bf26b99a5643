// A movie played as a step of a task: the task hands itself over with the
// action to continue with; the movie plays in the main window while the frame
// compositor draws nothing, and when it ends or is skipped the task goes on.
#pragma once
#include <memory>

#include "LibApp/Types.h"
#include "LibDx/MediaPlayer.h"
#include "Game/MainWindow.h"
#include "LibGame/BasicTask.h"

class CDDS;
class GameTask;

// Shows the movie's pictures on the window's screen.
class MovieScreen : public MovieFrameSink {
 public:
  ~MovieScreen() override;
  void ShowMovieFrame(const u32* bgrx, i32 width, i32 height, const Rect& place) override;
  void Release();

 private:
  std::unique_ptr<CDDS> m_surface;
};

// What the main window asks of the movie.
class MovieWindowHooks : public NoMainWindowHooks {
 public:
  bool MoviePlaying() override;
  void PauseMovie() override;
  void ResumeMovie() override;
  void StopMovie() override;
  void SuspendMovie() override;
  void UnsuspendMovie() override;
};

struct MovieState {
  MovieWindowHooks hooks;
  std::unique_ptr<MediaPlayer> player;
  u32 number = 0;
  bool skippable = false;
  TaskProc continueAction = nullptr;
  uintptr_t continueArgument = 0;
  MovieScreen screen;
};
MovieState& GetMovieState();

bool StartMovie(GameTask* task, TaskProc continueAction, u32 movieNumber, bool skippable);
bool IsMoviePlaying();
void ResumeMovie();
void PauseMovie();
i32 StopMovie(GameTask* task = nullptr);
void SuspendMovie();
void RestoreMovie();
// The player's volume for a music volume setting (0..255): log10(v / 255) x 4000.
i32 MovieVolume(u32 musicVolume);
