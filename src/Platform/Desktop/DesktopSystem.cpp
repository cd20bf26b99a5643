// GTK 3 side of the desktop backend: start-up, waiting inside GLib, message
// boxes, the work area, and folders opened with xdg-open.
#include "Platform/Desktop/DesktopSystem.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Desktop/DesktopDrivers.h"
#include "Platform/GamePad.h"
#include "Platform/MessageBox.h"
#include "Platform/Text.h"
#include "Platform/WindowInternal.h"

// Supplies the desktop's system services through GTK and GLib and assembles them, with the drivers
// made elsewhere, into one System. StartToolkit sets g_started once GTK is up, and the drivers
// here that need GTK test it and otherwise fall back to a default answer or do nothing.
// CreateDesktopSystem only collects the drivers and hands StartToolkit over as the start function.
// Dialogs run their own event loop until answered, and their text is converted from code page 932
// to UTF-8 on the way in and back on the way out.
extern char** environ;

namespace plat {
namespace desktop {
namespace {

// GTK itself is process-wide: once started it stays so.
bool g_started = false;

// Can be called again: after a success it returns at once, after a failure it tries anew.
// gtk_init_check reports a missing display where gtk_init would end the process.
bool StartToolkit() {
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
  // The choosers are GTK dialogs, so they are installed only once GTK is running.
  InstallDesktopFolderChooser();
  InstallDesktopColourChooser();
  return true;
}

class GlibIdle final : public IdleDriver {
 public:
  void Wait(const int* fds, int count, int timeoutMs) override {
    if (!g_started) return;
    // Waiting inside GLib (rather than beside it) keeps the toolkit's own
    // clock and events running while the program has nothing to do.
    std::vector<guint> sources;
    // The callback has nothing to do, since its firing alone ends the wait. It keeps its source
    // alive so that the removal below still finds the id.
    auto wake = [](gint, GIOCondition, gpointer) -> gboolean { return G_SOURCE_CONTINUE; };
    for (int i = 0; i < count; ++i)
      if (fds[i] >= 0) sources.push_back(g_unix_fd_add(fds[i], G_IO_IN, wake, nullptr));
    // A negative timeout sets no limit; the wait then ends with a descriptor or an event of the
    // toolkit.
    if (timeoutMs >= 0)
      sources.push_back(g_timeout_add(static_cast<guint>(timeoutMs), [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr));
    // Runs a single blocking round, which an event of the toolkit can end early. A return
    // therefore proves neither that a descriptor is readable nor that the time has passed.
    g_main_context_iteration(nullptr, TRUE);
    // The sources serve this one wait; left in place they would pile up with each call.
    for (guint id : sources) g_source_remove(id);
  }
};

class MonitorScreen final : public ScreenDriver {
 public:
  WorkArea GetWorkArea() override {
    GdkDisplay* display = g_started ? gdk_display_get_default() : nullptr;
    if (!display) return ScreenSizeFromControl();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Some displays name no primary monitor, so the first one stands in; without any monitor the
    // size comes from ScreenSizeFromControl.
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return ScreenSizeFromControl();
    GdkRectangle r;
    gdk_monitor_get_workarea(monitor, &r);
    // Position and size become edges: 1920 by 1053 at 0, 27 gives 0, 27, 1920, 1080.
    return WorkArea{r.x, r.y, r.x + r.width, r.y + r.height};
  }
};

class DialogMessageBox final : public MessageBoxDriver {
 public:
  int Show(WindowHandle owner, const char* text, const char* caption, uint32_t style) override {
    // With no toolkit to ask through, the box answers itself with its default button.
    if (!g_started) return DefaultButton(style);
    const std::string textUtf8 = Cp932ToUtf8(text);
    const std::string captionUtf8 = Cp932ToUtf8(caption);
    GtkMessageType type = GTK_MESSAGE_OTHER;
    // The style packs several choices into one number: these four bits pick the icon, the lowest
    // four the set of buttons.
    switch (style & 0xF0) {
      case MB_ICONERROR: type = GTK_MESSAGE_ERROR; break;
      case MB_ICONQUESTION: type = GTK_MESSAGE_QUESTION; break;
      case MB_ICONWARNING: type = GTK_MESSAGE_WARNING; break;
      case MB_ICONINFORMATION: type = GTK_MESSAGE_INFO; break;
      default: break;
    }
    GtkWindow* parent = owner ? GTK_WINDOW(owner) : nullptr;
    // The text goes in as an argument of "%s", so a percent sign in it is shown and not read as a
    // format.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", textUtf8.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), captionUtf8.c_str());
    std::vector<int> buttons;
    switch (style & 0xF) {
      case MB_OKCANCEL: buttons = {IDOK, IDCANCEL}; break;
      case MB_YESNOCANCEL: buttons = {IDYES, IDNO, IDCANCEL}; break;
      case MB_YESNO: buttons = {IDYES, IDNO}; break;
      default: buttons = {IDOK}; break;
    }
    for (int id : buttons) {
      const char* label = id == IDOK ? "OK" : id == IDCANCEL ? "キャンセル" : id == IDYES ? "はい" : "いいえ";
      // The button's id doubles as the dialog's response, so the run returns the program's answer
      // directly. GTK's own responses are negative, which the test after the run relies on.
      gtk_dialog_add_button(GTK_DIALOG(dialog), label, id);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), DefaultButton(style));
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (response < 0) {
      // Closed by the window manager: Cancel where there is one, else the only
      // answer a box without Cancel can give.
      bool hasCancel = false;
      for (int id : buttons) hasCancel |= id == IDCANCEL;
      // Closing a box with Yes and No counts as No, one with only OK as OK.
      response = hasCancel ? IDCANCEL : (buttons.size() == 1 ? buttons[0] : IDNO);
    }
    return response;
  }

