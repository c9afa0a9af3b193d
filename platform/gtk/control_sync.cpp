/*
 * Pushes one model property at a time into a control's widgets. syncProperty dispatches on the
 * property and the control's kind, and ignores properties that do not apply to that kind. Writes
 * that would make a widget emit its change signals run inside quietly, whose syncing count the
 * widgets' handlers check so the model is not told its own values back as user edits. A list view
 * rebuilds its store when its columns change, and its rows are then refilled into the new store.
 */
#include "platform/gtk/control_widget.h"
#include "platform/gtk/g_owned.h"
#include "platform/gtk/utf8_text.h"
#include "platform/gtk/web_engine.h"
#include "platform/gtk/window_renderer.h"

namespace ui::gtkview {

namespace {

// Runs `write` with the widget's own change signals muted, so the model hears nothing back.
template <typename F>
void quietly(ControlWidget& cw, F write)
{
    // A counter rather than a flag, so a quiet write made inside another keeps the count above
    // zero until the outer one ends.
    ++cw.syncing;
    write();
    --cw.syncing;
}

bool isLabel(ControlKind kind)
{
    return kind == ControlKind::Label || kind == ControlKind::TransparentLabel || kind == ControlKind::HyperlinkLabel;
}

void syncCaption(ControlWidget& cw)
{
    const std::string caption = gbkToUtf8ForScreen(cw.control.properties().caption);
    if (isLabel(cw.control.kind())) {
        // Skipped when unchanged: hover changes on hyperlink labels come through here only to
        // switch the underline.
        if (caption != gtk_label_get_text(GTK_LABEL(cw.inner)))
            gtk_label_set_text(GTK_LABEL(cw.inner), caption.c_str());
        // The attribute list is replaced on every call, so the underline goes away on leave as
        // well as appearing on enter; the label holds its own reference, hence the unref.
        PangoAttrList* attributes = pango_attr_list_new();
        if (cw.hovered)
            pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        gtk_label_set_attributes(GTK_LABEL(cw.inner), attributes);
        pango_attr_list_unref(attributes);
    } else if (cw.control.kind() == ControlKind::Button) {
        gtk_button_set_label(GTK_BUTTON(cw.inner), caption.c_str());
    } else {
        // Other kinds show no caption, so nothing changes and accessibility is not reapplied.
        return;
    }
    applyAccessibility(cw);
}

void syncText(ControlWidget& cw)
{
    if (cw.control.kind() != ControlKind::EditBox)
        return;
    const std::string text = gbkToUtf8ForScreen(cw.control.properties().text);
    quietly(cw, [&] {
        if (GTK_IS_ENTRY(cw.inner)) {
            // Comparing first avoids replacing identical text, which would move the user's cursor.
            if (text != gtk_entry_get_text(GTK_ENTRY(cw.inner)))
                gtk_entry_set_text(GTK_ENTRY(cw.inner), text.c_str());
        } else {
            // A multiline box holds a text view, whose whole text is read between the buffer's
            // bounds.
            GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(cw.inner));
            GtkTextIter start;
            GtkTextIter end;
            gtk_text_buffer_get_bounds(buffer, &start, &end);
            const GText shown(gtk_text_buffer_get_text(buffer, &start, &end, FALSE));
            if (text != shown.get())
                gtk_text_buffer_set_text(buffer, text.c_str(), -1);
        }
    });
}

void syncEditStyle(ControlWidget& cw)
{
    if (cw.control.kind() != ControlKind::EditBox)
        return;
    const ControlProperties& p = cw.control.properties();
    // Switching between one line and many needs a different widget, so the box is rebuilt and its
    // text, style and accessibility are applied to the new widget before the settings below.
    if (p.multiline != cw.builtMultiline) {
        buildEditWidget(cw);
        syncText(cw);
        applyStyle(cw);
        applyAccessibility(cw);
    }
    // Maps alignment to an x alignment for entries: Left 0, Center 0.5, anything else 1.
    const float align = p.alignment == Alignment::Left ? 0.0f : p.alignment == Alignment::Center ? 0.5f : 1.0f;
    if (GTK_IS_ENTRY(cw.inner)) {
        gtk_editable_set_editable(GTK_EDITABLE(cw.inner), !p.readOnly);
        gtk_entry_set_alignment(GTK_ENTRY(cw.inner), align);
    } else {
        gtk_text_view_set_editable(GTK_TEXT_VIEW(cw.inner), !p.readOnly);
        // A read-only text view also hides its cursor.
        gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(cw.inner), !p.readOnly);
        gtk_text_view_set_justification(GTK_TEXT_VIEW(cw.inner), p.alignment == Alignment::Left ? GTK_JUSTIFY_LEFT
                                                                 : p.alignment == Alignment::Center ? GTK_JUSTIFY_CENTER
                                                                                                   : GTK_JUSTIFY_RIGHT);
    }
}

