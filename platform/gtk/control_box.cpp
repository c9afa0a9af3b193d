/*
 * Defines an event-box type whose class installs the control accessible type. It also ties a
 * ControlWidget to its outermost GtkWidget through object data under one fixed key. owningControl
 * climbs from any inner widget to the nearest marked one, so a lookup only succeeds after
 * markControlWidget has run.
 */
#include "platform/gtk/control_box.h"

namespace ui::gtkview {

namespace {

const char* const controlKey = "zorvane-control";

struct ZvControlBox {
    GtkEventBox parent;
};

struct ZvControlBoxClass {
    GtkEventBoxClass parentClass;
};

G_DEFINE_TYPE(ZvControlBox, zv_control_box, GTK_TYPE_EVENT_BOX)

void zv_control_box_class_init(ZvControlBoxClass* klass)
{
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), controlAccessibleType());
}

void zv_control_box_init(ZvControlBox*) {}

} // namespace

GtkWidget* newControlBox(bool visibleWindow)
{
    GtkWidget* box = GTK_WIDGET(g_object_new(zv_control_box_get_type(), nullptr));
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), visibleWindow);
    return box;
}

void markControlWidget(GtkWidget* outer, ControlWidget* cw) { g_object_set_data(G_OBJECT(outer), controlKey, cw); }

ControlWidget* controlOfOuter(GtkWidget* widget)
{
    return widget != nullptr ? static_cast<ControlWidget*>(g_object_get_data(G_OBJECT(widget), controlKey)) : nullptr;
}

ControlWidget* owningControl(GtkWidget* widget)
{
    // Walks parent links until the first widget that carries the key; the widget itself is checked
    // first.
    for (; widget != nullptr; widget = gtk_widget_get_parent(widget)) {
        if (ControlWidget* cw = controlOfOuter(widget))
            return cw;
    }
    return nullptr;
}

} // namespace ui::gtkview
