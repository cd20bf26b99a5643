// GTK 3 side of the desktop backend: start-up, waiting inside GLib, message boxes.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/BackendInternal.h"

namespace plat {
namespace {
// Set once GTK has initialised and not cleared again; the functions below test it before touching
// GTK or GDK.
bool g_started = false;
}

// A failed attempt leaves the flag false, so a later call tries again; after a success it returns
// at once.
bool DesktopInit() {
  if (g_started) return true;
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr,
                 "kelmar: no display available (DISPLAY=%s, WAYLAND_DISPLAY=%s); "
                 "start a desktop session or set KELMAR_PLATFORM=headless.\n",
                 display ? display : "unset", wayland ? wayland : "unset");
    return false;
  }
  g_started = true;
  return true;
}

bool DesktopAvailable() { return g_started; }

// Blocks for one main loop iteration, which can also run the toolkit's own handlers. The caller is
// not told what ended the wait.
void DesktopWait(const int* fds, int count, int timeoutMs) {
  if (!g_started) return;
  // Waiting inside GLib (rather than beside it) keeps the toolkit's own
  // clock and events running while the program has nothing to do.
  std::vector<guint> sources;
  // The callback keeps its source alive, so every id collected here is still valid when
  // g_source_remove runs below.
  auto wake = [](gint, GIOCondition, gpointer) -> gboolean { return G_SOURCE_CONTINUE; };
  for (int i = 0; i < count; ++i)
    if (fds[i] >= 0) sources.push_back(g_unix_fd_add(fds[i], G_IO_IN, wake, nullptr));
  // A negative timeout adds no timer, leaving only descriptors and toolkit events to end the wait.
  if (timeoutMs >= 0)
    sources.push_back(g_timeout_add(static_cast<guint>(timeoutMs), [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr));
  g_main_context_iteration(nullptr, TRUE);
  for (guint id : sources) g_source_remove(id);
}

bool DesktopWorkArea(WorkArea& out) {
  if (!g_started) return false;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // GDK may report no primary monitor, so the first one stands in.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return false;
  GdkRectangle r;
  gdk_monitor_get_workarea(monitor, &r);
  // Position and size become edges: x = 0, y = 30, 1920 by 1050 gives 0, 30, 1920, 1080.
  out = WorkArea{r.x, r.y, r.x + r.width, r.y + r.height};
  return true;
}

int DesktopMessageBox(WindowHandle owner, const char* textUtf8, const char* captionUtf8, uint32_t style) {
  if (!g_started) return DefaultButton(style);
  GtkMessageType type = GTK_MESSAGE_OTHER;
  switch (style & 0xF0) {
    case MB_ICONERROR: type = GTK_MESSAGE_ERROR; break;
    case MB_ICONQUESTION: type = GTK_MESSAGE_QUESTION; break;
    case MB_ICONWARNING: type = GTK_MESSAGE_WARNING; break;
    case MB_ICONINFORMATION: type = GTK_MESSAGE_INFO; break;
    default: break;
  }
  GtkWindow* parent = owner ? GTK_WINDOW(owner) : nullptr;
  // The text goes through "%s" so that percent signs in it are not read as format directives.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", textUtf8);
  gtk_window_set_title(GTK_WINDOW(dialog), captionUtf8);
  std::vector<int> buttons;
  switch (style & 0xF) {
    case MB_OKCANCEL: buttons = {IDOK, IDCANCEL}; break;
    case MB_YESNOCANCEL: buttons = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: buttons = {IDYES, IDNO}; break;
    default: buttons = {IDOK}; break;
  }
  // Each button's response is its own ID, so gtk_dialog_run's result needs no translation; GTK's
  // built-in responses are negative and cannot collide.
  for (int id : buttons) {
    const char* label = id == IDOK ? "OK" : id == IDCANCEL ? "キャンセル" : id == IDYES ? "はい" : "いいえ";
    gtk_dialog_add_button(GTK_DIALOG(dialog), label, id);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), DefaultButton(style));
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  // Draining the queue lets the dialog vanish from the screen before the caller carries on.
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  if (response < 0) {
    // Closed by the window manager: Cancel where there is one, else the only
    // answer a box without Cancel can give.
    bool hasCancel = false;
    for (int id : buttons) hasCancel |= id == IDCANCEL;
    // Closing a Yes/No box gives IDNO, and closing an OK-only box gives IDOK.
    response = hasCancel ? IDCANCEL : (buttons.size() == 1 ? buttons[0] : IDNO);
  }
  return response;
}

}  // namespace plat
