/*
 * Builds the GTK widgets for each kind of control and wires their signals back to the model.
 * buildControlWidget picks a builder by kind, marks the outer widget as the control's, adds the
 * focus ring, then replays a fixed list of properties through syncProperty so the widgets start in
 * the model's state. Handlers report user actions through reportToModel but stay silent while
 * syncing is above zero or the renderer is closing, so values the renderer writes in are not
 * echoed back. A web browser's view is made late, on first showing or first address.
 */
#include "platform/gtk/control_widget.h"

#include "platform/gtk/control_box.h"
#include "platform/gtk/g_owned.h"
#include "platform/gtk/model_calls.h"
#include "platform/gtk/placement_box.h"
#include "platform/gtk/utf8_text.h"
#include "platform/gtk/web_engine.h"
#include "platform/gtk/window_renderer.h"
#include "platform/ui/integer_input.h"

namespace ui::gtkview {

ControlWidget::~ControlWidget() { picture.reset(); }

namespace {

// Pointer events asked for by every event box built here; enter and leave are what hyperlink
// labels need for hover.
constexpr GdkEventMask mouseEvents = static_cast<GdkEventMask>(
    GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK |
    GDK_SMOOTH_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);

// The model is told nothing while the renderer writes into the widgets or while the window is
// closing.
bool quiet(const ControlWidget& cw) { return cw.syncing > 0 || cw.renderer.closing(); }

GtkWidget* eventBox(bool visibleWindow)
{
    GtkWidget* box = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), visibleWindow);
    gtk_widget_add_events(box, mouseEvents);
    return box;
}

// An interactive widget wrapped in an event box of its own, which keeps its window in the stacking
// order and keeps its unhandled events from the container's control.
void wrap(ControlWidget& cw, GtkWidget* child)
{
    cw.outer = eventBox(true);
    stopEventsAt(cw.outer);
    // Only the child is shown here: the outer box's visibility follows the model's Visible
    // property, synced after building.
    gtk_container_add(GTK_CONTAINER(cw.outer), child);
    gtk_widget_show_all(child);
}

GtkWidget* scrolled(GtkWidget* child)
{
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    // No horizontal scrollbar; the vertical one appears only when the content is taller than the
    // scroller.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scroller), child);
    return scroller;
}

// ---- Tab control and picture box: containers with a window of their own.

gboolean drawPictureBox(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    const ControlProperties& p = cw->control.properties();
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    // The back colour is 0xRRGGBB: 0x3366CC gives red 51/255 = 0.2, green 0.4, blue 0.8.
    if (p.backColor) {
        cairo_set_source_rgb(cr, ((*p.backColor >> 16) & 0xFF) / 255.0, ((*p.backColor >> 8) & 0xFF) / 255.0,
                             (*p.backColor & 0xFF) / 255.0);
        cairo_paint(cr);
    }
    // The picture goes over the background and under the border.
    cw->picture->paint(cr, width, height);
    if (p.border == BorderStyle::Single) {
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_set_line_width(cr, 1);
        // Half-pixel offsets put 1-pixel lines on pixel centres so they stay sharp: a 100-wide box
        // strokes x from 0.5 to 99.5.
        cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
        cairo_stroke(cr);
    } else if (p.border == BorderStyle::Sunken) {
        cairo_set_line_width(cr, 1);
        // Sunken: darker top and left edges, lighter bottom and right ones, so the box looks
        // pressed in.
        cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
        cairo_move_to(cr, 0.5, height - 0.5);
        cairo_line_to(cr, 0.5, 0.5);
        cairo_line_to(cr, width - 0.5, 0.5);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        cairo_move_to(cr, width - 0.5, 0.5);
        cairo_line_to(cr, width - 0.5, height - 0.5);
        cairo_line_to(cr, 0.5, height - 0.5);
        cairo_stroke(cr);
    }
    return FALSE; // the controls inside are drawn over the picture
}

