/*
 * Checks, on a real display, how the GTK view renders the controls of the ShownForm fixture. It
 * covers the widget each kind becomes, how widgets follow model changes, and how clones, pictures,
 * lists, entries and the web view behave. It also checks what the X server finally shows. The
 * model holds texts as GBK and GTK takes UTF-8, so expected widget texts go through utf8().
 * Layout, mapping and painting happen in later main-loop turns, so many checks poll with
 * settleUntil.
 */
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "shown_form.h"

namespace {

using ControlsOnScreen = ShownForm;

TEST_F(ControlsOnScreen, EveryKindIsARealWidget)
{
    const struct {
        ui::Control* control;
        const char* innerType;
    } cases[] = {
        {searchButton, "GtkButton"},   {dash, "GtkLabel"},         {suggestions, "GtkTreeView"},
        {searchBox, "GtkEntry"},       {tab, "ZvPlacementBox"},    {link, "GtkLabel"},
        {exitArea, "GtkLabel"},        {browsePage, "ZvPlacementBox"}, {sources, "GtkComboBoxText"},
        {episodes, "GtkTreeView"},  {synopsis, "GtkTextView"},
    };
    // The type checked is that of the inner widget. Visibility, sensitivity and placement are read
    // from the outer one.
    for (const auto& c : cases)
        EXPECT_STREQ(c.innerType, G_OBJECT_TYPE_NAME(widgetOf(*c.control).inner)) << utf8(c.control->name());
}

// The web view is made when the browser first comes on screen, not with the window: making one
// loads the web engine, which would hold up the window's first showing.
TEST_F(ControlsOnScreen, TheBrowsersViewIsMadeWhenItFirstComesOnScreen)
{
    // Before the browser's tab page is current it has no inner widget; switching to page 1 and
    // waiting until it is shown creates it.
    EXPECT_EQ(widgetOf(*browser).inner, nullptr);
    tab->setCurrentPage(1);
    ASSERT_TRUE(settleUntil([&] { return shown(*browser); }));
    ASSERT_NE(widgetOf(*browser).inner, nullptr);
    EXPECT_STREQ("WebKitWebView", G_OBJECT_TYPE_NAME(widgetOf(*browser).inner));
}

// Sent somewhere while off screen, the browser makes its view at once and loads the address.
TEST_F(ControlsOnScreen, ABrowserSentSomewhereBeforeItIsShownLoadsTheAddress)
{
    browser->navigate("about:blank");
    // Read straight after navigate, without settling: the view must exist at once.
    GtkWidget* view = widgetOf(*browser).inner;
    ASSERT_NE(view, nullptr);
    // The ?: operator (a GNU extension) turns a still-null URI into an empty string while polling.
    EXPECT_TRUE(settleUntil([&] { return std::string(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view)) ?: "") == "about:blank"; }));
}

TEST_F(ControlsOnScreen, ShowWhatTheModelHoldsAtLoad)
{
    EXPECT_FALSE(gtk_widget_get_visible(widgetOf(*suggestions).outer));
    EXPECT_FALSE(gtk_widget_get_visible(widgetOf(*titleTemplate).outer));
    EXPECT_FALSE(gtk_widget_get_visible(widgetOf(*tileTemplate).outer));
    EXPECT_TRUE(mapped(*searchBox));
    EXPECT_FALSE(mapped(*playerPage)) << "only the current page is on screen";
    // The synopsis starts insensitive and read-only, holding the placeholder text checked below.
    EXPECT_FALSE(gtk_widget_get_sensitive(widgetOf(*synopsis).outer));
    EXPECT_STREQ(utf8("电视剧").c_str(), gtk_label_get_text(GTK_LABEL(widgetOf(*link).inner)));
    EXPECT_STREQ(utf8("搜索").c_str(), gtk_button_get_label(GTK_BUTTON(widgetOf(*searchButton).inner)));
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widgetOf(*synopsis).inner));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    EXPECT_STREQ(utf8("暂无").c_str(), text);
    g_free(text);
    EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(widgetOf(*synopsis).inner)));
    EXPECT_FLOAT_EQ(0.5f, gtk_entry_get_alignment(GTK_ENTRY(widgetOf(*pageBox).inner)));
}

