// The desktop window (GTK 3): a top-level window holding the drawing area of
// the 800x600 frame with the menu bar laid over its top edge. Windowed, the
// drawing area sits below the menu bar; full screen it fills the screen and
// the frame is scaled with its aspect kept between black bars.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Platform/Desktop/DesktopDrivers.h"
#include "Platform/Desktop/DesktopWindowInternal.h"
#include "Platform/Desktop/FramePresent.h"
#include "Platform/FrameMapping.h"
#include "Platform/FrameScaler.h"
#include "Platform/Surface.h"
#include "Platform/System.h"
#include "Platform/Text.h"
#include "Platform/WindowInternal.h"

#if __has_include("Platform/Desktop/KeyTable.h")
#include "Platform/Desktop/GdkKeys.h"
// Picks the translation in KeyVk: with the macro set, VkFromGdkKey answers from keyval, hardware
// keycode and layout group; without it, FallbackVk is compiled in and answers from the keyval
// alone.
#define KELMAR_DESKTOP_KEY_TABLE 1
#endif

namespace plat {
namespace desktop {
// The toolkit cursors by id (the cursor driver below) and the one of an id, null for the system's.
std::map<uint32_t, GdkCursor*>& Cursors();
// Declared ahead because ApplyCursor in the window backend reads the map that the cursor driver,
// defined further down, fills.
GdkCursor* FindDesktopCursor(uint32_t id);
}  // namespace desktop
namespace {
using desktop::FindDesktopCursor;

// One per window, held in WindowState::backend from Create to Destroy. The two cairo surfaces are
// owned here and released with cairo_surface_destroy; the widgets belong to the toolkit's tree and
// go when the top-level window is destroyed.
struct DesktopData {
  GtkWidget* window = nullptr;
  GtkWidget* overlay = nullptr;
  GtkWidget* area = nullptr;
  GtkWidget* menubar = nullptr;
  cairo_surface_t* image = nullptr;  // the last screen image, 32-bit B, G, R, X
  // The image at the size it is shown, in device pixels, when that is not 1:1.
  cairo_surface_t* scaled = nullptr;
  // While true, UpdateScaled may redo just the changed part. Any path that alters image without
  // bringing scaled along must clear it, or old pixels would stay on screen.
  bool scaledCurrent = false;  // holds the whole of the current image
  // Lets PaintImage keep to a partial repaint although scaledCurrent is false: the pixels outside
  // the change are already in the toolkit's image.
  bool paintedDirect = false;  // the last scaled paint went straight into the toolkit's image
  // Remembers the sizes it was last configured for; PaintImage compares its output size with the
  // present one to detect a resize since the last scaled paint.
  SharpScaler scaler;
  // Timer id to GLib source id. An entry exists exactly as long as its source is installed, so
  // KillTimer and Destroy can remove it by number.
  std::map<uint32_t, guint> timers;
  std::map<uint32_t, GtkWidget*> menuItems;
  // The code each held key went down with, indexed by the low eight bits of the hardware keycode;
  // 0 means not held. OnKey uses it to tell repeats from first presses and to match releases.
  uint8_t vkByKeycode[256] = {};
  // Double clicks are recognised here, so that the second click arrives as a
  // double-click message instead of a second button press.
  guint32 lastPressTime = 0;
  guint lastButton = 0;
  double lastX = 0, lastY = 0;
  // Starts true so that the very first press, which has no predecessor, can't count as a double
  // click.
  bool lastPressWasDouble = true;
};

DesktopData* Data(WindowState& w) { return static_cast<DesktopData*>(w.backend); }

// The frame's place in the drawing area.
FrameViewport ViewportOf(WindowState& w) {
  // Worked out anew at each call from the current allocation, so it follows every resize without a
  // stored copy. The result is in logical pixels, not device pixels.
  DesktopData* d = Data(w);
  return ComputeFrameViewport(gtk_widget_get_allocated_width(d->area), gtk_widget_get_allocated_height(d->area),
                              w.clientWidth, w.clientHeight, w.fullScreen);
}

// Rounds down before the cast: -0.5 becomes -1, while a plain cast would give 0 and place a point
// left of the frame in its first column.
void AreaToFrame(WindowState& w, double x, double y, int32_t* fx, int32_t* fy) {
  MapWindowToFrame(ViewportOf(w), static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)), fx, fy);
}

// The size the frame is shown at in device pixels (the desktop's scale factor included).
void DeviceSize(WindowState& w, const FrameViewport& v, int* width, int* height, int* factor) {
  // A frame shown 800 wide on a desktop with scale factor 2 gives 1600. The factor is held to at
  // least 1 because PaintImage divides by it.
  DesktopData* d = Data(w);
  *factor = std::max(gtk_widget_get_scale_factor(d->area), 1);
  *width = v.width * *factor;
  *height = v.height * *factor;
}

// Compares device pixels, not logical ones: an 800x600 frame shown at 800x600 with factor 2 covers
// 1600x1200 and so takes the scaled path.
bool OneToOne(WindowState& w, const FrameViewport& v) {
  int width = 0, height = 0, factor = 1;
  DeviceSize(w, v, &width, &height, &factor);
  return width == v.frameWidth && height == v.frameHeight;
}

// An image the window shows without a copy of its own where the display
// allows it (on X11 one in shared memory, which the server reads itself);
// a plain image before the window exists.
cairo_surface_t* WindowImage(DesktopData* d, int width, int height, int factor) {
  // The caller owns the returned surface on either path. Width and height are device pixels;
  // factor is only the device scale given to the similar surface.
  if (GdkWindow* gw = d->area ? gtk_widget_get_window(d->area) : nullptr) {
    cairo_surface_t* image = gdk_window_create_similar_image_surface(gw, CAIRO_FORMAT_RGB24, width, height, factor);
    // The callers write through the data pointer with their own idea of size and format, so the
    // surface is accepted only when it is plain memory of exactly that shape. Otherwise it is
    // released and the plain image below takes its place.
    if (image && cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(image) == CAIRO_SURFACE_TYPE_IMAGE && cairo_image_surface_get_data(image) &&
        cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24 && cairo_image_surface_get_width(image) == width &&
        cairo_image_surface_get_height(image) == height)
      return image;
    if (image) cairo_surface_destroy(image);
  }
  return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
}