void buildContainer(ControlWidget& cw, bool withPicture)
{
    // A container is one placement box with a window that serves as its outer and inner widget and
    // as the box its inner controls are placed into.
    cw.outer = cw.inner = cw.box = newPlacementBox(true);
    gtk_widget_add_events(cw.outer, mouseEvents);
    if (withPicture) {
        cw.picture = std::make_unique<PicturePainter>(cw.outer);
        g_signal_connect(cw.outer, "draw", G_CALLBACK(drawPictureBox), &cw);
    }
    // A picture that the mouse opens (a tile) takes the keyboard's focus too.
    gtk_widget_set_can_focus(cw.outer, withPicture && cw.control.activatable());
    // Containers report keys too; keyPressed leaves keys to an inner control that holds the focus.
    connectInput(cw, cw.outer, true);
}

// ---- Labels.

gboolean hoverLink(GtkWidget*, GdkEventCrossing* event, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    // Crossings to or from a child widget such as the label are not a real enter or leave, so the
    // underline stays.
    if (event->detail == GDK_NOTIFY_INFERIOR)
        return FALSE;
    cw->hovered = event->type == GDK_ENTER_NOTIFY;
    // Caption sync rebuilds the label's attributes from hovered.
    syncProperty(*cw, Property::Caption);
    return FALSE;
}

void handCursor(GtkWidget* widget, gpointer)
{
    // The GOwned drops this reference once the window holds the cursor.
    const auto cursor = GOwned<GdkCursor>::adopt(gdk_cursor_new_from_name(gtk_widget_get_display(widget), "pointer"));
    gdk_window_set_cursor(gtk_widget_get_window(widget), cursor.get());
}

void buildLabel(ControlWidget& cw)
{
    // A transparent label draws on its container and takes input through an input-only window.
    cw.outer = newControlBox(cw.control.kind() != ControlKind::TransparentLabel);
    gtk_widget_add_events(cw.outer, mouseEvents);
    // Only labels the model marks as activatable take keyboard focus.
    gtk_widget_set_can_focus(cw.outer, cw.control.activatable());
    cw.inner = gtk_label_new(nullptr);
    // Text sits at the left, vertically centred, and wraps at words or, inside a long word,
    // between characters.
    gtk_label_set_xalign(GTK_LABEL(cw.inner), 0);
    gtk_label_set_yalign(GTK_LABEL(cw.inner), 0.5);
    gtk_label_set_line_wrap(GTK_LABEL(cw.inner), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(cw.inner), PANGO_WRAP_WORD_CHAR);
    gtk_container_add(GTK_CONTAINER(cw.outer), cw.inner);
    gtk_widget_show(cw.inner);
    // Input is taken from the box, not the label, which has no window of its own.
    connectInput(cw, cw.outer, true);
    if (cw.control.kind() == ControlKind::HyperlinkLabel) {
        g_signal_connect(cw.outer, "enter-notify-event", G_CALLBACK(hoverLink), &cw);
        g_signal_connect(cw.outer, "leave-notify-event", G_CALLBACK(hoverLink), &cw);
        // Connected after realize, the first moment the box has a window to set a cursor on.
        g_signal_connect_after(cw.outer, "realize", G_CALLBACK(handCursor), nullptr);
    }
}

// ---- Edit box.

// Whether the box may hold `utf8` as typed: integer-only boxes take digits and "-" only, and the
// maximum length counts GBK characters.
bool mayHold(const ControlWidget& cw, const std::string& utf8)
{
    const ControlProperties& p = cw.control.properties();
    // The checks run on converted text, so limits count what the model stores.
    const std::string gbk = utf8ToGbkFromScreen(utf8);
    if (p.integerOnly && !isIntegerInputAllowed(gbk))
        return false;
    return fitsMaxLength(gbk, p.maxLength);
}

std::string insertedAt(const std::string& current, int characterOffset, const gchar* text, gint length)
{
    // The character offset becomes a byte split of the UTF-8 text: inserting "x" at offset 1 in
    // "é1" splits after the two bytes of é and gives "éx1".
    const gchar* at = g_utf8_offset_to_pointer(current.c_str(), characterOffset);
    const std::size_t split = static_cast<std::size_t>(at - current.c_str());
    // A negative length means the inserted text runs to its terminating NUL.
    const std::string inserted = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    return current.substr(0, split) + inserted + current.substr(split);
}

