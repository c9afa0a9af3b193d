/*
 * Asks a yes/no question inside a window and blocks until it is answered. ask lays a dimmed
 * backdrop over the overlay's child, holding a card with the title, icon, text, Cancel and OK. It
 * grabs input to the backdrop and runs a nested main loop. The Asking record lives on ask's stack
 * and reaches every click, key and destroy handler as user data; each handler stores an answer and
 * stops the loop. While the loop runs, the backdrop is stored on the toplevel under a key that
 * openIn tests; afterwards ask clears that key, removes the backdrop and gives the focus back.
 */
#include "platform/gtk/window_question.h"

#include "platform/gtk/g_owned.h"

namespace ui::gtkview {

namespace {

// ask stores the backdrop under this key on the toplevel while the loop runs, and openIn only
// tests it against null.
constexpr const char* openKey = "zorvane-window-question";

// The toolkit's light dialog colours, whatever the theme: the card looks like the message boxes
// that X11 sessions show.
constexpr const char* questionCss = "#question-backdrop { background-color: rgba(0, 0, 0, 0.45); }\n"
                                    "#question-card { background-color: #F6F5F4; color: #2E3436;"
                                    " border: 1px solid rgba(0, 0, 0, 0.35); border-radius: 8px; padding: 14px 18px; }\n"
                                    "#question-title { font-weight: bold; }\n";

// The backdrop and both buttons are destroyed before ask returns, so none of the handlers that
// hold this record outlives it.
struct Asking {
    GMainLoop* loop = nullptr;
    GtkWidget* cancel = nullptr;
    GtkWidget* ok = nullptr;
    bool answer = false;
};

// Every handler ends here: the answer is stored, and the loop run by ask is stopped if it still
// runs, so ask can return the answer.
void answer(Asking& asking, bool ok)
{
    asking.answer = ok;
    if (g_main_loop_is_running(asking.loop))
        g_main_loop_quit(asking.loop);
}

void okClicked(GtkButton*, gpointer asking) { answer(*static_cast<Asking*>(asking), true); }

void cancelClicked(GtkButton*, gpointer asking) { answer(*static_cast<Asking*>(asking), false); }

// The window goes (the program ends meanwhile): the question is answered as Cancel.
void backdropGone(GtkWidget*, gpointer asking) { answer(*static_cast<Asking*>(asking), false); }

// Bound to the backdrop, which holds the grab. Keys not handled here, such as Enter, return FALSE
// and go on to the focused button.
gboolean keyPressed(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto& asking = *static_cast<Asking*>(data);
    switch (event->keyval) {
    case GDK_KEY_Escape: answer(asking, false); return TRUE;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_Left:
    case GDK_KEY_Right:
        // With only two buttons, every focus key toggles between them: if OK has the focus, Cancel
        // gets it; if Cancel or anything else has it, OK does.
        gtk_widget_grab_focus(gtk_widget_has_focus(asking.ok) ? asking.cancel : asking.ok);
        return TRUE;
    default: return FALSE;
    }
}

// The id selectors in questionCss match this name. The provider is added only to this widget's own
// style context, so its rules do not restyle the rest of the window.
void style(GtkWidget* widget, GtkCssProvider* css, const char* name)
{
    gtk_widget_set_name(widget, name);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The label wraps at about 40 characters and is left-aligned, so a long text grows the card
// downward rather than sideways.
GtkWidget* newLabel(const std::string& text, GtkCssProvider* css, const char* name)
{
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    style(label, css, name);
    return label;
}

// The card: the title over the icon and the text, the buttons under them, Cancel then OK.
GtkWidget* newCard(const std::string& text, const std::string& title, Asking& asking, GtkCssProvider* css)
{
    GtkWidget* card = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
    style(card, css, "question-card");
    // Centred both ways, the card keeps its natural size instead of stretching over the whole
    // backdrop.
    gtk_widget_set_halign(card, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(card, GTK_ALIGN_CENTER);
    GtkWidget* heading = newLabel(title, css, "question-title");
    gtk_widget_set_halign(heading, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(card), heading, FALSE, FALSE, 0);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 14);
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), newLabel(text, css, "question-text"), TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(card), row, FALSE, FALSE, 0);

    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_EXPAND);
    // The buttons are kept in the record so that keyPressed can switch between them and ask can
    // focus OK first.
    asking.cancel = gtk_button_new_with_label("Cancel");
    asking.ok = gtk_button_new_with_label("OK");
    gtk_container_add(GTK_CONTAINER(buttons), asking.cancel);
    gtk_container_add(GTK_CONTAINER(buttons), asking.ok);
    g_signal_connect(asking.cancel, "clicked", G_CALLBACK(cancelClicked), &asking);
    g_signal_connect(asking.ok, "clicked", G_CALLBACK(okClicked), &asking);
    gtk_box_pack_start(GTK_BOX(card), buttons, FALSE, FALSE, 0);

