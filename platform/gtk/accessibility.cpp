#include <gtk/gtk-a11y.h>

#include "platform/gtk/control_box.h"
#include "platform/gtk/control_widget.h"
#include "platform/gtk/model_calls.h"
#include "platform/gtk/utf8_text.h"
#include "platform/gtk/window_renderer.h"

namespace ui::gtkview {

namespace {

bool isLabel(ControlKind kind)
{
    return kind == ControlKind::Label || kind == ControlKind::TransparentLabel || kind == ControlKind::HyperlinkLabel;
}

AtkRole roleOf(const Control& control)
{
    switch (control.kind()) {
    case ControlKind::HyperlinkLabel: return ATK_ROLE_LINK;
    // A label that acts when pressed (the exit area, the "—" that makes the player compact) is a
    // button to whoever cannot see it.
    case ControlKind::Label:
    case ControlKind::TransparentLabel:
        // A notice is announced by screen readers when it shows, as the desktop's notifications are.
        if (control.properties().announces)
            return ATK_ROLE_NOTIFICATION;
        return control.activatable() ? ATK_ROLE_PUSH_BUTTON : ATK_ROLE_LABEL;
    case ControlKind::PictureBox: return control.children().empty() ? ATK_ROLE_IMAGE : ATK_ROLE_PANEL;
    // The tab control shows no tabs: it is the frame of whichever page is shown.
    case ControlKind::TabControl: return ATK_ROLE_PANEL;
    case ControlKind::ListBox:
    case ControlKind::ListView: return ATK_ROLE_LIST;
    case ControlKind::WebBrowser: return ATK_ROLE_PANEL;
    default: return ATK_ROLE_INVALID; // the widget's own role
    }
}

GtkWidget* accessibleWidget(const ControlWidget& cw)
{
    switch (cw.control.kind()) {
    case ControlKind::TabControl:
    case ControlKind::PictureBox:
    case ControlKind::Label:
    case ControlKind::TransparentLabel:
    case ControlKind::HyperlinkLabel:
    case ControlKind::WebBrowser: return cw.outer;
    default: return cw.inner != nullptr ? cw.inner : cw.outer;
    }
}

// ---- The accessible of control boxes and placement boxes.

struct ZvControlAccessible {
    GtkContainerAccessible parent;
};

struct ZvControlAccessibleClass {
    GtkContainerAccessibleClass parentClass;
};

void initAction(AtkActionIface* iface);

G_DEFINE_TYPE_WITH_CODE(ZvControlAccessible, zv_control_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, initAction))

ControlWidget* controlOf(gpointer accessible)
{
    return controlOfOuter(gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)));
}

// A label is read by its name; the label widget inside is not a child of its own.
bool hidesChildren(gpointer accessible)
{
    const ControlWidget* cw = controlOf(accessible);
    return cw != nullptr && isLabel(cw->control.kind());
}

gint childCount(AtkObject* accessible)
{
    if (hidesChildren(accessible))
        return 0;
    return ATK_OBJECT_CLASS(zv_control_accessible_parent_class)->get_n_children(accessible);
}

AtkObject* childAt(AtkObject* accessible, gint index)
{
    if (hidesChildren(accessible))
        return nullptr;
    return ATK_OBJECT_CLASS(zv_control_accessible_parent_class)->ref_child(accessible, index);
}

// A control the mouse acts on has one action, "click": it does what the keyboard's Enter does.
bool clickable(gpointer accessible)
{
    const ControlWidget* cw = controlOf(accessible);
    return cw != nullptr && cw->control.activatable() && cw->control.children().empty();
}

gint actionCount(AtkAction* action) { return clickable(action) ? 1 : 0; }

const gchar* actionName(AtkAction* action, gint index) { return index == 0 && clickable(action) ? "click" : nullptr; }

// The action returns at once; the control is activated from the main loop, as its handler may wait
// for the network.
gboolean activateLater(gpointer data)
{
    auto* widget = static_cast<GtkWidget*>(data);
    ControlWidget* cw = controlOfOuter(widget);
    if (cw != nullptr && !cw->renderer.closing())
        reportToModel([&] { cw->control.userActivate(0); });
    return G_SOURCE_REMOVE;
}

gboolean doAction(AtkAction* action, gint index)
{
    if (index != 0 || !clickable(action))
        return FALSE;
    // The idle task holds the widget until it has run.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, activateLater, g_object_ref(gtk_accessible_get_widget(GTK_ACCESSIBLE(action))),
                    g_object_unref);
    return TRUE;
}

void initAction(AtkActionIface* iface)
{
    iface->get_n_actions = actionCount;
    iface->get_name = actionName;
    iface->do_action = doAction;
}

void zv_control_accessible_class_init(ZvControlAccessibleClass* klass)
{
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = childCount;
    object->ref_child = childAt;
}

void zv_control_accessible_init(ZvControlAccessible*) {}

} // namespace

GType controlAccessibleType() { return zv_control_accessible_get_type(); }

AtkObject* accessibleOf(const ControlWidget& cw) { return gtk_widget_get_accessible(accessibleWidget(cw)); }

void applyAccessibility(ControlWidget& cw)
{
    // The form name stays reachable as the accessible's ID: tests and automation find controls by it.
    const std::string name = gbkToUtf8ForScreen(cw.control.accessibleName());
    const std::string id = gbkToUtf8ForScreen(cw.control.accessibleId());
    const AtkRole role = roleOf(cw.control);
    AtkObject* accessible = accessibleOf(cw);
    if (accessible == nullptr)
        return;
    atk_object_set_name(accessible, name.c_str());
    atk_object_set_accessible_id(accessible, id.c_str());
    if (role != ATK_ROLE_INVALID)
        atk_object_set_role(accessible, role);
    // The web page is named too, once its view is made: a reader that enters it is told what it is.
    if (cw.control.kind() == ControlKind::WebBrowser && cw.inner != nullptr) {
        if (AtkObject* page = gtk_widget_get_accessible(cw.inner))
            atk_object_set_name(page, name.c_str());
    }
}

} // namespace ui::gtkview
