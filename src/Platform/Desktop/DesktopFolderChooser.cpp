// The folder chooser of the desktop: the toolkit's own dialog in folder mode,
// modal over the program's window.
#include <gtk/gtk.h>

#include <string>

#include "Platform/Desktop/DesktopDrivers.h"
#include "Platform/FolderChooser.h"

namespace plat::desktop {
namespace {

bool ChooseFolderDialog(WindowHandle owner, const char* titleUtf8, const char*, std::string* folder) {
  if (!ToolkitStarted()) return false;
  GtkWindow* parent = owner ? GTK_WINDOW(owner) : nullptr;
  // The title may carry line breaks for a box; a window title takes one line.
  std::string title = titleUtf8;
  for (char& c : title)
    if (c == '\r' || c == '\n') c = ' ';
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                  "キャンセル", GTK_RESPONSE_CANCEL, "OK", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  bool chosen = false;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      *folder = path;
      g_free(path);
      chosen = !folder->empty();
    }
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  return chosen;
}

}  // namespace

void InstallDesktopFolderChooser() { InstallFolderChooser(ChooseFolderDialog); }

}  // namespace plat::desktop