// Brings the scaled image up to date: all of it when its size changed or it
// is stale, else only what reads the changed rectangle. Returns the device
// pixels rewritten.
ScaleRect UpdateScaled(WindowState& w, const FrameViewport& v, const ScaleRect& changed) {
  DesktopData* d = Data(w);
  int width = 0, height = 0, factor = 1;
  DeviceSize(w, v, &width, &height, &factor);
  // A resize or a new scale factor changes the wanted size. The fresh surface holds no frame yet,
  // so scaledCurrent is cleared to force a full scale below.
  if (!d->scaled || cairo_image_surface_get_width(d->scaled) != width ||
      cairo_image_surface_get_height(d->scaled) != height) {
    if (d->scaled) cairo_surface_destroy(d->scaled);
    d->scaled = WindowImage(d, width, height, factor);
    d->scaledCurrent = false;
  }
  // Shown 1:1 on the desktop's device pixels, never scaled again by cairo.
  cairo_surface_set_device_scale(d->scaled, factor, factor);
  const int32_t frameWidth = cairo_image_surface_get_width(d->image), frameHeight = cairo_image_surface_get_height(d->image);
  // Must come before either scaling call, and also records the output size that PaintImage checks
  // on the next frame.
  d->scaler.Configure(frameWidth, frameHeight, width, height);
  // cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards;
  // without the pair it may go on using contents it has cached.
  cairo_surface_flush(d->scaled);
  const auto* source = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(d->image));
  auto* output = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(d->scaled));
  // cairo gives strides in bytes, the scaler takes pixels of four bytes: a stride of 3200 becomes
  // a pitch of 800.
  const int32_t sourcePitch = cairo_image_surface_get_stride(d->image) / 4;
  const int32_t outputPitch = cairo_image_surface_get_stride(d->scaled) / 4;
  ScaleRect done{0, 0, width, height};
  // ScaleChanged leaves the output outside the change as it is, so it may only run when that
  // output already shows the current frame. An expose passes an empty rectangle, as there is
  // nothing to catch up with.
  if (d->scaledCurrent) {
    done = d->scaler.ScaleChanged(source, sourcePitch, output, outputPitch, changed);
  } else {
    d->scaler.Scale(source, sourcePitch, output, outputPitch);
    d->scaledCurrent = true;
  }
  cairo_surface_mark_dirty(d->scaled);
  return done;
}

// Paints the frame; changed (a part of the frame, null for an expose) is what
// the scaled image must catch up with before it is shown.
void Paint(WindowState& w, cairo_t* cr, const ScaleRect* changed) {
  DesktopData* d = Data(w);
  const FrameViewport v = ViewportOf(w);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // Before the first frame arrives there is nothing to place, so the whole drawing area turns
  // black.
  if (!d->image) {
    cairo_paint(cr);
    return;
  }
  // Black only around the frame: the frame is opaque and covers the rest.
  cairo_save(cr);
  // With the even-odd rule the inner rectangle cuts a hole in the outer one. A frame of 1440x1080
  // at left 240 in a 1920x1080 area leaves two black bars of 240 columns; where both rectangles
  // coincide nothing is filled.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(d->area), gtk_widget_get_allocated_height(d->area));
  cairo_rectangle(cr, v.left, v.top, v.width, v.height);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_t* shown = d->image;
  if (!OneToOne(w, v)) {
    int width = 0, height = 0, factor = 1;
    DeviceSize(w, v, &width, &height, &factor);
    // The pixels are read straight from memory next, so pending cairo drawing has to land there
    // first.
    cairo_surface_flush(d->image);
    const desktop::FrameSource frame{reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(d->image)),
                                     cairo_image_surface_get_stride(d->image) / 4, cairo_image_surface_get_width(d->image),
                                     cairo_image_surface_get_height(d->image)};
    // First choice: scale straight into the surface behind cr, which saves the copy through the
    // window's own scaled image. When that is refused the code falls back to UpdateScaled and an
    // ordinary cairo paint.
    if (desktop::ScaleIntoTarget(cr, d->scaler, frame, v.left, v.top, width, height)) {
      d->paintedDirect = true;
      d->scaledCurrent = false;  // the scaled image no longer follows the frame
      return;
    }
    d->paintedDirect = false;
    // Stale or of another size (an expose after a resize), the image is
    // scaled whole; else it catches up with the change, if any.
    UpdateScaled(w, v, changed && d->scaledCurrent ? *changed : ScaleRect{0, 0, 0, 0});
    shown = d->scaled;
  }
  cairo_save(cr);
  // The image is opaque: a plain copy, not a blend.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The offset is in logical pixels. The scaled image carries the device scale, so 1600 pixels at
  // factor 2 cover 800 units here and fit the rectangle below.
  cairo_set_source_surface(cr, shown, v.left, v.top);
  // Image and device pixels already match one to one, so any smoothing could only blur them.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  // Bounds the copy to the frame: with the SOURCE operator, painting beyond the image would
  // replace the black bars with transparent pixels.
  cairo_rectangle(cr, v.left, v.top, v.width, v.height);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Signal handlers carry the window handle instead of a WindowState pointer and look it up on each
// event. A handle no longer known gives null, and the handlers then do nothing.
WindowState* StateOf(gpointer user) { return FindWindow(user); }