void filterEntryInsert(GtkEditable* editable, gchar* text, gint length, gint* position, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    // Text written in by the renderer is never filtered.
    if (cw->syncing > 0)
        return;
    const std::string current = gtk_entry_get_text(GTK_ENTRY(editable));
    // The whole text as it would be after the insert is tested, so a paste that breaks a limit is
    // refused entirely rather than cut short.
    if (!mayHold(*cw, insertedAt(current, *position, text, length))) {
        gtk_widget_error_bell(GTK_WIDGET(editable));
        // Stopping the emission cancels the insert before the entry applies it.
        g_signal_stop_emission_by_name(editable, "insert-text");
    }
}

std::string bufferText(GtkTextBuffer* buffer)
{
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    const GText text(gtk_text_buffer_get_text(buffer, &start, &end, FALSE));
    return text.get();
}

void filterBufferInsert(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint length, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    if (cw->syncing > 0)
        return;
    // The same test as for entries, at the insertion iterator's character offset in the buffer.
    if (!mayHold(*cw, insertedAt(bufferText(buffer), gtk_text_iter_get_offset(location), text, length)))
        g_signal_stop_emission_by_name(buffer, "insert-text");
}

void edited(ControlWidget& cw, const std::string& utf8)
{
    if (quiet(cw))
        return;
    reportToModel([&] { cw.control.userEditText(utf8ToGbkFromScreen(utf8)); });
    // The model may refuse or alter the edit; the widget is then rewritten, quietly, to show what
    // the model holds.
    if (gbkToUtf8ForScreen(cw.control.properties().text) != utf8)
        syncProperty(cw, Property::Text); // the model refused the edit: show what it holds
}

void entryChanged(GtkEditable* editable, gpointer data)
{
    edited(*static_cast<ControlWidget*>(data), gtk_entry_get_text(GTK_ENTRY(editable)));
}

void bufferChanged(GtkTextBuffer* buffer, gpointer data) { edited(*static_cast<ControlWidget*>(data), bufferText(buffer)); }

gboolean leftEdit(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    if (!quiet(*cw))
        reportToModel([&] { cw->control.userLeaveFocus(); });
    return FALSE;
}

} // namespace

// Builds (or rebuilds, when the box switches between one line and many) the edit widget.
void buildEditWidget(ControlWidget& cw)
{
    // The first build makes the outer box; a rebuild destroys only the old child (entry or
    // scroller) and keeps the outer box with its mark and placement.
    if (cw.outer == nullptr) {
        cw.outer = eventBox(true);
        stopEventsAt(cw.outer);
    } else if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(cw.outer))) {
        gtk_widget_destroy(old);
    }
    cw.builtMultiline = cw.control.properties().multiline;
    GtkWidget* child = nullptr;
    if (!cw.builtMultiline) {
        cw.inner = child = gtk_entry_new();
        // A natural width of one character lets the entry shrink to whatever bounds the model
        // gives.
        gtk_entry_set_width_chars(GTK_ENTRY(cw.inner), 1);
        g_signal_connect(cw.inner, "insert-text", G_CALLBACK(filterEntryInsert), &cw);
        g_signal_connect(cw.inner, "changed", G_CALLBACK(entryChanged), &cw);
    } else {
        cw.inner = gtk_text_view_new();
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(cw.inner), GTK_WRAP_WORD_CHAR);
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(cw.inner));
        // A text view's insert and change signals come from its buffer, not the view.
        g_signal_connect(buffer, "insert-text", G_CALLBACK(filterBufferInsert), &cw);
        g_signal_connect(buffer, "changed", G_CALLBACK(bufferChanged), &cw);
        child = scrolled(cw.inner);
    }
    // Connected to the inner widget, so for a multiline box the text view itself, not its
    // scroller.
    g_signal_connect(cw.inner, "focus-out-event", G_CALLBACK(leftEdit), &cw);
    connectInput(cw, cw.inner, true);
    gtk_container_add(GTK_CONTAINER(cw.outer), child);
    gtk_widget_show_all(child);
}

