// Asking the player for a folder: the desktop shows the toolkit's folder
// chooser over the window; headless runs answer what a test set.
#pragma once
#include <string>

#include "Platform/Handles.h"

namespace plat {

// title is game text (CP932); initialName is the file the folder is for, shown
// as the chooser's suggestion. True with the chosen host folder (UTF-8, no
// trailing '/'); false when the player cancelled.
bool ChooseFolder(WindowHandle owner, const char* title, const char* initialName, std::string* folder);

// The desktop backend's chooser, installed when the toolkit starts.
using FolderChooserFn = bool (*)(WindowHandle owner, const char* titleUtf8, const char* initialUtf8,
                                 std::string* folder);
void InstallFolderChooser(FolderChooserFn chooser);

// ------------------------------------------------------------------ tests
// Headless: every chooser answers this folder (empty: cancelled) until it is
// set again; KELMAR_FOLDER_ANSWER gives the answer when none was set.
void SetFolderAnswer(const char* folder);
// How many choosers were shown, and the title (CP932) of the last one.
int GetFolderChooserCount();
std::string GetLastFolderChooserTitle();

}  // namespace plat