TEST_F(ControlsOnScreen, FollowModelChanges)
{
    link->setCaption("纪录片");
    EXPECT_STREQ(utf8("纪录片").c_str(), gtk_label_get_text(GTK_LABEL(widgetOf(*link).inner)));
    link->setBounds(30, 90, 100, 20);
    suggestions->setVisible(true);
    searchBox->setDisabled(true);
    // Bounds and visibility show only after layout, so this waits until both the allocation and
    // the mapping match. Sensitivity is checked afterwards without waiting.
    ASSERT_TRUE(settleUntil([&] {
        GtkAllocation a;
        gtk_widget_get_allocation(widgetOf(*link).outer, &a);
        return a.x == 30 && a.y == 90 && a.width == 100 && a.height == 20 && mapped(*suggestions);
    }));
    EXPECT_FALSE(gtk_widget_get_sensitive(widgetOf(*searchBox).outer));
    tab->setCurrentPage(1);
    ASSERT_TRUE(settleUntil([&] { return shown(*playerPage) && !mapped(*browsePage); }));
    GtkAllocation player;
    gtk_widget_get_allocation(widgetOf(*playerPage).outer, &player);
    EXPECT_EQ(-3, player.y) << "a container may lie partly outside its own container";
    EXPECT_EQ(1300, player.width);
}

TEST_F(ControlsOnScreen, AClonesGetWidgetsAndNumberedAccessibleIds)
{
    ui::Control* last = nullptr;
    // Seven clones make the last one number 7 in its accessible id. A clone starts with the
    // template's caption and hidden state, and its later changes leave the template's label alone.
    for (int i = 0; i < 7; ++i)
        last = &window.clone(*titleTemplate);
    ui::gtkview::ControlWidget& clone = widgetOf(*last);
    EXPECT_STREQ(utf8("标签_剧名 7").c_str(), atk_object_get_accessible_id(ui::gtkview::accessibleOf(clone)));
    EXPECT_STREQ(utf8("暂无").c_str(), gtk_label_get_text(GTK_LABEL(clone.inner)));
    EXPECT_FALSE(gtk_widget_get_visible(clone.outer));
    last->setVisible(true);
    last->setCaption("三体");
    EXPECT_TRUE(settleUntil([&] { return shown(*last); }));
    EXPECT_STREQ(utf8("三体").c_str(), gtk_label_get_text(GTK_LABEL(clone.inner)));
    EXPECT_STREQ(utf8("暂无").c_str(), gtk_label_get_text(GTK_LABEL(widgetOf(*titleTemplate).inner)));
}

TEST_F(ControlsOnScreen, PictureBoxesDrawTheirPictureStretched)
{
    // A 3×5 picture is stretched over the whole box, so a pixel near the corner and one far inside
    // are both red.
    tileTemplate->setPicture(solidPng(3, 5, 0xFF0000));
    tileTemplate->setVisible(true);
    ASSERT_TRUE(settleUntil([&] { return shown(*tileTemplate); }));
    GtkWidget* tile = widgetOf(*tileTemplate).outer;
    EXPECT_EQ(0xFF0000u, drawnPixel(tile, 2, 2));
    EXPECT_EQ(0xFF0000u, drawnPixel(tile, 90, 120));
    // On screen too: the X server shows the tile's colour at its place.
    int x = 0;
    int y = 0;
    screenPointOf(*tileTemplate, 47, 64, x, y);
    EXPECT_TRUE(settleUntil([&] { return screenPixel(x, y) == 0xFF0000; })) << std::hex << screenPixel(x, y);
    tileTemplate->setBackColor(0x00FF00);
    tileTemplate->setPicture(Bytes{0x89, 'P', 'N', 'G', 0, 1, 2});
    EXPECT_EQ(0x00FF00u, drawnPixel(tile, 47, 64)) << "damaged bytes show the background only";
}