// Converts the changed part of the screen image into the window's image and
// paints it at once (waiting for the toolkit's frame clock would drop paints).
// Only the window pixels that show the change are repainted.
void PaintImage(const ScreenImage& image, WindowHandle target) {
  WindowState* w = StateOf(target);
  if (!w) return;
  DesktopData* d = Data(*w);
  // Clips the reported change to the image, because the copy loops below index memory with it
  // unchecked.
  ScaleRect changed{std::max(image.changedLeft, 0), std::max(image.changedTop, 0),
                    std::min(image.changedRight, image.width), std::min(image.changedBottom, image.height)};
  // An empty or inverted rectangle, such as 0, 0, 0, 0, means that no usable change was given, and
  // the whole image is taken.
  if (changed.left >= changed.right || changed.top >= changed.bottom) changed = ScaleRect{0, 0, image.width, image.height};
  // A new surface has none of the earlier pixels, so the change is widened to the full image and
  // both records of what the window shows are dropped.
  if (!d->image || cairo_image_surface_get_width(d->image) != image.width ||
      cairo_image_surface_get_height(d->image) != image.height) {
    if (d->image) cairo_surface_destroy(d->image);
    d->image = WindowImage(d, image.width, image.height, 1);
    d->scaledCurrent = false;
    d->paintedDirect = false;
    changed = ScaleRect{0, 0, image.width, image.height};
  }
  cairo_surface_flush(d->image);
  unsigned char* dst = cairo_image_surface_get_data(d->image);
  const int stride = cairo_image_surface_get_stride(d->image);
  const int32_t count = changed.right - changed.left;
  for (int y = changed.top; y < changed.bottom; ++y) {
    // Row offsets are computed in 64 bits, so that row times pitch can't overflow an int.
    const uint8_t* src = image.bits + static_cast<int64_t>(y) * image.pitch;
    // The output pointer is already moved to the first changed column; each branch below moves the
    // source by its own pixel size. For column 10 that is 40, 30 or 20 bytes.
    uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<int64_t>(y) * stride) + changed.left;
    switch (image.layout) {
      // Source and target share the layout here, so a row is copied in one go.
      case PixelLayout::Bgrx32: std::memcpy(out, src + changed.left * 4, static_cast<size_t>(count) * 4); break;
      case PixelLayout::Bgr24:
        src += changed.left * 3;
        // Joins the bytes B, G, R into one value with red on top: 0x10, 0x20, 0x30 becomes
        // 0x302010, with the unused top byte 0.
        for (int x = 0; x < count; ++x) out[x] = src[x * 3] | src[x * 3 + 1] << 8 | src[x * 3 + 2] << 16;
        break;
      // Every layout not named above is read as two bytes per pixel, low byte first, and
      // PixelToRgb resolves the channels.
      default:
        src += changed.left * 2;
        for (int x = 0; x < count; ++x) out[x] = PixelToRgb(image.layout, src[x * 2] | src[x * 2 + 1] << 8);
        break;
    }
  }
  cairo_surface_mark_dirty(d->image);
  GdkWindow* gw = gtk_widget_get_window(d->area);
  // An unmapped area can't be painted, but the image has already taken the new frame. Dropping
  // both records makes the next scaled paint start from the whole image.
  if (!gw || !gtk_widget_get_mapped(d->area)) {
    d->scaledCurrent = false;
    d->paintedDirect = false;
    return;
  }
  const FrameViewport v = ViewportOf(*w);
  // The repainted part of the drawing area, in its (logical) pixels.
  cairo_rectangle_int_t rect{v.left + changed.left, v.top + changed.top, count, changed.bottom - changed.top};
  if (OneToOne(*w, v)) {
    d->scaledCurrent = false;  // the scaled image no longer follows the frame
    d->paintedDirect = false;
  } else {
    int width = 0, height = 0, factor = 1;
    DeviceSize(*w, v, &width, &height, &factor);
    // The window shows the last frame at this size (scaled into its own image
    // or straight into the toolkit's): only the output that reads the change is repainted.
    const bool sameSize = d->scaler.OutputWidth() == width && d->scaler.OutputHeight() == height;
    const bool scaledShown = d->scaledCurrent && d->scaled && cairo_image_surface_get_width(d->scaled) == width &&
                             cairo_image_surface_get_height(d->scaled) == height;
    // A partial repaint needs the rest of the window to be right already: same size, and the last
    // frame present either in the scaled image or in the toolkit's own.
    const bool whole = !sameSize || !(scaledShown || d->paintedDirect);
    if (whole) {
      rect = cairo_rectangle_int_t{0, 0, gtk_widget_get_allocated_width(d->area), gtk_widget_get_allocated_height(d->area)};
    } else {
      // Asks the scaler which output pixels read the changed source pixels; the edges of the
      // change can influence output beyond its plain scaled outline.
      const ScaleRect done = d->scaler.OutputOf(changed);
      // Device pixels become logical ones, left and top rounded down, right and bottom up, so the
      // region covers every touched pixel. At factor 2, columns 101 to 205 give left 50 and width
      // 103 - 50 = 53, which spans device columns 100 to 206.
      const int left = done.left / factor, top = done.top / factor;
      rect = cairo_rectangle_int_t{v.left + left, v.top + top, (done.right + factor - 1) / factor - left,
                                   (done.bottom + factor - 1) / factor - top};
    }
  }
  // Nothing to repaint, yet the image has changed, so the scaled copy counts as stale from here
  // on.
  if (rect.width <= 0 || rect.height <= 0) {
    d->scaledCurrent = false;
    d->paintedDirect = false;
    return;
  }
  cairo_region_t* region = cairo_region_create_rectangle(&rect);
  // The drawing context is clipped to the region, so Paint can draw bars and frame in full while
  // only these pixels reach the window. Each context obtained must be closed with
  // gdk_window_end_draw_frame.
  GdkDrawingContext* dc = gdk_window_begin_draw_frame(gw, region);
  if (dc) {
    Paint(*w, gdk_drawing_context_get_cairo_context(dc), &changed);
    gdk_window_end_draw_frame(gw, dc);
  } else {
    // The change reached neither image: the next paint starts over.
    d->scaledCurrent = false;
    d->paintedDirect = false;
  }
  cairo_region_destroy(region);
  // Sends the drawing to the display now; otherwise it could sit in the connection's buffer until
  // the main loop runs next.
  gdk_display_flush(gtk_widget_get_display(d->area));
}

// Reports where the drawing area starts on screen, which is below the menu bar when windowed.
// Called on moves, on new allocations and at the end of ApplyStyle; before the area has a window
// there is nothing to report.
void UpdateOrigin(WindowState& w) {
  DesktopData* d = Data(w);
  GdkWindow* gw = gtk_widget_get_window(d->area);
  if (!gw) return;
  int x = 0, y = 0;
  gdk_window_get_origin(gw, &x, &y);
  ReportClientOrigin(w, x, y);
}

#ifndef KELMAR_DESKTOP_KEY_TABLE
// Used until the full keyboard table is in place: the keys the program's own
// controls need.
uint8_t FallbackVk(guint keyval) {
  // Folds case first, so 'a' and 'A' give the same code whatever the state of Shift or Caps Lock.
  keyval = gdk_keyval_to_upper(keyval);
  // For letters and digits the key code equals the ASCII value: 'A' is 0x41 in both.
  if ((keyval >= 'A' && keyval <= 'Z') || (keyval >= '0' && keyval <= '9')) return static_cast<uint8_t>(keyval);
  // The function keys are consecutive on both sides, so an offset is enough: F5 gives 0x70 + 4 =
  // 0x74.
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return static_cast<uint8_t>(0x70 + (keyval - GDK_KEY_F1));
  // Keypad digits keep codes of their own, apart from the top row: keypad 3 gives 0x63, the
  // top-row 3 gives 0x33.
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return static_cast<uint8_t>(0x60 + (keyval - GDK_KEY_KP_0));
  switch (keyval) {
    case GDK_KEY_BackSpace: return 0x08;
    case GDK_KEY_Tab: return 0x09;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return 0x0D;
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return 0x10;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return 0x11;
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: return 0x12;
    case GDK_KEY_Pause: return 0x13;
    case GDK_KEY_Escape: return 0x1B;
    case GDK_KEY_space: return 0x20;
    case GDK_KEY_Page_Up: return 0x21;
    case GDK_KEY_Page_Down: return 0x22;
    case GDK_KEY_End: return 0x23;
    case GDK_KEY_Home: return 0x24;
    case GDK_KEY_Left: return 0x25;
    case GDK_KEY_Up: return 0x26;
    case GDK_KEY_Right: return 0x27;
    case GDK_KEY_Down: return 0x28;
    case GDK_KEY_Insert: return 0x2D;
    case GDK_KEY_Delete: return 0x2E;
    // 0 tells OnKey that the key has no code, and no message is posted for it.
    default: return 0;
  }
}
#endif

