/*
 * Places each child at a rectangle stored on it, ignoring GtkFixed's own positions, and lets the
 * box ask for no size. placeChild stores the rectangle on the child and queues a resize; the box's
 * size_allocate then reads it back for every visible child. A paint order stored on the box by
 * setPaintOrder decides the order its draw handler paints children in, unlisted children first.
 */
#include "platform/gtk/placement_box.h"

#include "platform/gtk/control_box.h"

#include <algorithm>
#include <climits>
#include <map>

namespace ui::gtkview {

namespace {

// Rectangle relative to the box's client area, kept on the child as object data; a width or height
// of zero or less means the child gets no real place.
struct PlacementRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Object-data keys: the first is set on each child, the second on the box.
const char* const rectKey = "zorvane-placement";
const char* const paintOrderKey = "zorvane-paint-order";

using PaintOrder = std::map<GtkWidget*, int>; // child to rank, 0 topmost

// The GtkFixed instance must be the first member so GObject can cast between the two.
struct ZvPlacementBox {
    GtkFixed parent;
};

// As with the instance, the parent class struct comes first.
struct ZvPlacementBoxClass {
    GtkFixedClass parentClass;
};

// Generates zv_placement_box_get_type, which expects the class_init and init functions below.
G_DEFINE_TYPE(ZvPlacementBox, zv_placement_box, GTK_TYPE_FIXED)

void preferredNothing(GtkWidget*, gint* minimum, gint* natural)
{
    *minimum = 0;
    *natural = 0;
}

// Called for every child of the box; hidden children keep their old allocation.
void allocateChild(GtkWidget* child, gpointer data)
{
    auto* origin = static_cast<GdkPoint*>(data);
    if (!gtk_widget_get_visible(child))
        return;
    auto* rect = static_cast<PlacementRect*>(g_object_get_data(G_OBJECT(child), rectKey));
    // GTK 3 expects a widget to be measured before it is allocated; the size itself is not used.
    GtkRequisition ignored;
    gtk_widget_get_preferred_size(child, &ignored, nullptr);
    // GTK allocates at least 1 x 1: a child of no size goes just outside the box, where the box clips it.
    GtkAllocation place{origin->x - 1, origin->y - 1, 1, 1};
    // Example: a rect of {10, 20, 0, 30} fails the width test, so the child stays at 1 x 1 just
    // above and left of the origin.
    if (rect != nullptr && rect->width > 0 && rect->height > 0)
        place = GtkAllocation{origin->x + rect->left, origin->y + rect->top, rect->width, rect->height};
    gtk_widget_size_allocate(child, &place);
}

// Replaces GtkFixed's allocation outright, so positions given to gtk_fixed_put have no effect
// after this runs.
void allocate(GtkWidget* widget, GtkAllocation* allocation)
{
    gtk_widget_set_allocation(widget, allocation);
    // Without a window of its own, children are placed in the parent window's coordinates: a box
    // at (40, 30) puts a child with left 5 at x 45. With its own window they are relative to that
    // window, so the origin is (0, 0).
    GdkPoint origin{allocation->x, allocation->y};
    if (gtk_widget_get_has_window(widget)) {
        origin = GdkPoint{0, 0};
        // Before realization there is no GdkWindow to move.
        if (gtk_widget_get_realized(widget))
            gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y, allocation->width,
                                   allocation->height);
    }
    gtk_container_forall(GTK_CONTAINER(widget), allocateChild, &origin);
}

void collectChild(GtkWidget* child, gpointer children)
{
    static_cast<std::vector<GtkWidget*>*>(children)->push_back(child);
}

// Paints the children bottom-most first, so that a control above another covers it.
gboolean paintInOrder(GtkWidget* widget, cairo_t* cr)
{
    // forall also reaches internal children, so every child is painted.
    std::vector<GtkWidget*> children;
    gtk_container_forall(GTK_CONTAINER(widget), collectChild, &children);
    // Example: order {A: 0, B: 1} with children C, B, A sorts to C (INT_MAX), B, A, so A is
    // painted last and covers the others. stable_sort keeps unlisted children in container order.
    if (const auto* order = static_cast<const PaintOrder*>(g_object_get_data(G_OBJECT(widget), paintOrderKey))) {
        auto depth = [order](GtkWidget* child) {
            auto found = order->find(child);
            return found == order->end() ? INT_MAX : found->second;
        };
        std::stable_sort(children.begin(), children.end(),
                         [&](GtkWidget* a, GtkWidget* b) { return depth(a) > depth(b); });
    }
    for (GtkWidget* child : children)
        gtk_container_propagate_draw(GTK_CONTAINER(widget), child, cr);
    // FALSE lets later draw handlers, such as the focus ring, run too.
    return FALSE;
}

void zv_placement_box_class_init(ZvPlacementBoxClass* klass)
{
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->draw = paintInOrder;
    widget->get_preferred_width = preferredNothing;
    widget->get_preferred_height = preferredNothing;
    widget->size_allocate = allocate;
    // The box uses the accessible type that controlAccessibleType returns.
    gtk_widget_class_set_accessible_type(widget, controlAccessibleType());
}

void zv_placement_box_init(ZvPlacementBox*) {}

} // namespace

GtkWidget* newPlacementBox(bool ownWindow)
{
    auto* box = GTK_WIDGET(g_object_new(zv_placement_box_get_type(), nullptr));
    // Set before the box is realized, since realization reads it to decide whether to make a
    // window.
    gtk_widget_set_has_window(box, ownWindow);
    return box;
}

// Replaces any earlier order; the old map is freed by its destroy function. A child listed twice
// keeps its first (topmost) rank.
void setPaintOrder(GtkWidget* box, const std::vector<GtkWidget*>& topmostFirst)
{
    auto* order = new PaintOrder;
    for (GtkWidget* child : topmostFirst)
        order->emplace(child, static_cast<int>(order->size()));
    g_object_set_data_full(G_OBJECT(box), paintOrderKey, order, [](gpointer p) { delete static_cast<PaintOrder*>(p); });
    gtk_widget_queue_draw(box);
}

void placeChild(GtkWidget* box, GtkWidget* child, int left, int top, int width, int height)
{
    auto* rect = static_cast<PlacementRect*>(g_object_get_data(G_OBJECT(child), rectKey));
    if (rect == nullptr) {
        rect = new PlacementRect;
        // Made once per child and freed with the child.
        g_object_set_data_full(G_OBJECT(child), rectKey, rect, [](gpointer p) { delete static_cast<PlacementRect*>(p); });
    }
    *rect = PlacementRect{left, top, width, height};
    // A child that already has a parent is not added again; only its stored rectangle changes.
    if (gtk_widget_get_parent(child) == nullptr)
        gtk_fixed_put(GTK_FIXED(box), child, left, top);
    // The resize climbs to the box, whose allocate then applies the new rectangle.
    gtk_widget_queue_resize(child);
}

} // namespace ui::gtkview