// The clone lies directly above its template: where both cover the same spot the clone is seen, even
// when the template comes on screen after its clone.
TEST_F(ControlsOnScreen, AClonesLiesAboveItsTemplate)
{
    tileTemplate->setPicture(solidPng(2, 2, 0xFF0000));
    ui::Control& clone = window.clone(*tileTemplate);
    clone.setPicture(solidPng(2, 2, 0x00FF00));
    clone.setVisible(true);
    ASSERT_TRUE(settleUntil([&] { return shown(clone); }));
    tileTemplate->setVisible(true);
    ASSERT_TRUE(settleUntil([&] { return shown(*tileTemplate); }));
    int x = 0;
    int y = 0;
    screenPointOf(*tileTemplate, 40, 40, x, y);
    // Green is the clone's colour, so the screen shows the clone over the template.
    EXPECT_TRUE(settleUntil([&] { return screenPixel(x, y) == 0x00FF00; })) << std::hex << screenPixel(x, y);
    EXPECT_EQ(&clone, window.controlAt(107 + 13 + 40, 68 + 27 + 40));
}

// Translucent pixels are blended over the box's colour; opaque ones cover it.
TEST_F(ControlsOnScreen, TranslucentPicturesBlendOverTheBoxColour)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 2, 2);
    // The fill value is RGBA, with alpha 0x80 = 128.
    gdk_pixbuf_fill(pixbuf, 0xFF000080); // red at half opacity
    gchar* buffer = nullptr;
    gsize size = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
    const Bytes halfRed(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    tileTemplate->setBackColor(0x0000FF);
    tileTemplate->setPicture(halfRed);
    tileTemplate->setVisible(true);
    ASSERT_TRUE(settleUntil([&] { return shown(*tileTemplate); }));
    const std::uint32_t pixel = drawnPixel(widgetOf(*tileTemplate).outer, 40, 40);
    // Over blue, red at alpha 128 gives about 255×128/255 ≈ 128 red and 255×127/255 ≈ 127 blue,
    // allowing 2 for rounding.
    EXPECT_NEAR(128, static_cast<int>(pixel >> 16), 2) << std::hex << pixel;
    EXPECT_EQ(0, static_cast<int>((pixel >> 8) & 0xFF)) << std::hex << pixel;
    EXPECT_NEAR(127, static_cast<int>(pixel & 0xFF), 2) << std::hex << pixel;
    // An opaque picture then hides the blue box colour completely.
    tileTemplate->setPicture(solidPng(2, 2, 0xFF0000));
    EXPECT_EQ(0xFF0000u, drawnPixel(widgetOf(*tileTemplate).outer, 40, 40));
}

// Boxes given equal bytes share one decoded copy: bytes of the same size but other pixels are
// still told apart, and a box that changes its picture leaves the others' as they were.
TEST_F(ControlsOnScreen, BoxesWithEqualBytesShowOnePictureAndEachChangesAlone)
{
    tileTemplate->setPicture(solidPng(2, 2, 0xFF0000));
    ui::Control& same = window.clone(*tileTemplate);
    ui::Control& other = window.clone(*tileTemplate);
    other.setPicture(solidPng(2, 2, 0x00FF00));
    for (ui::Control* box : {tileTemplate, &same, &other})
        box->setVisible(true);
    ASSERT_TRUE(settleUntil([&] { return shown(*tileTemplate) && shown(same) && shown(other); }));
    EXPECT_EQ(0xFF0000u, drawnPixel(widgetOf(*tileTemplate).outer, 40, 40));
    EXPECT_EQ(0xFF0000u, drawnPixel(widgetOf(same).outer, 40, 40));
    EXPECT_EQ(0x00FF00u, drawnPixel(widgetOf(other).outer, 40, 40));
    // The template and same had equal bytes, so they shared one decoded copy; the new picture must
    // replace only the template's.
    tileTemplate->setPicture(solidPng(2, 2, 0x0000FF));
    EXPECT_EQ(0x0000FFu, drawnPixel(widgetOf(*tileTemplate).outer, 40, 40));
    EXPECT_EQ(0xFF0000u, drawnPixel(widgetOf(same).outer, 40, 40)) << "the other box keeps its picture";
    // same now gets the bytes other already has, and both show green.
    same.setPicture(solidPng(2, 2, 0x00FF00));
    EXPECT_EQ(0x00FF00u, drawnPixel(widgetOf(same).outer, 40, 40));
    EXPECT_EQ(0x00FF00u, drawnPixel(widgetOf(other).outer, 40, 40));
}