namespace {

// ---- List box, combo box, list view.

int selectedIndex(GtkTreeSelection* selection)
{
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    // Returns the selected row's index, or -1 when nothing is selected.
    if (!gtk_tree_selection_get_selected(selection, &model, &iter))
        return -1;
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    const int index = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return index;
}

void listSelectionChanged(GtkTreeSelection* selection, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    if (quiet(*cw))
        return;
    const int index = selectedIndex(selection);
    // Deselection and re-selecting the model's current item are not reported.
    if (index >= 0 && index != cw->control.properties().selection)
        reportToModel([&] { cw->control.userSelectItem(index); });
}

void buildListBox(ControlWidget& cw)
{
    cw.store = GOwned<GtkListStore>::adopt(gtk_list_store_new(1, G_TYPE_STRING));
    cw.inner = gtk_tree_view_new_with_model(GTK_TREE_MODEL(cw.store.get()));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(cw.inner), FALSE);
    // One text column bound to store column 0, with headers hidden.
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(cw.inner), -1, "", gtk_cell_renderer_text_new(), "text",
                                                0, nullptr);
    g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(cw.inner)), "changed",
                     G_CALLBACK(listSelectionChanged), &cw);
    connectInput(cw, cw.inner, true);
    wrap(cw, scrolled(cw.inner));
}

void comboChanged(GtkComboBox* combo, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    if (quiet(*cw))
        return;
    const int index = gtk_combo_box_get_active(combo);
    // -1, no active item, as after the items are cleared, is not reported.
    if (index >= 0)
        reportToModel([&] { cw->control.userSelectItem(index); });
}

void buildComboBox(ControlWidget& cw)
{
    cw.inner = gtk_combo_box_text_new();
    g_signal_connect(cw.inner, "changed", G_CALLBACK(comboChanged), &cw);
    connectInput(cw, cw.inner, true);
    wrap(cw, cw.inner);
}

// A click on the list view: the row under the pointer, or -1 off the rows.
gboolean listViewReleased(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    GtkTreeView* view = GTK_TREE_VIEW(widget);
    // Only clicks in the rows' area count; column headers have a window of their own.
    if (quiet(*cw) || event->button != 1 || event->window != gtk_tree_view_get_bin_window(view))
        return FALSE;
    int row = -1;
    GtkTreePath* path = nullptr;
    // The event's coordinates are relative to the bin window, as get_path_at_pos expects.
    if (gtk_tree_view_get_path_at_pos(view, static_cast<int>(event->x), static_cast<int>(event->y), &path, nullptr,
                                      nullptr, nullptr)) {
        row = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
    }
    // A click below the last row reports -1.
    reportToModel([&] { cw->control.userSelectRow(row); });
    return FALSE;
}

void buildListView(ControlWidget& cw)
{
    cw.inner = gtk_tree_view_new();
    g_signal_connect(cw.inner, "button-release-event", G_CALLBACK(listViewReleased), &cw);
    connectInput(cw, cw.inner, true);
    wrap(cw, scrolled(cw.inner));
}

// ---- Button and web browser.

void buttonClicked(GtkButton*, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    if (!quiet(*cw))
        reportToModel([&] { cw->control.userClick(); });
}

void buildButton(ControlWidget& cw)
{
    cw.inner = gtk_button_new_with_label("");
    // Drawn flat, so the look is left to the control's own style.
    gtk_button_set_relief(GTK_BUTTON(cw.inner), GTK_RELIEF_NONE);
    g_signal_connect(cw.inner, "clicked", G_CALLBACK(buttonClicked), &cw);
    connectInput(cw, cw.inner, true);
    wrap(cw, cw.inner);
}

void webBrowserMapped(GtkWidget*, gpointer data) { makeWebView(*static_cast<ControlWidget*>(data)); }

// A page asks for fullscreen, or leaves it: the window makes room, then the engine makes the window
// fullscreen (or takes it out again).
gboolean webFullscreenEntered(GtkWidget*, gpointer data)
{
    auto* cw = static_cast<ControlWidget*>(data);
    cw->renderer.enterWebFullscreen(*cw);
    return FALSE;
}