uint8_t KeyVk(GdkEventKey* e) {
#ifdef KELMAR_DESKTOP_KEY_TABLE
  return desktop::VkFromGdkKey(e->keyval, e->hardware_keycode, e->group);
#else
  return FallbackVk(e->keyval);
#endif
}

// Serves both press and release. The event becomes a posted Windows-style key message, so the
// program handles it from its message queue and not inside this callback.
gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer user) {
  WindowState* w = StateOf(user);
  if (!w) return TRUE;
  DesktopData* d = Data(*w);
  const bool alt = (e->state & GDK_MOD1_MASK) != 0;
  // Builds the Windows key data: repeat count 1 in the low word, the hardware keycode in bits 16
  // to 23, plus the Alt flag. Keycode 38 without Alt gives 0x260001.
  const intptr_t flags = (alt ? kKeyAltDown : 0) | 1 | (static_cast<intptr_t>(e->hardware_keycode & 0xFF) << 16);
  if (e->type == GDK_KEY_PRESS) {
    uint8_t vk = KeyVk(e);
    // The toolkit reports auto-repeat as more presses without a release between them, so a filled
    // entry means the key was already down. It has to be read before the next line stores the
    // code.
    const bool repeat = d->vkByKeycode[e->hardware_keycode & 0xFF] != 0;
    if (vk) d->vkByKeycode[e->hardware_keycode & 0xFF] = vk;
    if (vk) PostMessage(w->handle, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, flags | (repeat ? intptr_t{1} << 30 : 0));
  } else {
    // A key goes up with the code it went down with.
    uint8_t vk = d->vkByKeycode[e->hardware_keycode & 0xFF];
    // Covers a release whose press was never recorded, for instance when the key went down while
    // another window had the focus.
    if (!vk) vk = KeyVk(e);
    d->vkByKeycode[e->hardware_keycode & 0xFF] = 0;
    // Bits 30 and 31 mark a key that was down and is now being released.
    if (vk) PostMessage(w->handle, alt ? WM_SYSKEYUP : WM_KEYUP, vk, flags | (intptr_t{3} << 30));
  }
  // Consumed: F10 and Alt mnemonics must not open the menu bar.
  return TRUE;
}

// Gives the button-down message; OnButton adds 1 for the release and 2 for the double click, which
// relies on Windows numbering the three in a row. 0 marks a button that is ignored.
uint32_t ButtonBase(guint button) {
  switch (button) {
    case 1: return WM_LBUTTONDOWN;
    case 2: return WM_MBUTTONDOWN;
    case 3: return WM_RBUTTONDOWN;
    default: return 0;
  }
}

gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer user) {
  WindowState* w = StateOf(user);
  if (!w) return TRUE;
  DesktopData* d = Data(*w);
  const uint32_t base = ButtonBase(e->button);
  if (!base) return TRUE;
  int32_t fx, fy;
  AreaToFrame(*w, e->x, e->y, &fx, &fy);
  const intptr_t pos = MakeLParam(fx, fy);
  if (e->type == GDK_BUTTON_RELEASE) {
    // A release leaves the double-click memory alone; it compares presses with presses.
    PostMessage(w->handle, base + 1, 0, pos);
    return TRUE;
  }
  if (e->type != GDK_BUTTON_PRESS) return TRUE;  // the toolkit's own double-click events
  GtkSettings* settings = gtk_widget_get_settings(d->area);
  gint time = 400, distance = 5;
  g_object_get(settings, "gtk-double-click-time", &time, "gtk-double-click-distance", &distance, nullptr);
  // The times are unsigned milliseconds, so the difference stays right when the clock wraps: from
  // 4294967200 to 100 is 196. The distance is measured in the drawing area's pixels, not the
  // frame's.
  const bool isDouble = !d->lastPressWasDouble && e->button == d->lastButton &&
                        e->time - d->lastPressTime <= static_cast<guint32>(time) &&
                        std::fabs(e->x - d->lastX) <= distance && std::fabs(e->y - d->lastY) <= distance;
  d->lastPressTime = e->time;
  d->lastButton = e->button;
  d->lastX = e->x;
  d->lastY = e->y;
  // Keeps a third quick press from making another pair: presses at 1000, 1200 and 1400 ms arrive
  // as single, double, single.
  d->lastPressWasDouble = isDouble;
  PostMessage(w->handle, isDouble ? base + 2 : base, 0, pos);
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer user) {
  WindowState* w = StateOf(user);
  if (!w) return TRUE;
  int32_t fx, fy;
  AreaToFrame(*w, e->x, e->y, &fx, &fy);
  // The position is stored at once, while the message waits in the queue, so code that reads
  // mouseX and mouseY sees the newest place even before it handles the move.
  w->mouseX = fx;
  w->mouseY = fy;
  PostMessage(w->handle, WM_MOUSEMOVE, 0, MakeLParam(fx, fy));
  return TRUE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer user) {
  WindowState* w = StateOf(user);
  // Crossings of another mode come from grabs, such as an opening menu, and don't mean that the
  // pointer has moved out.
  if (!w || e->mode != GDK_CROSSING_NORMAL) return FALSE;
  if (w->trackingLeave) PostMessage(w->handle, WM_MOUSELEAVE, 0, 0);
  return FALSE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer user) {
  WindowState* w = StateOf(user);
  if (!w) return TRUE;
  int delta = 0;
  // One notch counts 120, up positive. Smooth scrolling reports down as positive, hence the minus:
  // a delta_y of -0.5 gives 60. Sideways scrolling leaves 0 and is dropped.
  if (e->direction == GDK_SCROLL_UP) delta = 120;
  else if (e->direction == GDK_SCROLL_DOWN) delta = -120;
  else if (e->direction == GDK_SCROLL_SMOOTH) delta = static_cast<int>(std::lround(-e->delta_y * 120));
  if (delta == 0) return TRUE;
  // The signed step goes into the high word as 16 bits: -120 becomes 0xFF880000. Unlike the other
  // mouse messages this one carries screen coordinates, as Windows does for the wheel.
  PostMessage(w->handle, WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint32_t>(delta) & 0xFFFF) << 16,
              MakeLParam(static_cast<int32_t>(e->x_root), static_cast<int32_t>(e->y_root)));
  return TRUE;
}