// Selects one row of a tree view (none for a negative row), optionally scrolling it into view.
void selectTreeRow(GtkTreeView* view, int row, bool scrollIntoView)
{
    GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
    if (row < 0) {
        gtk_tree_selection_unselect_all(selection);
        return;
    }
    // The store is a flat list, so a path of one index addresses the row at that position.
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_selection_select_path(selection, path);
    // Scrolling is skipped while the view is not realized.
    if (scrollIntoView && gtk_widget_get_realized(GTK_WIDGET(view)))
        gtk_tree_view_scroll_to_cell(view, path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
}

void syncSelection(ControlWidget& cw)
{
    const int selection = cw.control.properties().selection;
    quietly(cw, [&] {
        if (cw.control.kind() == ControlKind::ComboBox) {
            // Written only on change; a selection of -1 leaves the combo with no active item.
            if (gtk_combo_box_get_active(GTK_COMBO_BOX(cw.inner)) != selection)
                gtk_combo_box_set_active(GTK_COMBO_BOX(cw.inner), selection);
            return;
        }
        // Any other kind reaching here is a list box, scrolled so the selected row is in view.
        selectTreeRow(GTK_TREE_VIEW(cw.inner), selection, true);
    });
}

void syncItems(ControlWidget& cw)
{
    const ControlProperties& p = cw.control.properties();
    quietly(cw, [&] {
        if (cw.control.kind() == ControlKind::ComboBox) {
            // Items are rebuilt from scratch, which drops the selection, so syncSelection applies
            // the model's selection again afterwards.
            gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(cw.inner));
            for (const std::string& item : p.items)
                gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(cw.inner), gbkToUtf8ForScreen(item).c_str());
        } else {
            gtk_list_store_clear(cw.store.get());
            for (const std::string& item : p.items)
                gtk_list_store_insert_with_values(cw.store.get(), nullptr, -1, 0, gbkToUtf8ForScreen(item).c_str(), -1);
        }
    });
    syncSelection(cw);
}

void syncColumns(ControlWidget& cw)
{
    GtkTreeView* view = GTK_TREE_VIEW(cw.inner);
    // Removing column 0 until none is left empties the view whatever its column count.
    while (GtkTreeViewColumn* column = gtk_tree_view_get_column(view, 0))
        gtk_tree_view_remove_column(view, column);
    const std::vector<ListViewColumn>& columns = cw.control.properties().columns;
    // The store has at least one string column even when the model lists none: 0 columns gives a
    // 1-column store and a view with no columns.
    const int count = std::max<int>(1, static_cast<int>(columns.size()));
    std::vector<GType> types(static_cast<std::size_t>(count), G_TYPE_STRING);
    // The new store replaces the old one and its rows, which is why a Columns sync is followed by
    // syncRows.
    cw.store = GOwned<GtkListStore>::adopt(gtk_list_store_newv(count, types.data()));
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
            gbkToUtf8ForScreen(columns[i].caption).c_str(), gtk_cell_renderer_text_new(), "text", i, nullptr);
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
        // The minimum of 1 keeps the fixed width positive for a column of width 0, which is hidden
        // below.
        gtk_tree_view_column_set_fixed_width(column, std::max(1, columns[i].width));
        gtk_tree_view_column_set_resizable(column, TRUE);
        gtk_tree_view_column_set_visible(column, columns[i].width > 0); // width 0 hides a column
        gtk_tree_view_append_column(view, column);
    }
    // Attaching the store is done quietly so any selection signal it causes is not reported.
    quietly(cw, [&] { gtk_tree_view_set_model(view, GTK_TREE_MODEL(cw.store.get())); });
}