TEST_F(ControlsOnScreen, IntegerOnlyBoxTakesDigitsAndMinusUpToItsLength)
{
    GtkEditable* entry = GTK_EDITABLE(widgetOf(*pageBox).inner);
    const struct {
        const char* typed;
        const char* expected;
    } steps[] = {{"a", ""}, {"1", "1"}, {"x", "1"}, {"2", "12"}, {"3", "12"}, {"九", "12"}};
    for (const auto& step : steps) {
        gint position = static_cast<gint>(g_utf8_strlen(gtk_entry_get_text(GTK_ENTRY(entry)), -1));
        gtk_editable_insert_text(entry, step.typed, -1, &position);
        EXPECT_EQ(step.expected, pageBox->properties().text) << "after typing " << step.typed;
        EXPECT_STREQ(step.expected, gtk_entry_get_text(GTK_ENTRY(entry)));
    }
}

TEST_F(ControlsOnScreen, LeavingTheIntegerBoxRewritesItsContent)
{
    GtkWidget* entry = widgetOf(*pageBox).inner;
    // While typing, the text is kept as entered. On focus-out, leading zeros go, and a lone 0 or
    // minus sign becomes empty.
    for (const auto& [typed, rewritten] : {std::pair{"05", "5"}, std::pair{"0", ""}, std::pair{"-", ""}}) {
        gtk_entry_set_text(GTK_ENTRY(entry), typed);
        EXPECT_EQ(typed, pageBox->properties().text);
        // A focus-out sent straight to the entry. The event holds its own window reference,
        // dropped by gdk_event_free.
        GdkEvent* focusOut = gdk_event_new(GDK_FOCUS_CHANGE);
        focusOut->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry)));
        focusOut->focus_change.in = FALSE;
        gtk_widget_send_focus_change(entry, focusOut);
        gdk_event_free(focusOut);
        EXPECT_EQ(rewritten, pageBox->properties().text);
        EXPECT_STREQ(rewritten, gtk_entry_get_text(GTK_ENTRY(entry)));
    }
}

TEST_F(ControlsOnScreen, EditTextsCrossTheBoundaryAsGbk)
{
    int changes = 0;
    searchBox->events.onTextChanged = [&](ui::Control&) { ++changes; };
    // The widget gets UTF-8, while properties().text holds the same words as GBK, so the text is
    // converted in both directions.
    gtk_entry_set_text(GTK_ENTRY(widgetOf(*searchBox).inner), utf8("流浪地球").c_str());
    EXPECT_EQ("流浪地球", searchBox->properties().text);
    EXPECT_EQ(1, changes);
    searchBox->setText("三体");
    EXPECT_STREQ(utf8("三体").c_str(), gtk_entry_get_text(GTK_ENTRY(widgetOf(*searchBox).inner)));
    EXPECT_EQ(2, changes) << "the program's own change raises the event once, not again through the widget";
}

TEST_F(ControlsOnScreen, SelectionsFromTheProgramRaiseNoEvent)
{
    int comboEvents = 0;
    int listEvents = 0;
    sources->events.onItemSelected = [&](ui::Control&) { ++comboEvents; };
    suggestions->events.onItemSelected = [&](ui::Control&) { ++listEvents; };
    // Selections set by the program change the widgets without calling onItemSelected. Selections
    // made through the widgets below call it once and update the model's selection.
    sources->setItems({"线路一", "线路二"});
    sources->setSelection(1);
    suggestions->setItems({"三体", "三国", "三生三世"});
    suggestions->setSelection(2);
    GtkComboBox* combo = GTK_COMBO_BOX(widgetOf(*sources).inner);
    GtkTreeSelection* list = gtk_tree_view_get_selection(GTK_TREE_VIEW(widgetOf(*suggestions).inner));
    EXPECT_EQ(1, gtk_combo_box_get_active(combo));
    EXPECT_TRUE(gtk_tree_selection_path_is_selected(list, gtk_tree_path_new_from_indices(2, -1)));
    EXPECT_EQ(0, comboEvents);
    EXPECT_EQ(0, listEvents);

    gtk_combo_box_set_active(combo, 0); // as the user's choice arrives
    EXPECT_EQ(1, comboEvents);
    EXPECT_EQ(0, sources->properties().selection);
    GtkTreePath* first = gtk_tree_path_new_from_indices(0, -1);
    gtk_tree_selection_select_path(list, first);
    gtk_tree_path_free(first);
    EXPECT_EQ(1, listEvents);
    EXPECT_EQ(0, suggestions->properties().selection);
}