gboolean OnFocus(GtkWidget*, GdkEventFocus* e, gpointer user) {
  WindowState* w = StateOf(user);
  if (!w) return FALSE;
  const bool in = e->in != 0;
  // Both focus signals end here, and only a real change is posted, so repeated events don't
  // activate the window twice. Returning FALSE lets the toolkit do its own focus handling.
  if (w->focused != in) {
    w->focused = in;
    PostMessage(w->handle, WM_ACTIVATE, in ? WA_ACTIVE : WA_INACTIVE, 0);
  }
  return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* e, gpointer user) {
  WindowState* w = StateOf(user);
  // State events also arrive for maximising, full screen or focus; only a change of the minimised
  // state matters here.
  if (!w || !(e->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
  const bool iconic = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (iconic == w->iconic) return FALSE;
  w->iconic = iconic;
  // A minimised window reports size 0, a restored one the client size of the frame, also when full
  // screen shows it larger.
  PostMessage(w->handle, WM_SIZE, iconic ? SIZE_MINIMIZED : SIZE_RESTORED,
              iconic ? 0 : MakeLParam(w->clientWidth, w->clientHeight));
  return FALSE;
}

gboolean OnConfigure(GtkWidget*, GdkEvent*, gpointer user) {
  if (WindowState* w = StateOf(user)) UpdateOrigin(*w);
  // FALSE passes the event on, as the top-level window's own handler needs it to follow a new
  // size.
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer user) {
  if (WindowState* w = StateOf(user)) PostMessage(w->handle, WM_CLOSE, 0, 0);
  // TRUE keeps the toolkit from destroying the window itself. The program receives WM_CLOSE and
  // decides; the widgets stay until Destroy runs.
  return TRUE;
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer user) {
  // The null change marks an expose: the frame is the same, only the window needs it again.
  if (WindowState* w = StateOf(user)) Paint(*w, cr, nullptr);
  return TRUE;
}

void OnMenuActivate(GtkMenuItem* item, gpointer user) {
  WindowState* w = StateOf(user);
  if (!w) return;
  // The command number travels on the menu item itself, so one handler serves all entries. Just
  // the low 16 bits are sent on.
  uint32_t command = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "kelmar-command"));
  PostMessage(w->handle, WM_COMMAND, command & 0xFFFF, 0);
}

// The height the bar takes at the top of the overlay: 0 without a menu, and also while the bar is
// hidden, since the toolkit measures hidden widgets as nothing.
int32_t MenuNaturalHeight(DesktopData* d) {
  if (!d->menubar) return 0;
  gint minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(d->menubar, &minimum, &natural);
  return natural;
}

// Per-window state lives in DesktopData; the class itself holds only what exists once for all
// windows. Create builds the widgets without showing them, and ApplyStyle brings them on screen.
class DesktopBackend : public WindowBackend {
 public:
  // The window the screen image is shown in (the last one created), and the
  // popup menu while one is open.
  WindowHandle presentTarget = nullptr;
  // Set only while Popup waits for an answer and null otherwise; the menu is destroyed right after
  // it is cleared.
  GtkMenu* openPopup = nullptr;

