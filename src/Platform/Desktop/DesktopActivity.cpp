// User activity on the desktop: on X11 the screen saver's idle timer is reset
// (which also holds off the display's power saving the server manages); on
// another display server nothing is done.
#include <gdk/gdk.h>

#include "Platform/Desktop/DesktopDrivers.h"
#include "Platform/UserActivity.h"
// Last: Xlib's macros would clash with the names above.
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace plat::desktop {
namespace {

class IdleTimerReset final : public UserActivityDriver {
 public:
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
};

}  // namespace

std::unique_ptr<UserActivityDriver> MakeUserActivityDriver() { return std::make_unique<IdleTimerReset>(); }

}  // namespace plat::desktop
