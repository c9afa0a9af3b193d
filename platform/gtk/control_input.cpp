#include <cmath>

#include "platform/gtk/control_box.h"
#include "platform/gtk/control_widget.h"
#include "platform/gtk/key_codes.h"
#include "platform/gtk/model_calls.h"
#include "platform/gtk/window_renderer.h"

namespace ui::gtkview {

namespace {

// A control's own surface takes its events; an interactive widget (entry, list, button...) reports
// them and then does its own work with them.
bool passive(const ControlWidget& cw, GtkWidget* source) { return source == cw.outer; }

bool listening(const ControlWidget& cw) { return !cw.renderer.closing(); }

// The event's place in the control's client coordinates, from screen coordinates so that it holds
// whichever inner window of the widget got the event.
void clientPoint(const ControlWidget& cw, const GdkEvent* event, int& x, int& y)
{
    double rootX = 0;
    double rootY = 0;
    gdk_event_get_root_coords(event, &rootX, &rootY);
    int originX = 0;
    int originY = 0;
    if (GdkWindow* window = gtk_widget_get_window(cw.outer))
        gdk_window_get_origin(window, &originX, &originY);
    if (!gtk_widget_get_has_window(cw.outer)) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(cw.outer, &allocation);
        originX += allocation.x;
        originY += allocation.y;
    }
    x = static_cast<int>(std::floor(rootX)) - originX;
    y = static_cast<int>(std::floor(rootY)) - originY;
}

// A left button event on a listening control, reported at client coordinates with the keys held.
template <typename Report>
gboolean reportLeftButton(GtkWidget* source, GdkEventButton* event, gpointer data, Report report)
{
    auto* cw = static_cast<ControlWidget*>(data);
    const bool swallow = passive(*cw, source);
    if (!listening(*cw) || event->button != 1)
        return swallow;
    int x = 0;
    int y = 0;
    clientPoint(*cw, reinterpret_cast<GdkEvent*>(event), x, y);
    reportToModel([&] { report(cw->control, x, y, keyStateOf(event->state)); });
    return swallow;
}

gboolean pressed(GtkWidget* source, GdkEventButton* event, gpointer data)
{
    // The extra event GDK sends for a third press goes by: each press came as a single one too.
    return reportLeftButton(source, event, data, [event](Control& control, int x, int y, int keys) {
        if (event->type == GDK_2BUTTON_PRESS)
            control.userDoubleClick(x, y, keys);
        else if (event->type == GDK_BUTTON_PRESS)
            control.userPressLeft(x, y, keys);
    });
}

gboolean released(GtkWidget* source, GdkEventButton* event, gpointer data)
{
    return reportLeftButton(source, event, data,
                            [](Control& control, int x, int y, int keys) { control.userReleaseLeft(x, y, keys); });
}

gboolean moved(GtkWidget* source, GdkEventMotion* event, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    const bool swallow = passive(*cw, source);
    if (!listening(*cw))
        return swallow;
    int x = 0;
    int y = 0;
    clientPoint(*cw, reinterpret_cast<GdkEvent*>(event), x, y);
    reportToModel([&] { cw->control.userMoveMouse(x, y, keyStateOf(event->state)); });
    return swallow;
}

// Notches: +1 for each step away from the user, -1 towards; smooth deltas add up to whole steps.
int notchesOf(ControlWidget& cw, const GdkEventScroll* event)
{
    switch (event->direction) {
    case GDK_SCROLL_UP: return 1;
    case GDK_SCROLL_DOWN: return -1;
    case GDK_SCROLL_SMOOTH: {
        cw.scrollRest -= event->delta_y;
        const int notches = static_cast<int>(std::trunc(cw.scrollRest));
        cw.scrollRest -= notches;
        return notches;
    }
    default: return 0;
    }
}

gboolean scrolled(GtkWidget* source, GdkEventScroll* event, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    // The widget's own scrolling goes on after the wheel event has been reported.
    const bool swallow = passive(*cw, source);
    if (!listening(*cw))
        return swallow;
    const int notches = notchesOf(*cw, event);
    if (notches != 0)
        reportToModel([&] { cw->control.userScrollWheel(notches, keyStateOf(event->state)); });
    return swallow;
}

// Enter or Space on a list view does what a click on the row under the cursor does.
bool activateCursorRow(ControlWidget& cw)
{
    GtkTreePath* path = nullptr;
    gtk_tree_view_get_cursor(GTK_TREE_VIEW(cw.inner), &path, nullptr);
    if (path == nullptr)
        return false;
    const int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    reportToModel([&] { cw.control.userSelectRow(row); });
    return true;
}

gboolean keyPressed(GtkWidget* source, GdkEventKey* event, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    const int key = virtualKeyOf(event->keyval);
    if (!listening(*cw) || key == 0)
        return FALSE;
    // Keys go up from the focused widget through its containers: a container does not take those
    // of a control inside it.
    GtkWidget* top = gtk_widget_get_toplevel(source);
    GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
    const ControlWidget* owner = focus != nullptr ? owningControl(focus) : nullptr;
    if (owner != nullptr && owner != cw)
        return FALSE;
    bool handled = false;
    reportToModel([&] { handled = cw->control.userPressKey(key, keyStateOf(event->state)); });
    if (!handled && listening(*cw) && cw->control.kind() == ControlKind::ListView &&
        (key == KeyEnter || key == KeySpace))
        handled = activateCursorRow(*cw);
    // What the model did with the key, the widget does not do again.
    return handled;
}

gboolean stop(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

} // namespace

void connectInput(ControlWidget& cw, GtkWidget* source, bool keys)
{
    gtk_widget_add_events(source, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK);
    g_signal_connect(source, "button-press-event", G_CALLBACK(pressed), &cw);
    g_signal_connect(source, "button-release-event", G_CALLBACK(released), &cw);
    g_signal_connect(source, "motion-notify-event", G_CALLBACK(moved), &cw);
    g_signal_connect(source, "scroll-event", G_CALLBACK(scrolled), &cw);
    if (keys)
        g_signal_connect(source, "key-press-event", G_CALLBACK(keyPressed), &cw);
}

void stopEventsAt(GtkWidget* outer)
{
    for (const char* signal : {"button-press-event", "button-release-event", "motion-notify-event", "scroll-event"})
        g_signal_connect(outer, signal, G_CALLBACK(stop), nullptr);
}

} // namespace ui::gtkview