  bool Create(WindowState& w) override {
    auto* d = new DesktopData();
    w.backend = d;
    d->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Handle and backend have to be set before the signals are connected: each connection carries
    // the handle, and the handlers reach DesktopData through it.
    w.handle = d->window;
    gtk_window_set_title(GTK_WINDOW(d->window), w.captionUtf8.c_str());
    gtk_window_set_resizable(GTK_WINDOW(d->window), FALSE);
    d->overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(d->window), d->overlay);
    d->area = gtk_drawing_area_new();
    // Asks for room for the whole frame. The window isn't resizable when windowed, so this request
    // and the top margin for the menu decide its size.
    gtk_widget_set_size_request(d->area, w.clientWidth, w.clientHeight);
    gtk_widget_set_can_focus(d->area, TRUE);
    // A drawing area doesn't receive pointer events by default; each kind handled below has to be
    // asked for.
    gtk_widget_add_events(d->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                       GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_SCROLL_MASK |
                                       GDK_SMOOTH_SCROLL_MASK);
    gtk_container_add(GTK_CONTAINER(d->overlay), d->area);
    if (!w.menu.empty()) {
      d->menubar = gtk_menu_bar_new();
      GtkWidget* top = gtk_menu_item_new_with_mnemonic(w.menuTitleUtf8.c_str());
      GtkWidget* popup = gtk_menu_new();
      for (auto& [text, command] : w.menu) {
        // An empty text stands for a separator. It gets no command and no entry in menuItems, so
        // GetMenuItem can't find it.
        GtkWidget* item = text.empty() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_mnemonic(text.c_str());
        if (!text.empty()) {
          g_object_set_data(G_OBJECT(item), "kelmar-command", GUINT_TO_POINTER(command));
          g_signal_connect(item, "activate", G_CALLBACK(OnMenuActivate), w.handle);
          d->menuItems[command] = item;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(popup), item);
      }
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), popup);
      gtk_menu_shell_append(GTK_MENU_SHELL(d->menubar), top);
      // Pins the bar to the top edge; an overlay child would otherwise be stretched over the whole
      // frame.
      gtk_widget_set_valign(d->menubar, GTK_ALIGN_START);
      gtk_overlay_add_overlay(GTK_OVERLAY(d->overlay), d->menubar);
    }
    g_signal_connect(d->window, "key-press-event", G_CALLBACK(OnKey), w.handle);
    g_signal_connect(d->window, "key-release-event", G_CALLBACK(OnKey), w.handle);
    g_signal_connect(d->window, "focus-in-event", G_CALLBACK(OnFocus), w.handle);
    g_signal_connect(d->window, "focus-out-event", G_CALLBACK(OnFocus), w.handle);
    g_signal_connect(d->window, "window-state-event", G_CALLBACK(OnWindowState), w.handle);
    g_signal_connect(d->window, "configure-event", G_CALLBACK(OnConfigure), w.handle);
    g_signal_connect(d->window, "delete-event", G_CALLBACK(OnDelete), w.handle);
    g_signal_connect(d->area, "draw", G_CALLBACK(OnDraw), w.handle);
    g_signal_connect(d->area, "button-press-event", G_CALLBACK(OnButton), w.handle);
    g_signal_connect(d->area, "button-release-event", G_CALLBACK(OnButton), w.handle);
    g_signal_connect(d->area, "motion-notify-event", G_CALLBACK(OnMotion), w.handle);
    g_signal_connect(d->area, "leave-notify-event", G_CALLBACK(OnLeave), w.handle);
    g_signal_connect(d->area, "scroll-event", G_CALLBACK(OnScroll), w.handle);
    // The plus sign turns the lambda into a plain function pointer, which the G_CALLBACK cast
    // needs.
    g_signal_connect(d->area, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer user) {
                       if (WindowState* s = StateOf(user)) UpdateOrigin(*s);
                     }), w.handle);
    presentTarget = w.handle;
    return true;
  }

  void Destroy(WindowState& w) override {
    DesktopData* d = Data(w);
    if (presentTarget == w.handle) presentTarget = nullptr;
    // Removing a source also runs its destroy function, which frees the TimerTag. No tick can
    // arrive once the window's data is gone.
    for (auto& [id, source] : d->timers) g_source_remove(source);
    if (d->image) cairo_surface_destroy(d->image);
    if (d->scaled) cairo_surface_destroy(d->scaled);
    gtk_widget_destroy(d->window);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    // Deleted only after the pending events have run, because a handler that still finds the
    // window reads this data.
    delete d;
    w.backend = nullptr;
  }

  void ApplyStyle(WindowState& w) override {
    DesktopData* d = Data(w);
    GtkWindow* win = GTK_WINDOW(d->window);
    if (w.fullScreen) {
      w.menuVisible = false;
      if (d->menubar) gtk_widget_hide(d->menubar);
      gtk_widget_set_margin_top(d->area, 0);
      gtk_window_set_decorated(win, FALSE);
      // A window that isn't resizable is held to its requested size and couldn't grow to the
      // screen.
      gtk_window_set_resizable(win, TRUE);
      // Showing the whole overlay brings the menu bar back as well, which is why it is hidden once
      // more on the next line.
      gtk_widget_show_all(d->overlay);
      if (d->menubar) gtk_widget_hide(d->menubar);
      gtk_widget_show(d->window);
      gtk_window_fullscreen(win);
      // Without a window manager fullscreen does nothing: cover the monitor ourselves.
      GdkDisplay* display = gtk_widget_get_display(d->window);
      GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
      // Some displays name no primary monitor; the first one serves then, and with none at all the
      // size is left to the full-screen request.
      if (!monitor) monitor = gdk_display_get_monitor(display, 0);
      if (monitor) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        gtk_window_move(win, geometry.x, geometry.y);
        gtk_window_resize(win, geometry.width, geometry.height);
      }
    } else {
      gtk_window_unfullscreen(win);
      gtk_window_set_decorated(win, TRUE);
      w.menuVisible = d->menubar != nullptr;
      // A hidden menu bar measures 0: show it before taking its height.
      gtk_widget_show_all(d->overlay);
      // Pushes the drawing area down by the bar's height so that the bar doesn't cover the frame:
      // with a bar of 25 pixels the content is 800x625.
      gtk_widget_set_margin_top(d->area, MenuNaturalHeight(d));
      gtk_window_set_resizable(win, FALSE);
      // 1x1 asks for the smallest size. The toolkit raises it to the size request, which shrinks
      // the window back after full screen.
      gtk_window_resize(win, 1, 1);
      gtk_window_move(win, w.x, w.y);
      gtk_widget_show(d->window);
    }
    gtk_window_present(win);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    // The events above have to run first; until then the toolkit may still report the area's old
    // place.
    UpdateOrigin(w);
  }

  // Only asks the window manager. w.iconic changes later, when OnWindowState hears that it has
  // happened.
  void Minimise(WindowState& w) override { gtk_window_iconify(GTK_WINDOW(Data(w)->window)); }
  void Restore(WindowState& w) override {
    gtk_window_deiconify(GTK_WINDOW(Data(w)->window));
    gtk_window_present(GTK_WINDOW(Data(w)->window));
  }

  // Leaves the area's margin alone, so the frame doesn't move. In full screen, where the margin is
  // 0, a shown bar lies over the frame's top rows.
  void ApplyMenuVisible(WindowState& w) override {
    DesktopData* d = Data(w);
    if (!d->menubar) return;
    if (w.menuVisible)
      gtk_widget_show_all(d->menubar);
    else
      gtk_widget_hide(d->menubar);
  }

  int32_t MenuHeight(WindowState& w) override { return MenuNaturalHeight(Data(w)); }

  void RaiseToolkitDrawing(WindowState& w) override {
    DesktopData* d = Data(w);
    // PaintImage draws into the area outside the toolkit's normal cycle, so the bar lying over it
    // is asked to draw itself again.
    if (d->menubar && gtk_widget_get_visible(d->menubar)) gtk_widget_queue_draw(d->menubar);
  }

  bool ClientOrigin(WindowState& w, int32_t* x, int32_t* y) override {
    GdkWindow* gw = gtk_widget_get_window(Data(w)->area);
    // Without a window there is no origin yet; the caller gets false and its variables are left
    // untouched.
    if (!gw) return false;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gw, &ox, &oy);
    *x = ox;
    *y = oy;
    return true;
  }

  bool WindowPosition(WindowState& w, int32_t* x, int32_t* y) override {
    // The position of the whole top-level window, the counterpart of gtk_window_move in
    // ApplyStyle; ClientOrigin gives that of the drawing area.
    int wx = 0, wy = 0;
    gtk_window_get_position(GTK_WINDOW(Data(w)->window), &wx, &wy);
    *x = wx;
    *y = wy;
    return true;
  }

  void ApplyCursor(WindowState& w) override {
    GdkWindow* gw = gtk_widget_get_window(Data(w)->area);
    if (!gw) return;
    if (w.cursorVisible) {
      // An id without a toolkit cursor gives null, which makes the window use its parent's cursor.
      gdk_window_set_cursor(gw, FindDesktopCursor(w.cursorId));
    } else {
      GdkCursor* blank = gdk_cursor_new_for_display(gdk_window_get_display(gw), GDK_BLANK_CURSOR);
      gdk_window_set_cursor(gw, blank);
      // The window holds its own reference to the cursor, so the one made here can be given up.
      g_object_unref(blank);
    }
  }

  // What a tick needs to find its window. It holds the handle, not the WindowState, so a tick for
  // a window no longer known finds nothing and posts nothing.
  struct TimerTag {
    WindowHandle handle;
    uint32_t id;
  };

  bool SetTimer(WindowState& w, uint32_t id, uint32_t ms) override {
    // Setting an id again replaces its timer; two sources under one id would leave the first with
    // no way to stop it.
    KillTimer(w, id);
    auto* tag = new TimerTag{w.handle, id};
    // An interval of 0 is raised to 1 ms, since a source that is always due would keep event loops
    // that wait for quiet from ending. The last argument frees the tag whenever the source is
    // removed.
    guint source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, ms ? ms : 1,
        [](gpointer p) -> gboolean {
          auto* t = static_cast<TimerTag*>(p);
          if (WindowState* s = FindWindow(t->handle)) PostTimer(*s, t->id);
          // Keeps the timer repeating until KillTimer or Destroy removes it.
          return G_SOURCE_CONTINUE;
        },
        tag, [](gpointer p) { delete static_cast<TimerTag*>(p); });
    Data(w)->timers[id] = source;
    return true;
  }

  bool KillTimer(WindowState& w, uint32_t id) override {
    DesktopData* d = Data(w);
    auto it = d->timers.find(id);
    // False tells the caller that no such timer was running; SetTimer ignores the answer.
    if (it == d->timers.end()) return false;
    g_source_remove(it->second);
    d->timers.erase(it);
    return true;
  }

  void Pump() override {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  }

  // Lives on the stack of Popup while its menu is open, and the items hold pointers to it. chosen
  // stays 0 when the menu is dismissed without a choice.
  struct PopupState {
    uint32_t chosen = 0;
    bool open = true;
  };

  // One entry: the label with its mnemonic, and after a tab the shortcut's
  // name at the right; a check mark, grey or a sub-menu as the flags say.
  static GtkWidget* MakePopupItem(const MenuItem& entry, PopupState* state) {
    // Here a null text marks a separator, unlike the window's menu, where an empty string does.
    if (!entry.text) return gtk_separator_menu_item_new();
    const std::string text = entry.text;
    // "Open", a tab and "Ctrl+O" give the label "Open" and the shortcut "Ctrl+O". Without a tab
    // the substring runs to the end and the whole text is the label.
    const size_t tab = text.find('\t');
    GtkWidget* item = (entry.flags & kMenuChecked) ? gtk_check_menu_item_new() : gtk_menu_item_new();
    // Has to happen before the activate handler is connected: setting the mark emits that same
    // signal, which would count as a choice.
    if (entry.flags & kMenuChecked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
    GtkWidget* label = gtk_label_new_with_mnemonic(MenuLabelUtf8(text.substr(0, tab).c_str()).c_str());
    // The label sits inside a box, so it must be told which item its underlined letter activates.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), item);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    if (tab != std::string::npos) {
      GtkWidget* shortcut = gtk_label_new(Cp932ToUtf8(text.substr(tab + 1).c_str()).c_str());
      gtk_style_context_add_class(gtk_widget_get_style_context(shortcut), "accelerator");
      gtk_box_pack_end(GTK_BOX(box), shortcut, FALSE, FALSE, 0);
    }
    gtk_container_add(GTK_CONTAINER(item), box);
    if (entry.flags & kMenuGrayed) gtk_widget_set_sensitive(item, FALSE);
    // An entry with a sub-menu only opens it and carries no command. Its entries are built by the
    // same method and share one state, so a choice at any depth ends up in the same place.
    if (entry.subItems) {
      GtkWidget* sub = gtk_menu_new();
      for (int i = 0; i < entry.subCount; ++i)
        gtk_menu_shell_append(GTK_MENU_SHELL(sub), MakePopupItem(entry.subItems[i], state));
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
      return item;
    }
    g_object_set_data(G_OBJECT(item), "kelmar-command", GUINT_TO_POINTER(entry.command));
    g_object_set_data(G_OBJECT(item), "kelmar-popup", state);
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* it, gpointer) {
                       auto* s = static_cast<PopupState*>(g_object_get_data(G_OBJECT(it), "kelmar-popup"));
                       s->chosen = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(it), "kelmar-command"));
                     }), nullptr);
    return item;
  }

  uint32_t Popup(WindowState& w, const MenuItem* items, int count, int32_t x, int32_t y, uint32_t align) override {
    DesktopData* d = Data(w);
    GtkWidget* menu = gtk_menu_new();
    // Must outlive the menu, whose handlers write to it; the menu is therefore destroyed before
    // this method returns.
    PopupState state;
    for (int i = 0; i < count; ++i) gtk_menu_shell_append(GTK_MENU_SHELL(menu), MakePopupItem(items[i], &state));
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer p) { static_cast<PopupState*>(p)->open = false; }),
                     &state);
    gtk_widget_show_all(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), d->area, nullptr);
    const FrameViewport v = ViewportOf(w);
    // Turns frame coordinates into area coordinates: x = 400 of an 800 wide frame shown 1440 wide
    // at left 240 gives 240 + 720 = 960. The product is taken in 64 bits so it can't overflow.
    GdkRectangle at{v.left + static_cast<int>(static_cast<int64_t>(x) * v.width / v.frameWidth),
                    v.top + static_cast<int>(static_cast<int64_t>(y) * v.height / v.frameHeight), 1, 1};
    const bool right = align & kPopupAlignRight, bottom = align & kPopupAlignBottom;
    // Names the corner of the menu that touches the point. Right and bottom together choose the
    // south-east corner, so the menu opens up and to the left.
    const GdkGravity corner = bottom ? (right ? GDK_GRAVITY_SOUTH_EAST : GDK_GRAVITY_SOUTH_WEST)
                                     : (right ? GDK_GRAVITY_NORTH_EAST : GDK_GRAVITY_NORTH_WEST);
    gtk_menu_popup_at_rect(GTK_MENU(menu), gtk_widget_get_window(d->area), &at, GDK_GRAVITY_NORTH_WEST, corner, nullptr);
    openPopup = GTK_MENU(menu);
    // Modal, as the frame loop expects: nothing else runs until it is dismissed.
    while (state.open) g_main_context_iteration(nullptr, TRUE);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    openPopup = nullptr;
    gtk_widget_destroy(menu);
    // Read only after the loop and the remaining events have run, so it doesn't matter whether the
    // choice or the closing was signalled first.
    return state.chosen;
  }
};