gboolean webFullscreenLeft(GtkWidget*, gpointer data)
{
    static_cast<ControlWidget*>(data)->renderer.leaveWebFullscreen();
    return FALSE;
}

// The web view itself is made when the browser first comes on screen or is first sent somewhere:
// making one loads the web engine's graphics stack, which would hold up the window's first showing.
void buildWebBrowser(ControlWidget& cw)
{
    cw.outer = eventBox(true);
    stopEventsAt(cw.outer);
    g_signal_connect(cw.outer, "map", G_CALLBACK(webBrowserMapped), &cw);
    // Asks for the engine to be loaded ahead of the view that will need it.
    loadWebEngineSoon();
}

void build(ControlWidget& cw)
{
    // Every builder sets outer, which the caller marks next.
    switch (cw.control.kind()) {
    case ControlKind::TabControl: buildContainer(cw, false); break;
    case ControlKind::PictureBox: buildContainer(cw, true); break;
    case ControlKind::Label:
    case ControlKind::TransparentLabel:
    case ControlKind::HyperlinkLabel: buildLabel(cw); break;
    case ControlKind::EditBox: buildEditWidget(cw); break;
    case ControlKind::ListBox: buildListBox(cw); break;
    case ControlKind::ComboBox: buildComboBox(cw); break;
    case ControlKind::ListView: buildListView(cw); break;
    case ControlKind::Button: buildButton(cw); break;
    case ControlKind::WebBrowser: buildWebBrowser(cw); break;
    }
}

} // namespace

GtkWidget* focusWidget(const ControlWidget& cw)
{
    switch (cw.control.kind()) {
    case ControlKind::TabControl:
    case ControlKind::PictureBox:
    case ControlKind::Label:
    case ControlKind::TransparentLabel:
    // Labels and containers take focus on their own box; other kinds take it on their inner
    // widget, or on the outer box of a browser whose view is not made yet.
    case ControlKind::HyperlinkLabel: return cw.outer;
    default: return cw.inner != nullptr ? cw.inner : cw.outer;
    }
}

void makeWebView(ControlWidget& cw)
{
    // Made once only, and never while the window is closing.
    if (cw.inner != nullptr || cw.renderer.closing())
        return;
    cw.inner = newWebView();
    if (cw.inner == nullptr)
        return; // no engine: the browser stays an empty frame
    connectInput(cw, cw.inner, true);
    g_signal_connect(cw.inner, "enter-fullscreen", G_CALLBACK(webFullscreenEntered), &cw);
    g_signal_connect(cw.inner, "leave-fullscreen", G_CALLBACK(webFullscreenLeft), &cw);
    // The playback watch's reason is the window's caption followed by a fixed phrase.
    const std::string reason = gbkToUtf8ForScreen(cw.renderer.window().properties().caption) +
                               reinterpret_cast<const char*>(u8" 正在播放视频");
    cw.playback = std::make_unique<PlaybackWatch>(cw.inner, cw.renderer.gtkWindow(), reason);
    gtk_container_add(GTK_CONTAINER(cw.outer), cw.inner);
    gtk_widget_show(cw.inner);
    applyAccessibility(cw);
    syncProperty(cw, Property::Address); // where the browser was sent before it had a view
}

std::unique_ptr<ControlWidget> buildControlWidget(Control& control, WindowRenderer& renderer)
{
    auto cw = std::make_unique<ControlWidget>(control, renderer);
    build(*cw);
    // Marked before any property is synced, so owningControl finds this control from now on.
    markControlWidget(cw->outer, cw.get());
    connectFocusRing(*cw);
    // Properties left out are reached another way: Items and Rows sync the selection, Colors
    // applies the whole style, and placement is left to the renderer.
    for (Property property : {Property::Caption, Property::Text, Property::Picture, Property::Colors,
                              Property::EditStyle, Property::Items, Property::Columns, Property::Rows,
                              Property::Visible, Property::Disabled, Property::Address})
        syncProperty(*cw, property);
    applyAccessibility(*cw);
    return cw;
}

} // namespace ui::gtkview
