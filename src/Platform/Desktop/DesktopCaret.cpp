// The caret over the desktop window's frame, blinking, and the toolkit's
// input method focused while it is switched on. The caret is painted after
// the frame in the drawing area's own draw pass, so the frame's present path
// stays as it is.
#include <gtk/gtk.h>

#include <algorithm>

#include "Platform/Caret.h"
#include "Platform/Desktop/DesktopDrivers.h"
#include "Platform/Desktop/DesktopWindowInternal.h"

namespace plat::desktop {
namespace {

// The time between two toggles, so a full cycle of on and off takes 1060 ms.
constexpr guint kBlinkMs = 530;

// Works from a copy of the last state and is attached to one drawing area at a time. The draw
// handler and the blink timer hold a raw pointer to this object, so Detach has to remove both
// before it is destroyed.
class DesktopCaret final : public CaretDriver {
 public:
  ~DesktopCaret() override {
    Detach();
    if (m_im) g_object_unref(m_im);
  }

  void Update(const CaretState& state) override {
    // Queues the old rectangle while m_state still describes it; otherwise a moved caret would
    // stay painted at its former place until something else redrew it.
    Invalidate();
    m_state = state;
    if (!state.window) {
      Detach();
      return;
    }
    GtkWidget *window = nullptr, *area = nullptr;
    if (!GetWindowWidgets(state.window, &window, &area)) return;
    if (area != m_area) {
      Detach();
      m_area = area;
      // If the area is destroyed first, the weak pointer sets m_area to null, so later calls do
      // not touch a dead widget.
      g_object_add_weak_pointer(G_OBJECT(m_area), reinterpret_cast<gpointer*>(&m_area));
      m_drawId = g_signal_connect_after(m_area, "draw", G_CALLBACK(OnDraw), this);
    }
    // Each update starts in the visible phase, so a caret that is being moved does not vanish. A
    // running timer is kept and not started again.
    m_on = true;
    if (state.shown && !m_blinkId) m_blinkId = g_timeout_add(kBlinkMs, OnBlink, this);
    if (!state.shown && m_blinkId) {
      g_source_remove(m_blinkId);
      m_blinkId = 0;
    }
    Invalidate();
    PlaceInputMethod();
  }

  void SetInputMethod(WindowHandle window, bool on, const CaretState& state) override {
    m_state = state;
    GtkWidget *top = nullptr, *area = nullptr;
    if (!GetWindowWidgets(window, &top, &area)) return;
    if (!m_im) m_im = gtk_im_multicontext_new();
    if (on) {
      // The context is given the area's window before it takes the focus; switching off goes in
      // the reverse order.
      gtk_im_context_set_client_window(m_im, gtk_widget_get_window(area));
      gtk_im_context_focus_in(m_im);
      PlaceInputMethod();
    } else {
      gtk_im_context_focus_out(m_im);
      gtk_im_context_set_client_window(m_im, nullptr);
    }
  }

 private:
  // The caret's rectangle in drawing-area pixels.
  bool AreaRect(GdkRectangle* out) const {
    FrameViewport v{};
    if (!m_state.window || !GetFrameViewport(m_state.window, &v) || v.frameWidth <= 0 || v.frameHeight <= 0)
      return false;
    // Scales frame to area coordinates, multiplying in 64 bits: a frame 640 wide shown 1280 wide
    // from left 10 puts x 100 at 210.
    const auto mapX = [&](int32_t x) { return v.left + static_cast<int>(static_cast<int64_t>(x) * v.width / v.frameWidth); };
    const auto mapY = [&](int32_t y) { return v.top + static_cast<int>(static_cast<int64_t>(y) * v.height / v.frameHeight); };
    out->x = mapX(m_state.x);
    out->y = mapY(m_state.y);
    // The size is the distance between both mapped edges, so it rounds as the positions do. The
    // minimum of 1 keeps a thin caret visible in a shrunken frame.
    out->width = std::max(1, mapX(m_state.x + m_state.width) - out->x);
    out->height = std::max(1, mapY(m_state.y + m_state.height) - out->y);
    return true;
  }

  void Invalidate() {
    GdkRectangle r;
    if (m_area && AreaRect(&r)) gtk_widget_queue_draw_area(m_area, r.x, r.y, r.width, r.height);
  }

  void PlaceInputMethod() {
    GdkRectangle r;
    // Candidate windows are placed by this rectangle, so it is sent again whenever the caret
    // changes while the input method is on.
    if (m_im && m_state.inputMethodOn && AreaRect(&r)) gtk_im_context_set_cursor_location(m_im, &r);
  }

  void Detach() {
    if (m_blinkId) g_source_remove(m_blinkId);
    m_blinkId = 0;
    // A destroyed area has taken its handlers with it, so only a living one is disconnected.
    if (m_area) {
      g_signal_handler_disconnect(m_area, m_drawId);
      g_object_remove_weak_pointer(G_OBJECT(m_area), reinterpret_cast<gpointer*>(&m_area));
    }
    m_area = nullptr;
    m_drawId = 0;
  }

  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* c = static_cast<DesktopCaret*>(self);
    GdkRectangle r;
    if (!c->m_state.shown || !c->m_on || !c->AreaRect(&r)) return FALSE;
    // Inverted, as a text caret is, so it shows over any colour.
    cairo_save(cr);
    // Difference with white turns each channel into 1 minus its value: 0.2 becomes 0.8.
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
    cairo_restore(cr);
    // FALSE lets the draw signal go on to other handlers.
    return FALSE;
  }

  static gboolean OnBlink(gpointer self) {
    auto* c = static_cast<DesktopCaret*>(self);
    c->m_on = !c->m_on;
    // Both phases redraw the same rectangle; in the off phase OnDraw paints nothing, so the bare
    // frame shows again.
    c->Invalidate();
    return G_SOURCE_CONTINUE;
  }

  CaretState m_state;
  GtkWidget* m_area = nullptr;
  gulong m_drawId = 0;
  guint m_blinkId = 0;
  bool m_on = true;
  GtkIMContext* m_im = nullptr;
};

}  // namespace

std::unique_ptr<CaretDriver> MakeCaretDriver() { return std::make_unique<DesktopCaret>(); }

}  // namespace plat::desktop