    // A screen reader hears an alert: its title, then its text.
    AtkObject* accessible = gtk_widget_get_accessible(card);
    atk_object_set_role(accessible, ATK_ROLE_ALERT);
    atk_object_set_name(accessible, title.c_str());
    atk_object_set_description(accessible, text.c_str());
    return card;
}

} // namespace

bool WindowQuestion::openIn(GtkWidget* window) { return g_object_get_data(G_OBJECT(window), openKey) != nullptr; }

bool WindowQuestion::ask(GtkOverlay* overlay, const std::string& text, const std::string& title)
{
    // Held until the question is gone, if the window goes meanwhile.
    const auto window = GOwned<GtkWidget>::share(gtk_widget_get_toplevel(GTK_WIDGET(overlay)));
    // The style contexts hold their own reference to the provider, so it outlives this local
    // handle for as long as the widgets need it.
    const auto css = GOwned<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(), questionCss, -1, nullptr);
    Asking asking;
    asking.loop = g_main_loop_new(nullptr, FALSE);

    // The backdrop covers the client area and has a window of its own: the pointer reaches nothing
    // under it.
    GtkWidget* backdrop = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(backdrop), FALSE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(backdrop), FALSE);
    GtkWidget* dim = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    style(dim, css.get(), "question-backdrop");
    gtk_container_add(GTK_CONTAINER(backdrop), dim);
    GtkWidget* card = newCard(text, title, asking, css.get());
    gtk_widget_set_vexpand(card, TRUE);
    gtk_box_pack_start(GTK_BOX(dim), card, TRUE, TRUE, 0);
    g_signal_connect(backdrop, "key-press-event", G_CALLBACK(keyPressed), &asking);
    // The id is kept so that ask can disconnect this handler before destroying the backdrop
    // itself; otherwise that destruction would call backdropGone after the loop.
    const gulong goneHandler = g_signal_connect(backdrop, "destroy", G_CALLBACK(backdropGone), &asking);
    gtk_overlay_add_overlay(overlay, backdrop);
    gtk_widget_show_all(backdrop);

    // What had the focus gets it back once the question is answered, unless it went meanwhile.
    GtkWidget* focus = GTK_IS_WINDOW(window.get()) ? gtk_window_get_focus(GTK_WINDOW(window.get())) : nullptr;
    // The weak pointer sets focus to null if the widget is destroyed while the question is open.
    if (focus != nullptr)
        g_object_add_weak_pointer(G_OBJECT(focus), reinterpret_cast<gpointer*>(&focus));
    // This is set before the loop runs, so the window's own key handling stands aside for the
    // whole time the question is open.
    g_object_set_data(G_OBJECT(window.get()), openKey, backdrop);
    // The grab sends input meant for other widgets of the program to the backdrop.
    gtk_grab_add(backdrop);
    gtk_widget_grab_focus(asking.ok);

    // This extra reference keeps the backdrop object valid even if GTK destroys it together with
    // the window, so the calls after the loop still act on a live object.
    const GOwned<GtkWidget> backdropHold = GOwned<GtkWidget>::share(backdrop);
    // The nested loop blocks here until one of the handlers calls answer.
    g_main_loop_run(asking.loop);

    g_object_set_data(G_OBJECT(window.get()), openKey, nullptr);
    if (g_signal_handler_is_connected(backdrop, goneHandler)) // not when the window went: GTK let go of it
        g_signal_handler_disconnect(backdrop, goneHandler);
    gtk_grab_remove(backdrop);
    gtk_widget_destroy(backdrop);
    g_main_loop_unref(asking.loop);
    if (focus != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(focus), reinterpret_cast<gpointer*>(&focus));
        // The focus goes back only if the widget is still inside the same toplevel.
        if (gtk_widget_get_toplevel(focus) == window.get())
            gtk_widget_grab_focus(focus);
    }
    return asking.answer;
}

} // namespace ui::gtkview
