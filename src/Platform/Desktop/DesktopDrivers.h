// What the desktop drivers share. Not for the engine.
#pragma once
#include <memory>

#include "Platform/System.h"

namespace plat::desktop {

// Whether gtk_init succeeded in this process.
bool ToolkitStarted();

std::unique_ptr<WindowBackend> MakeWindowBackend();
std::unique_ptr<PadSystem> MakeSdlPadSystem();
std::unique_ptr<AudioDriver> MakeSdlAudio();
std::unique_ptr<CursorDriver> MakeCursorDriver();
std::unique_ptr<CaretDriver> MakeCaretDriver();
std::unique_ptr<DialogDriver> MakeDialogDriver();
std::unique_ptr<UserActivityDriver> MakeUserActivityDriver();
// Makes the toolkit's folder chooser the one ChooseFolder shows.
void InstallDesktopFolderChooser();
// Makes the toolkit's colour chooser the one ChooseColour shows.
void InstallDesktopColourChooser();
// Shows the screen image in the window it was drawn for.
void PresentInWindow(const ScreenImage& image);

}  // namespace plat::desktop