DesktopBackend* Backend() { return dynamic_cast<DesktopBackend*>(&Sys().Window()); }

}  // namespace

namespace desktop {

std::unique_ptr<WindowBackend> MakeWindowBackend() { return std::make_unique<DesktopBackend>(); }

namespace {

GdkCursor* MakeFrameCursor(GdkDisplay* display, const CursorFrame& f) {
  // Eight bits per channel with alpha. Null on failure is passed on to the caller, who otherwise
  // owns the cursor returned.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, f.width, f.height);
  if (!pixbuf) return nullptr;
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      // Splits the packed value into the byte order the toolkit wants, R, G, B, A: 0x80FF4020
      // becomes FF, 40, 20, 80. Rows are stepped by the stride, which may be larger than width
      // times 4.
      const uint32_t p = f.argb[static_cast<size_t>(y) * f.width + x];
      guchar* d = pixels + y * stride + x * 4;
      d[0] = static_cast<guchar>(p >> 16);
      d[1] = static_cast<guchar>(p >> 8);
      d[2] = static_cast<guchar>(p);
      d[3] = static_cast<guchar>(p >> 24);
    }
  GdkCursor* made = gdk_cursor_new_from_pixbuf(display, pixbuf, f.hotX, f.hotY);
  g_object_unref(pixbuf);
  return made;
}

// Toolkit cursors, one per frame of each animated cursor. While a cursor that
// moves is shown, a timer steps it at the times of its sequence (the frame
// the layer says the cursor shows now) and sets that frame's cursor on the
// window showing it.
class DesktopCursors final : public CursorDriver {
 public:
  ~DesktopCursors() override {
    // The timer holds a pointer to this object, so it has to go before anything else is torn down.
    StopTimer();
    for (auto& [id, frames] : m_frames)
      for (GdkCursor* c : frames) g_object_unref(c);
    m_frames.clear();
    Cursors().clear();
  }
  bool Create(CursorId id, const AnimatedCursor& cursor) override {
    GdkDisplay* display = ToolkitStarted() ? gdk_display_get_default() : nullptr;
    // Counts as success with nothing stored: Show finds no frames to step, and FindDesktopCursor
    // answers null.
    if (!display || cursor.frames.empty()) return true;  // nothing to show it on
    std::vector<GdkCursor*> frames;
    for (const CursorFrame& f : cursor.frames) {
      GdkCursor* made = MakeFrameCursor(display, f);
      if (!made) {
        // The first frame is needed; a later one that fails keeps the cursor still.
        if (frames.empty()) return false;
        break;
      }
      frames.push_back(made);
    }
    m_frames[id] = std::move(frames);
    // The shared map borrows the cursor that m_frames owns, beginning with the first frame; Step
    // swaps it as the animation moves on.
    Cursors()[id] = m_frames[id][0];
    return true;
  }
  void Destroy(CursorId id) override {
    auto it = m_frames.find(id);
    if (it == m_frames.end()) return;
    // Ends the animation first, so that no step reaches for frames about to be released.
    if (m_animated == id) StopTimer();
    for (GdkCursor* c : it->second) g_object_unref(c);
    m_frames.erase(it);
    Cursors().erase(id);
  }
  void Show(WindowHandle window, CursorId id) override {
    // Another cursor or another window ends the running animation; the same pair lets it go on
    // undisturbed.
    if (id != m_animated || window != m_window) StopTimer();
    m_window = window;
    auto it = m_frames.find(id);
    // Nothing to step with an unknown cursor or a single frame. A timer already running is kept,
    // so repeated calls don't disturb its timing.
    if (it == m_frames.end() || it->second.size() < 2 || m_timer) return;
    m_animated = id;
    // Picks the current frame for the shared map without setting it on the window; only steps made
    // by the timer do that.
    Step(false);
  }