TEST_F(ControlsOnScreen, ListViewShowsColumnsAndRows)
{
    GtkTreeView* view = GTK_TREE_VIEW(widgetOf(*episodes).inner);
    // Two columns: the first is shown with its title, and the second has width 0, so it is hidden
    // while still holding each row's address.
    ASSERT_EQ(2u, gtk_tree_view_get_n_columns(view));
    EXPECT_STREQ(utf8("播放列表：").c_str(), gtk_tree_view_column_get_title(gtk_tree_view_get_column(view, 0)));
    EXPECT_TRUE(gtk_tree_view_column_get_visible(gtk_tree_view_get_column(view, 0)));
    EXPECT_FALSE(gtk_tree_view_column_get_visible(gtk_tree_view_get_column(view, 1))) << "width 0 hides a column";
    // addRow returns the new row's index; setCell fills column 1, the hidden one.
    const int row = episodes->addRow("第1集");
    episodes->setCell(row, 1, "http://127.0.0.1/1");
    episodes->addRow("第2集");
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    ASSERT_EQ(2, gtk_tree_model_iter_n_children(model, nullptr));
    GtkTreeIter iter;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &iter));
    gchar* first = nullptr;
    gchar* hidden = nullptr;
    // gtk_tree_model_get copies string columns, so both copies are freed with g_free.
    gtk_tree_model_get(model, &iter, 0, &first, 1, &hidden, -1);
    EXPECT_STREQ(utf8("第1集").c_str(), first);
    EXPECT_STREQ("http://127.0.0.1/1", hidden);
    g_free(first);
    g_free(hidden);
    episodes->setSelectedRow(1);
    GtkTreePath* second = gtk_tree_path_new_from_indices(1, -1);
    EXPECT_TRUE(gtk_tree_selection_path_is_selected(gtk_tree_view_get_selection(view), second));
    gtk_tree_path_free(second);
}

TEST_F(ControlsOnScreen, TheBrowserNavigatesToEveryAddressItIsGiven)
{
    tab->setCurrentPage(1);
    ASSERT_TRUE(settleUntil([&] { return shown(*browser) && widgetOf(*browser).inner != nullptr; }));
    GtkWidget* view = widgetOf(*browser).inner;
    struct Loads {
        int started = 0;
        int finished = 0;
    } loads;
    // The lambda captures nothing, so the unary + turns it into a plain function pointer that
    // G_CALLBACK can take.
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](GtkWidget*, int event, gpointer data) {
                         auto* counts = static_cast<Loads*>(data);
                         if (event == 0) // started
                             ++counts->started;
                         if (event == 3) // finished
                             ++counts->finished;
                     }),
                     &loads);
    browser->navigate("about:blank");
    ASSERT_TRUE(settleUntil([&] { return loads.finished >= 1; }));
    browser->navigate("about:blank"); // the same address again loads it again
    EXPECT_TRUE(settleUntil([&] { return loads.finished >= 2; }));
    // Exactly two starts: an address equal to the current one is loaded again, and no navigate
    // loads twice.
    EXPECT_EQ(2, loads.started);
}

TEST_F(ControlsOnScreen, TheBrowserShowsThePageOnScreen)
{
    tab->setCurrentPage(1);
    ASSERT_TRUE(settleUntil([&] { return shown(*browser); }));
    // A data URL with a green body; %23 is the '#' of the colour, which in a URL would otherwise
    // start a fragment.
    browser->navigate("data:text/html,<body style='background:%2300ff00'></body>");
    int x = 0;
    int y = 0;
    screenPointOf(*browser, 400, 300, x, y);
    EXPECT_TRUE(settleUntil([&] { return screenPixel(x, y) == 0x00FF00; })) << std::hex << screenPixel(x, y);
}

// A two-frame GIF of one pixel: red, then green, 20 ms each.
const Bytes twoFrameGif{
    'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,   // screen 1x1, global table of 2 colours
    0xFF, 0, 0, 0, 0xFF, 0,                                 // red, green
    0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0, // loop forever
    0x21, 0xF9, 4, 0, 2, 0, 0, 0,                           // 20 ms
    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,   // pixel of colour 0
    0x21, 0xF9, 4, 0, 2, 0, 0, 0,
    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0,   // pixel of colour 1
    0x3B};

