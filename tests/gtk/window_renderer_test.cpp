/*
 * Checks that a model window shown by the test toolkit is mirrored by its GTK renderer: geometry,
 * caption and border, background and box pictures, the icon list, close requests, accessibility
 * and lifetime. Most tests run on the shown-form fixture, which supplies the window and its named
 * controls; a few build their own ui::Window and show it centred. Model changes go out to GTK, and
 * GTK's answers (configure, key and delete events, ATK actions) come back as model events, which
 * the tests count through the window's event callbacks. Checks that depend on the window system
 * wait with settleUntil instead of reading at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "shown_form.h"

namespace {

using WindowOnScreen = ShownForm;

GdkPoint originOf(GtkWidget* window)
{
    // The window's on-screen position, which the tests compare with the model's left and top.
    GdkPoint origin{0, 0};
    gdk_window_get_origin(gtk_widget_get_window(window), &origin.x, &origin.y);
    return origin;
}

TEST_F(WindowOnScreen, IsBorderlessCentredAndOfTheModelsSize)
{
    GtkWidget* gtkWindow = testToolkit().rendererOf(window)->gtkWindow();
    EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(gtkWindow)));
    EXPECT_STREQ(utf8("片库 Zorvane").c_str(), gtk_window_get_title(GTK_WINDOW(gtkWindow)));
    const ui::Point screen = testToolkit().screenSize();
    // The centring expected below is worked out from this 1600 x 900 screen.
    EXPECT_EQ(1600, screen.x);
    EXPECT_EQ(900, screen.y);
    // Centred by integer division: (1600 - 1359) / 2 = 120 and (900 - 685) / 2 = 107, each
    // dropping a half pixel.
    EXPECT_EQ((1600 - 1359) / 2, window.properties().left);
    EXPECT_EQ((900 - 685) / 2, window.properties().top);
    // The allocation comes after the show, so this waits until the content holds the full 1359 x
    // 685.
    ASSERT_TRUE(settleUntil([&] {
        GtkAllocation content;
        gtk_widget_get_allocation(testToolkit().rendererOf(window)->content(), &content);
        return content.width == 1359 && content.height == 685;
    }));
    const GdkPoint origin = originOf(gtkWindow);
    // Without decoration, the window's origin is where the model put its left and top.
    EXPECT_EQ(window.properties().left, origin.x);
    EXPECT_EQ(window.properties().top, origin.y);
    EXPECT_EQ(1359, window.clientWidth());
    EXPECT_EQ(685, window.clientHeight());
}

// A move and a resize from the program reach the screen, and the window's answers (configure events)
// leave the model where the program put it.
TEST_F(WindowOnScreen, FollowsMovesAndResizesWithoutFightingThem)
{
    GtkWidget* gtkWindow = testToolkit().rendererOf(window)->gtkWindow();
    int moves = 0;
    int resizes = 0;
    window.events.onMoved = [&](ui::Window&) { ++moves; };
    window.events.onSizeChanged = [&](ui::Window&) { ++resizes; };
    // Four setters: two moves and two resizes, each of which reaches GTK on its own.
    window.setLeft(40);
    window.setTop(30);
    window.setHeight(400);
    window.setWidth(500);
    ASSERT_TRUE(settleUntil([&] {
        const GdkPoint origin = originOf(gtkWindow);
        return origin.x == 40 && origin.y == 30 && gdk_window_get_width(gtk_widget_get_window(gtkWindow)) == 500 &&
               gdk_window_get_height(gtk_widget_get_window(gtkWindow)) == 400;
    }));
    // Lets configure events that are still under way arrive before the counts are read.
    settle();
    EXPECT_EQ(40, window.properties().left);
    EXPECT_EQ(30, window.properties().top);
    EXPECT_EQ(500, window.properties().width);
    EXPECT_EQ(400, window.properties().height);
    // One event per setter; had the configure events GTK sends back been raised again, the counts
    // would exceed two.
    EXPECT_EQ(2, moves);
    EXPECT_EQ(2, resizes);
}

// The compact player: a framed 500 x 400 window, smaller than the controls' extent, with the browser
// filling it.
TEST_F(WindowOnScreen, ShrinksBelowItsControlsForTheCompactPlayer)
{
    GtkWidget* gtkWindow = testToolkit().rendererOf(window)->gtkWindow();
    tab->setCurrentPage(1);
    window.setBorder(ui::WindowBorder::Sizable);
    window.setHeight(400);
    window.setWidth(500);
    tab->setBounds(0, 0, 500, 400);
    playerPage->setBounds(0, 0, 500, 400);
    // The browser is 505 x 365, wider than the 500-wide window, so the window must keep its own
    // size rather than grow to fit a child.
    browser->setBounds(0, 0, 505, 365);
    ASSERT_TRUE(settleUntil([&] {
        GtkAllocation a;
        gtk_widget_get_allocation(widgetOf(*browser).outer, &a);
        return gdk_window_get_width(gtk_widget_get_window(gtkWindow)) == 500 &&
               gdk_window_get_height(gtk_widget_get_window(gtkWindow)) == 400 && a.width == 505 && a.height == 365 &&
               gtk_widget_get_mapped(widgetOf(*browser).outer);
    }));
    // The model keeps the size the program set, not the children's extent.
    EXPECT_EQ(500, window.properties().width);
    EXPECT_EQ(400, window.properties().height);
}

TEST_F(WindowOnScreen, FollowsCaptionAndBorder)
{
    GtkWindow* gtkWindow = GTK_WINDOW(testToolkit().rendererOf(window)->gtkWindow());
    window.setCaption("播放器");
    EXPECT_STREQ(utf8("播放器").c_str(), gtk_window_get_title(gtkWindow));
    window.setBorder(ui::WindowBorder::Sizable);
    EXPECT_TRUE(gtk_window_get_decorated(gtkWindow));
    EXPECT_TRUE(gtk_window_get_resizable(gtkWindow));
    // Turning the control buttons off removes the close control while the border stays sizable.
    window.setControlButtons(false);
    EXPECT_FALSE(gtk_window_get_deletable(gtkWindow));
    window.setBorder(ui::WindowBorder::None);
    EXPECT_FALSE(gtk_window_get_decorated(gtkWindow));
}

TEST_F(WindowOnScreen, StretchesItsBackgroundPictureOverTheClientArea)
{
    GtkWidget* content = testToolkit().rendererOf(window)->content();
    EXPECT_EQ(0x000000u, drawnPixel(content, 5, 300)) << "black before any picture";
    // A 4 x 3 picture stretched over the whole client area, so points as far apart as (5, 300) and
    // (1000, 10) both take its colour.
    window.setBackgroundPicture(solidPng(4, 3, 0x0000FF));
    EXPECT_EQ(0x0000FFu, drawnPixel(content, 5, 300));
    EXPECT_EQ(0x0000FFu, drawnPixel(content, 1000, 10));
    // Bytes that are no image replace the earlier picture instead of leaving it shown.
    window.setBackgroundPicture(Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    EXPECT_EQ(0x000000u, drawnPixel(content, 5, 300)) << "bytes that do not decode show no picture";
}

// Pictures that the model holds before the window is first shown are decoded while its widgets are
// made: the window and each box still show their own, bytes that do not decode show none.
TEST(PicturesHeldAtFirstShow, EveryBoxAndTheWindowShowTheirOwn)
{
    // A window of its own, so the pictures are set before any widget exists.
    ui::Window window;
    window.setWidth(320);
    window.setHeight(200);
    // Of the boxes' size, so only the bytes themselves tell them apart.
    window.setBackgroundPicture(solidPng(2, 2, 0x0000FF));
    // Both encodings are the same length, so a renderer that told pictures apart by size would
    // show the wrong one.
    ASSERT_EQ(solidPng(2, 2, 0x0000FF).size(), solidPng(2, 2, 0xFF0000).size());
    const struct {
        Bytes picture;
        std::uint32_t shown;
    } boxes[] = {
        {solidPng(2, 2, 0xFF0000), 0xFF0000},
        {solidPng(2, 2, 0x00FF00), 0x00FF00},
        {solidPng(2, 2, 0xFF0000), 0xFF0000},
        {Bytes{0x89, 'P', 'N', 'G', 0, 1, 2}, 0xFFFF00}, // the box's own colour
    };
    std::vector<ui::Control*> controls;
    for (const auto& box : boxes) {
        ui::Control& control = window.addControl(ui::ControlKind::PictureBox, "", nullptr);
        // Boxes at x = 10, 80, 150 and 220, each 50 wide with 20 px between them.
        control.setBounds(10 + 70 * static_cast<int>(controls.size()), 10, 50, 50);
        control.setBackColor(0xFFFF00);
        control.setPicture(box.picture);
        controls.push_back(&control);
    }
    testToolkit().showCentred(window);
    GtkWidget* content = testToolkit().rendererOf(window)->content();
    // Pixels are only read once every box is mapped at its 50 px width.
    ASSERT_TRUE(settleUntil([&] {
        return std::all_of(controls.begin(), controls.end(), [](const ui::Control* c) {
            return gtk_widget_get_mapped(widgetOf(*c).outer) && gtk_widget_get_allocated_width(widgetOf(*c).outer) == 50;
        });
    }));
    // x = 5 lies left of the first box, which starts at 10, so this samples the window's own
    // picture.
    EXPECT_EQ(0x0000FFu, drawnPixel(content, 5, 150));
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(boxes[i].shown, drawnPixel(widgetOf(*controls[i]).outer, 25, 25)) << "box " << i;
    // This window is not the fixture's, so it is destroyed here and the loop run so that its GTK
    // window is gone after the test.
    window.destroy();
    settle();
}

TEST_F(WindowOnScreen, TakesEveryImageOfAnIconFile)
{
    // An icon directory of two PNG images.
    const Bytes small = solidPng(16, 16, 0xFF0000);
    const Bytes large = solidPng(32, 32, 0x00FF00);
    // The icon directory header: reserved 0, type 1, image count 2, each a little-endian 16-bit
    // field.
    Bytes icon{0, 0, 1, 0, 2, 0};
    // The images follow the 6-byte header and two 16-byte entries, so the first starts at 38.
    std::uint32_t offset = 6 + 2 * 16;
    for (const Bytes* image : {&small, &large}) {
        const std::uint8_t side = image == &small ? 16 : 32;
        const auto size = static_cast<std::uint32_t>(image->size());
        // Width, height, no palette, reserved, one plane, 32 bits, then size and offset as
        // little-endian 32-bit values; only their low two bytes are filled, so each image must
        // stay under 64 KiB.
        const Bytes entry{side, side, 0, 0, 1, 0, 32, 0,
                          static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8), 0, 0,
                          static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8), 0, 0};
        icon.insert(icon.end(), entry.begin(), entry.end());
        // The second image starts where the first ends: 38 plus the small image's size.
        offset += size;
    }
    icon.insert(icon.end(), small.begin(), small.end());
    icon.insert(icon.end(), large.begin(), large.end());
    window.setIcon(icon);
    GList* images = gtk_window_get_icon_list(GTK_WINDOW(testToolkit().rendererOf(window)->gtkWindow()));
    ASSERT_EQ(2u, g_list_length(images));
    // The list keeps the directory's order: 16 wide first, then 32.
    EXPECT_EQ(16, gdk_pixbuf_get_width(GDK_PIXBUF(images->data)));
    EXPECT_EQ(32, gdk_pixbuf_get_width(GDK_PIXBUF(images->next->data)));
    // gtk_window_get_icon_list copies the list without adding references, so only the list is
    // freed.
    g_list_free(images);
}

GdkEvent* escapeKeyFor(GtkWidget* widget)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // The event holds its own reference to the GDK window, dropped again by gdk_event_free.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->key.keyval = GDK_KEY_Escape;
    event->key.send_event = TRUE;
    // A key event needs a device; this takes the default seat's keyboard.
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    return event;
}

TEST_F(WindowOnScreen, EscAsksCanBeClosedAndARefusalKeepsTheWindow)
{
    GtkWidget* gtkWindow = testToolkit().rendererOf(window)->gtkWindow();
    // The first close request is refused, the second allowed.
    std::vector<bool> answers{false, true};
    int asked = 0;
    window.events.onCanClose = [&](ui::Window&) -> std::optional<bool> { return answers[asked++]; };
    GdkEvent* escape = escapeKeyFor(gtkWindow);
    // Delivered straight to the widget, with no window manager or main loop involved.
    gtk_widget_event(gtkWindow, escape);
    EXPECT_EQ(1, asked);
    EXPECT_FALSE(window.destroyed());
    EXPECT_TRUE(gtk_widget_get_visible(gtkWindow));
    gtk_widget_event(gtkWindow, escape);
    // One event serves both deliveries and is freed only after the second.
    gdk_event_free(escape);
    EXPECT_EQ(2, asked);
    EXPECT_TRUE(window.destroyed());
    // Destroying the model window took its renderer with it.
    EXPECT_EQ(nullptr, testToolkit().rendererOf(window)) << "the GTK window went with the model's";
}

TEST_F(WindowOnScreen, TheWindowManagersCloseIsACloseRequest)
{
    GtkWidget* gtkWindow = testToolkit().rendererOf(window)->gtkWindow();
    int asked = 0;
    window.events.onCanClose = [&](ui::Window&) -> std::optional<bool> {
        ++asked;
        return false;
    };
    // A delete event is what a window manager's close produces; it goes through gtk_main_do_event
    // so GTK's own handling of it reaches the model.
    GdkEvent* close = gdk_event_new(GDK_DELETE);
    close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(gtkWindow)));
    gtk_main_do_event(close);
    gdk_event_free(close);
    EXPECT_EQ(1, asked);
    EXPECT_FALSE(window.destroyed());
    EXPECT_TRUE(gtk_widget_get_visible(gtkWindow));
}

TEST_F(WindowOnScreen, ReportsWhatItShowsToAssistiveTechnology)
{
    // Each control is called by what a person reads and found by its form name, its accessible ID.
    // A browser not shown yet has no view: its frame stands for it.
    for (const ui::Control* control : window.controls()) {
        AtkObject* accessible = ui::gtkview::accessibleOf(widgetOf(*control));
        // The accessible ID is the form name, and the accessible name is what a person reads.
        EXPECT_STREQ(utf8(control->name()).c_str(), atk_object_get_accessible_id(accessible)) << utf8(control->name());
        EXPECT_STREQ(utf8(control->accessibleName()).c_str(), atk_object_get_name(accessible)) << utf8(control->name());
    }
    const struct {
        ui::Control* control;
        AtkRole role;
        const char* name;
    } cases[] = {
        {link, ATK_ROLE_LINK, "电视剧"},           {searchButton, ATK_ROLE_PUSH_BUTTON, "搜索"},
        {browsePage, ATK_ROLE_PANEL, "片库"},      {tab, ATK_ROLE_PANEL, ""},
        {tileTemplate, ATK_ROLE_IMAGE, ""},        {episodes, ATK_ROLE_LIST, ""},
        {suggestions, ATK_ROLE_LIST, ""},          {dash, ATK_ROLE_LABEL, "—"},
        {sourceLabel, ATK_ROLE_LABEL, "播放源："}, {searchBox, ATK_ROLE_TEXT, ""},
    };
    for (const auto& c : cases) {
        AtkObject* accessible = ui::gtkview::accessibleOf(widgetOf(*c.control));
        EXPECT_EQ(c.role, atk_object_get_role(accessible)) << utf8(c.control->name());
        EXPECT_STREQ(utf8(c.name).c_str(), atk_object_get_name(accessible)) << utf8(c.control->name());
    }
    // A label is one object: the label widget inside it is no child of its own.
    EXPECT_EQ(0, atk_object_get_n_accessible_children(ui::gtkview::accessibleOf(widgetOf(*link))));
    // A label that acts when pressed is a button, called by what it does.
    dash->events.onLeftPress = [](ui::Control&, int, int, int) {};
    dash->setAccessibleName("最小化");
    AtkObject* minimize = ui::gtkview::accessibleOf(widgetOf(*dash));
    EXPECT_EQ(ATK_ROLE_PUSH_BUTTON, atk_object_get_role(minimize));
    EXPECT_STREQ(utf8("最小化").c_str(), atk_object_get_name(minimize));
    // A list view's rows are readable there as on screen.
    episodes->addRow("第1集");
    AtkObject* rows = ui::gtkview::accessibleOf(widgetOf(*episodes));
    ASSERT_TRUE(ATK_IS_TABLE(rows));
    // Row 0, column 0 holds the first row; the cell comes back with a reference, dropped below.
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(rows), 0, 0);
    ASSERT_NE(nullptr, cell);
    EXPECT_STREQ(utf8("第1集").c_str(), atk_object_get_name(cell));
    g_object_unref(cell);
}

// A tile is called by the title under it, follows it as it changes, and can be clicked from the
// accessibility layer, which does what a press does.
TEST_F(WindowOnScreen, ATileIsCalledByItsTitleAndClickedThroughItsAction)
{
    std::vector<ui::Control*> pressed;
    // Set on the template before cloning; the press must still arrive with the clone as its
    // sender.
    tileTemplate->events.onLeftPress = [&](ui::Control& sender, int, int, int) { pressed.push_back(&sender); };
    ui::Control& tile = window.clone(*tileTemplate);
    ui::Control& title = window.clone(*titleTemplate);
    tile.setLabelledBy(&title);
    tile.setVisible(true);
    AtkObject* accessible = ui::gtkview::accessibleOf(widgetOf(tile));
    // Labelled by the title, the tile takes the title's caption as its accessible name.
    EXPECT_STREQ(utf8("暂无").c_str(), atk_object_get_name(accessible));
    title.setCaption("流浪地球");
    EXPECT_STREQ(utf8("流浪地球").c_str(), atk_object_get_name(accessible));
    // The ID is the clone's own form name, not the template's.
    EXPECT_STREQ(utf8("画板 1").c_str(), atk_object_get_accessible_id(accessible));
    ASSERT_TRUE(ATK_IS_ACTION(accessible));
    ASSERT_EQ(1, atk_action_get_n_actions(ATK_ACTION(accessible)));
    EXPECT_STREQ("click", atk_action_get_name(ATK_ACTION(accessible), 0));
    // The press is awaited below rather than checked at once.
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(accessible), 0));
    ASSERT_TRUE(settleUntil([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<ui::Control*>{&tile});
    // A page holding controls offers no click action.
    EXPECT_EQ(0, atk_action_get_n_actions(ATK_ACTION(ui::gtkview::accessibleOf(widgetOf(*browsePage)))))
        << "a page holding controls is no button";
}

TEST(WindowLifetime, ShowingCentredMovesOnceAndTheScreensAnswerRaisesNothingMore)
{
    ui::Window window;
    window.userResizedTo(300, 200);
    int moves = 0;
    int resizes = 0;
    window.events.onMoved = [&](ui::Window&) { ++moves; };
    window.events.onSizeChanged = [&](ui::Window&) { ++resizes; };
    testToolkit().showCentred(window);
    GtkWidget* gtkWindow = testToolkit().rendererOf(window)->gtkWindow();
    ASSERT_TRUE(settleUntil([&] { return gtk_widget_get_mapped(gtkWindow); }));
    settle();
    // Centring moves the window once, and the size set before the show raises no size change.
    EXPECT_EQ(1, moves);
    EXPECT_EQ(0, resizes);
    // (1600 - 300) / 2 = 650 and (900 - 200) / 2 = 350.
    EXPECT_EQ(650, window.properties().left);
    EXPECT_EQ(350, window.properties().top);
    window.destroy();
    EXPECT_EQ(nullptr, testToolkit().rendererOf(window));
}

TEST(WindowLifetime, TheMessageLoopEndsWhenTheModelWindowIsDestroyed)
{
    ui::Window window;
    window.userResizedTo(300, 200);
    testToolkit().showCentred(window);
    int destroyedEvents = 0;
    window.events.onDestroyed = [&](ui::Window&) { ++destroyedEvents; };
    // Posted so the destroy runs inside the loop; runMessageLoop must return once the model window
    // is gone, or the test would hang.
    testToolkit().post([&] { window.destroy(); });
    testToolkit().runMessageLoop(window);
    EXPECT_TRUE(window.destroyed());
    // Exactly one destroyed event, however the GTK side winds down.
    EXPECT_EQ(1, destroyedEvents);
    EXPECT_EQ(nullptr, testToolkit().rendererOf(window));
}

} // namespace
