// The desktop window's widgets, for the desktop test driver. Not for the engine.
#pragma once
#include <gtk/gtk.h>

#include <cstdint>

#include "Platform/FrameMapping.h"
#include "Platform/Handles.h"

namespace plat::desktop {

// False unless handle is a live desktop window.
bool GetWindowWidgets(WindowHandle handle, GtkWidget** window, GtkWidget** area);
// The menu bar's item of a command, or null.
GtkWidget* GetMenuItem(WindowHandle handle, uint32_t command);
// The popup menu while TrackPopupMenu shows one, else null.
GtkMenu* GetOpenPopup();
// Where the frame lies in the window's drawing area.
bool GetFrameViewport(WindowHandle handle, FrameViewport* viewport);

}  // namespace plat::desktop