 private:
  void StopTimer() {
    if (m_timer) g_source_remove(m_timer);
    m_timer = 0;
    m_animated = 0;
  }
  // Shows the frame of now and waits for the next step.
  void Step(bool apply) {
    // The source that called this ends by itself on return, so its id is forgotten first;
    // StopTimer would otherwise try to remove a source that is gone.
    m_timer = 0;
    auto it = m_frames.find(m_animated);
    // The cursor may have been destroyed or replaced since the timer was set; the animation then
    // ends without arming another.
    if (it == m_frames.end() || GetShownCursor() != m_animated) {
      m_animated = 0;
      return;
    }
    uint32_t untilNext = 0;
    const uint32_t frame = GetShownCursorFrame(&untilNext);
    // A frame number beyond the cursors that were made falls back to the first: with three made,
    // frame 5 shows frame 0.
    GdkCursor* shown = it->second[frame < it->second.size() ? frame : 0];
    // The window is only touched when the picture differs from the one in the map.
    if (Cursors()[m_animated] != shown) {
      Cursors()[m_animated] = shown;
      if (apply && m_window) ApplyWindowCursor(m_window, m_animated);
    }
    // No further step is due. The timer stays unset, so a later Show can start the sequence again.
    if (untilNext == 0) return;
    // Armed for a single step, since the time to the next one can differ from frame to frame; each
    // step sets up its successor.
    m_timer = g_timeout_add(untilNext, [](gpointer self) -> gboolean {
      static_cast<DesktopCursors*>(self)->Step(true);
      return G_SOURCE_REMOVE;
    }, this);
  }

  std::map<CursorId, std::vector<GdkCursor*>> m_frames;
  CursorId m_animated = 0;
  WindowHandle m_window = nullptr;
  guint m_timer = 0;
};

}  // namespace

// Built on first use, so it doesn't depend on the order in which static objects are set up. The
// pointers are borrowed from DesktopCursors.
std::map<uint32_t, GdkCursor*>& Cursors() {
  static std::map<uint32_t, GdkCursor*> cursors;
  return cursors;
}

// Looks up without inserting, so asking for an unknown id adds no null entry to the map.
GdkCursor* FindDesktopCursor(uint32_t id) {
  auto it = Cursors().find(id);
  return it == Cursors().end() ? nullptr : it->second;
}

std::unique_ptr<CursorDriver> MakeCursorDriver() { return std::make_unique<DesktopCursors>(); }

// The image is dropped when another backend runs or no target window exists, as before the first
// Create or after the target's Destroy.
void PresentInWindow(const ScreenImage& image) {
  if (DesktopBackend* b = Backend(); b && b->presentTarget) PaintImage(image, b->presentTarget);
}

// The widgets stay owned by the window and are valid only until it is destroyed. On false the
// outputs are left unwritten.
bool GetWindowWidgets(WindowHandle handle, GtkWidget** window, GtkWidget** area) {
  WindowState* w = FindWindow(handle);
  if (!w || !Backend()) return false;
  *window = Data(*w)->window;
  *area = Data(*w)->area;
  return true;
}

GtkWidget* GetMenuItem(WindowHandle handle, uint32_t command) {
  WindowState* w = FindWindow(handle);
  if (!w || !Backend()) return nullptr;
  DesktopData* d = Data(*w);
  auto it = d->menuItems.find(command);
  // Null for a window without a menu as well as for an unknown command.
  return it == d->menuItems.end() ? nullptr : it->second;
}

GtkMenu* GetOpenPopup() {
  DesktopBackend* b = Backend();
  return b ? b->openPopup : nullptr;
}

// The same placement that painting and mouse mapping use, in the area's logical pixels at the
// moment of the call.
bool GetFrameViewport(WindowHandle handle, FrameViewport* viewport) {
  WindowState* w = FindWindow(handle);
  if (!w || !Backend()) return false;
  *viewport = ViewportOf(*w);
  return true;
}

}  // namespace desktop
}  // namespace plat