void syncSelectedRow(ControlWidget& cw)
{
    const int row = cw.control.properties().selectedRow;
    quietly(cw, [&] { selectTreeRow(GTK_TREE_VIEW(cw.inner), row, false); });
}

void syncRows(ControlWidget& cw)
{
    // Rows may arrive before any Columns sync; building the columns first guarantees a store.
    if (!cw.store)
        syncColumns(cw);
    const int count = gtk_tree_model_get_n_columns(GTK_TREE_MODEL(cw.store.get()));
    quietly(cw, [&] {
        gtk_list_store_clear(cw.store.get());
        for (const std::vector<std::string>& row : cw.control.properties().rows) {
            GtkTreeIter iter;
            gtk_list_store_append(cw.store.get(), &iter);
            // Cells past the store's columns are dropped and missing ones stay empty: a 3-cell row
            // in a 2-column store fills cells 0 and 1.
            for (int i = 0; i < count && i < static_cast<int>(row.size()); ++i)
                gtk_list_store_set(cw.store.get(), &iter, i, gbkToUtf8ForScreen(row[static_cast<std::size_t>(i)]).c_str(), -1);
        }
    });
    syncSelectedRow(cw);
}

void syncAddress(ControlWidget& cw)
{
    const std::string& address = cw.control.properties().address;
    // An empty address leaves the current page as it is.
    if (address.empty())
        return;
    if (cw.inner == nullptr) {
        makeWebView(cw); // loads the address once the view exists
        return;
    }
    loadWebAddress(cw.inner, gbkToUtf8ForScreen(address).c_str());
}

} // namespace

void syncProperty(ControlWidget& cw, Property property)
{
    const ControlKind kind = cw.control.kind();
    const ControlProperties& p = cw.control.properties();
    switch (property) {
    // Bounds are handed to the renderer, which places the outer widget.
    case Property::Bounds: cw.renderer.place(cw); break;
    case Property::Visible: gtk_widget_set_visible(cw.outer, p.visible); break;
    // Sensitivity set on the outer widget covers every widget inside it.
    case Property::Disabled: gtk_widget_set_sensitive(cw.outer, !p.disabled); break;
    case Property::Caption: syncCaption(cw); break;
    case Property::Text: syncText(cw); break;
    case Property::Picture:
        // A picture already decoded is shown directly, otherwise the painter is given the raw
        // picture; kinds without a painter ignore pictures.
        if (cw.picture && p.decodedPicture)
            cw.picture->show(*p.decodedPicture);
        else if (cw.picture)
            cw.picture->set(p.picture);
        break;
    case Property::Colors:
    case Property::Font:
    case Property::Border:
        applyStyle(cw);
        // The picture box paints its background and border in its own draw handler, so style
        // changes need a redraw too.
        if (kind == ControlKind::PictureBox)
            gtk_widget_queue_draw(cw.outer);
        break;
    case Property::EditStyle: syncEditStyle(cw); break;
    case Property::Items:
        if (kind == ControlKind::ListBox || kind == ControlKind::ComboBox)
            syncItems(cw);
        break;
    case Property::Selection:
        if (kind == ControlKind::ListBox || kind == ControlKind::ComboBox)
            syncSelection(cw);
        break;
    case Property::Columns:
        if (kind == ControlKind::ListView) {
            syncColumns(cw);
            syncRows(cw);
        }
        break;
    case Property::Rows:
        if (kind == ControlKind::ListView)
            syncRows(cw);
        break;
    case Property::SelectedRow:
        if (kind == ControlKind::ListView)
            syncSelectedRow(cw);
        break;
    case Property::Address:
        if (kind == ControlKind::WebBrowser)
            syncAddress(cw);
        break;
    case Property::Pages:
    // Pages falls through to AccessibleName: both only change what assistive technology is told.
    case Property::AccessibleName: applyAccessibility(cw); break;
    case Property::Tag:
    // Nothing shown on screen here depends on these.
    case Property::CurrentPage: break;
    }
}

} // namespace ui::gtkview
