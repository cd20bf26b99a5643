// User activity on the desktop: on X11 the screen saver's idle timer is reset
// (which also holds off the display's power saving the server manages); on
// another display server nothing is done. Keeping the display on asks the
// session's screen saver service for an inhibition, which it drops by itself
// when the program ends; without that service nothing is done.
#include <gdk/gdk.h>
#include <gio/gio.h>

#include "Platform/Desktop/DesktopDrivers.h"
#include "Platform/UserActivity.h"
// Last: Xlib's macros would clash with the names above.
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace plat::desktop {
namespace {

constexpr int kBusTimeoutMs = 500;

class IdleTimerReset final : public UserActivityDriver {
 public:
  ~IdleTimerReset() override {
    Uninhibit();
    if (m_bus) g_object_unref(m_bus);
  }
  void KeepAwake(bool displayRequired) override {
    if (!displayRequired) {
      Uninhibit();
      return;
    }
    if (m_cookie != 0) return;
    if (!m_bus) m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!m_bus) return;
    GVariant* reply = g_dbus_connection_call_sync(
        m_bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "Inhibit",
        g_variant_new("(ss)", g_get_prgname() ? g_get_prgname() : "kelmar", "keep the display on"),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr);
    if (!reply) return;
    g_variant_get(reply, "(u)", &m_cookie);
    g_variant_unref(reply);
  }
  void Report() override {
    if (!ToolkitStarted()) return;
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display)) {
      XResetScreenSaver(GDK_DISPLAY_XDISPLAY(display));
      XFlush(GDK_DISPLAY_XDISPLAY(display));
    }
#endif
  }

 private:
  void Uninhibit() {
    if (m_cookie == 0 || !m_bus) return;
    GVariant* reply = g_dbus_connection_call_sync(m_bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                  "org.freedesktop.ScreenSaver", "UnInhibit",
                                                  g_variant_new("(u)", m_cookie), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  kBusTimeoutMs, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    m_cookie = 0;
  }

  GDBusConnection* m_bus = nullptr;
  guint32 m_cookie = 0;
};

}  // namespace

std::unique_ptr<UserActivityDriver> MakeUserActivityDriver() { return std::make_unique<IdleTimerReset>(); }

}  // namespace plat::desktop