  // The text goes both ways: it fills the entry at first and is replaced only when the user
  // confirms. Any other ending returns false and leaves it as it was.
  bool AskText(WindowHandle owner, const TextRequest& request, std::string* text) override {
    if (!g_started) return false;
    GtkWindow* parent = owner ? GTK_WINDOW(owner) : nullptr;
    GtkWidget* dialog = gtk_dialog_new_with_buttons(Cp932ToUtf8(request.caption).c_str(), parent, GTK_DIALOG_MODAL,
                                                    Cp932ToUtf8(request.okLabel).c_str(), GTK_RESPONSE_OK,
                                                    Cp932ToUtf8(request.cancelLabel).c_str(), GTK_RESPONSE_CANCEL,
                                                    nullptr);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_add(GTK_CONTAINER(area), gtk_label_new(Cp932ToUtf8(request.prompt).c_str()));
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), Cp932ToUtf8(text->c_str()).c_str());
    // Enter in the entry triggers the default response, which is set to OK below.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_container_add(GTK_CONTAINER(area), entry);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(entry);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // The entry's text must be read before the dialog is destroyed, as the entry goes with it.
    if (response == GTK_RESPONSE_OK) *text = Utf8ToCp932(gtk_entry_get_text(GTK_ENTRY(entry)));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    return response == GTK_RESPONSE_OK;
  }
};

class XdgOpenShell final : public ShellDriver {
 public:
  // True means that xdg-open was started, not that a folder appeared; its exit status is collected
  // but not looked at.
  bool OpenFolder(const std::string& hostPath, uint32_t* error) override {
    // The argument list wants writable characters, so the path is copied.
    std::string host = hostPath;
    char arg0[] = "xdg-open";
    char* argv[] = {arg0, host.data(), nullptr};
    pid_t pid;
    // The spawn call returns its error number directly instead of through errno, and that number
    // is what the caller gets.
    if (int r = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); r != 0) {
      *error = static_cast<uint32_t>(r);
      return false;
    }
    // xdg-open hands the folder to the file manager and ends; reap it off the main thread.
    std::thread([pid] {
      int status;
      ::waitpid(pid, &status, 0);
    }).detach();
    return true;
  }
};

class WindowPresent final : public PresentDriver {
 public:
  // The desktop shows the image itself; no converted copy is kept.
  void Present(const ScreenImage& image, CapturedFrame&) override { PresentInWindow(image); }
};

}  // namespace

bool ToolkitStarted() { return g_started; }

}  // namespace desktop

std::unique_ptr<System> CreateDesktopSystem() {
  Drivers d;
  d.clock = MakeSteadyClock();
  d.messageBox = std::make_unique<desktop::DialogMessageBox>();
  d.shell = std::make_unique<desktop::XdgOpenShell>();
  d.screen = std::make_unique<desktop::MonitorScreen>();
  d.idle = std::make_unique<desktop::GlibIdle>();
  d.present = std::make_unique<desktop::WindowPresent>();
  d.window = desktop::MakeWindowBackend();
  d.pads = desktop::MakeSdlPadSystem();
  d.audio = desktop::MakeSdlAudio();
  d.cursor = desktop::MakeCursorDriver();
  d.caret = desktop::MakeCaretDriver();
  d.dialog = desktop::MakeDialogDriver();
  d.activity = desktop::MakeUserActivityDriver();
  // Only stored here, so putting the system together does not itself start GTK.
  d.start = desktop::StartToolkit;
  return std::make_unique<System>(BackendKind::Desktop, std::move(d), DisplayOptions::FromEnvironment());
}

void RegisterDesktopBackend() { RegisterSystemFactory(BackendKind::Desktop, CreateDesktopSystem); }

}  // namespace plat

// Found by the selection even before main registers the backend, so that a
// static constructor reading the clock already reads the real one.
extern "C" const plat::SystemFactory kelmar_desktop_factory = plat::CreateDesktopSystem;