TEST_F(ControlsOnScreen, AnimatedGifsAnimate)
{
    tileTemplate->setPicture(twoFrameGif);
    tileTemplate->setVisible(true);
    ASSERT_TRUE(settleUntil([&] { return shown(*tileTemplate); }));
    GtkWidget* tile = widgetOf(*tileTemplate).outer;
    bool sawRed = false;
    bool sawGreen = false;
    // Polls the drawn pixel until both colours have appeared, which a picture showing only its
    // first frame would never do.
    ASSERT_TRUE(settleUntil([&] {
        const std::uint32_t pixel = drawnPixel(tile, 40, 40);
        sawRed = sawRed || pixel == 0xFF0000;
        sawGreen = sawGreen || pixel == 0x00FF00;
        return sawRed && sawGreen;
    })) << sawRed << sawGreen;
}

TEST_F(ControlsOnScreen, HyperlinksUnderlineUnderThePointer)
{
    GtkLabel* label = GTK_LABEL(widgetOf(*link).inner);
    auto underlined = [&] {
        PangoAttrList* attributes = gtk_label_get_attributes(label);
        if (attributes == nullptr)
            return false;
        PangoAttrIterator* iterator = pango_attr_list_get_iterator(attributes);
        const bool found = pango_attr_iterator_get(iterator, PANGO_ATTR_UNDERLINE) != nullptr;
        pango_attr_iterator_destroy(iterator);
        return found;
    };
    EXPECT_FALSE(underlined());
    // The same event is reused for leaving by changing its type. GDK_NOTIFY_ANCESTOR marks the
    // pointer as entering from outside the widget.
    GdkEvent* enter = gdk_event_new(GDK_ENTER_NOTIFY);
    enter->crossing.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widgetOf(*link).outer)));
    enter->crossing.detail = GDK_NOTIFY_ANCESTOR;
    gtk_widget_event(widgetOf(*link).outer, enter);
    EXPECT_TRUE(underlined());
    enter->type = GDK_LEAVE_NOTIFY;
    gtk_widget_event(widgetOf(*link).outer, enter);
    gdk_event_free(enter);
    EXPECT_FALSE(underlined());
    GdkCursor* cursor = gdk_window_get_cursor(gtk_widget_get_window(widgetOf(*link).outer));
    EXPECT_NE(nullptr, cursor) << "links show a hand cursor of their own";
}

} // namespace

namespace {

// A control that the form lists above another covers it where they overlap, whatever order their
// widgets were made in: the synopsis lies over the bottom of the poster, and the suggestion list
// drops down over the tab control's page.
TEST_F(ControlsOnScreen, AControlAboveAnotherCoversItWhereTheyOverlap)
{
    // The poster's widget is made after the synopsis's, yet the synopsis must still cover it.
    ui::Control& poster = add(ui::ControlKind::PictureBox, "海报", playerPage, 825, 8, 216, 200);
    poster.setPicture(solidPng(2, 2, 0xFF0000));
    tab->setCurrentPage(1);
    ASSERT_TRUE(settleUntil([&] { return shown(*synopsis) && shown(poster); }));
    int x = 0;
    int y = 0;
    // The poster's spot under where the suggestion list drops down (the list starts 118 to the
    // right of the poster's left and 12 above its top).
    screenPointOf(poster, 118 + 50, 50 - 12, x, y);
    // The poster must first show red at this spot, so the later change comes from the list
    // covering it.
    ASSERT_TRUE(settleUntil([&] { return screenPixel(x, y) == 0xFF0000; })) << "the poster is seen where nothing covers it";
    suggestions->setVisible(true);
    ASSERT_TRUE(settleUntil([&] { return mapped(*suggestions); }));
    // Any colour but the poster's red means the list is drawn over the page.
    EXPECT_TRUE(settleUntil([&] { return screenPixel(x, y) != 0xFF0000; })) << "the suggestion list covers the page";
    EXPECT_EQ(suggestions, window.controlAt(993 + 50, 61 + 50));
    screenPointOf(poster, 100, 190, x, y); // the synopsis starts 168 below the poster's top
    EXPECT_TRUE(settleUntil([&] { return screenPixel(x, y) != 0xFF0000; })) << "the synopsis covers the poster";
}

} // namespace
