/*
 * Builds the fixture window with controls at fixed bounds, shows it centred and offers helpers
 * that map control points to the screen, read screen pixels and check layout. SetUp adds each
 * control through add, which creates it in its container and sets its bounds. Containers are added
 * before the controls they hold, because those controls take the container's pointer. SetUp then
 * makes page 0 of the tab control current and waits until a nested control and a top-level one are
 * both laid out at their model sizes. TearDown destroys the window and pumps pending events so
 * each test starts fresh.
 */
#include "shown_form.h"

using ui::ControlKind;

// A null container puts the control directly on the window, and the bounds are in the container's
// client coordinates. The returned reference's address is what the fixture fields keep.
ui::Control& ShownForm::add(ControlKind kind, const std::string& name, ui::Control* container, int left, int top,
                            int width, int height)
{
    ui::Control& control = window.addControl(kind, name, container);
    control.setBounds(left, top, width, height);
    return control;
}

void ShownForm::SetUp()
{
    window.setCaption("片库 Zorvane");
    window.userResizedTo(1359, 685);
    searchButton = &add(ControlKind::Button, "超级按钮_搜索", nullptr, 1288, 38, 48, 24);
    searchButton->setCaption("搜索");
    dash = &add(ControlKind::Label, "标签1", nullptr, 1304, 2, 17, 22);
    dash->setCaption("—");
    suggestions = &add(ControlKind::ListBox, "列表框1", nullptr, 993, 61, 280, 147);
    // The suggestions list starts hidden. Tests that use it show it and wait for it to appear.
    suggestions->setVisible(false);
    searchBox = &add(ControlKind::EditBox, "编辑框_搜索", nullptr, 994, 37, 280, 24);
    searchBox->setTextColor(0xC06000);
    searchBox->setBackColor(0x231D23);
    searchBox->setBorder(ui::BorderStyle::Single);
    tab = &add(ControlKind::TabControl, "高级选择夹1", nullptr, 107, 68, 1250, 622);
    tab->setPageCaptions({"片库", "播放", "搜索"});
    link = &add(ControlKind::HyperlinkLabel, "超级链接框_电视剧", nullptr, 20, 72, 71, 36);
    link->setCaption("电视剧");
    exitArea = &add(ControlKind::TransparentLabel, "透明标签_退出", nullptr, 1304, 3, 53, 21);

    browsePage = &add(ControlKind::PictureBox, "图片框1", tab, 0, 0, 1256, 620);
    // Assigns the picture box to tab page 0. playerPage below takes page 1.
    browsePage->setTabPage(0);
    browsePage->setBackColor(0x303030);
    titleTemplate = &add(ControlKind::TransparentLabel, "标签_剧名", browsePage, 9, 167, 95, 32);
    titleTemplate->setCaption("暂无");
    titleTemplate->setTextColor(0x8080C0);
    titleTemplate->setVisible(false);
    tileTemplate = &add(ControlKind::PictureBox, "画板", browsePage, 13, 27, 95, 128);
    tileTemplate->setVisible(false);
    pageBox = &add(ControlKind::EditBox, "编辑框_跳页", browsePage, 742, 568, 56, 24);
    pageBox->setEditStyle(false, false, true, 2, ui::Alignment::Center);

    playerPage = &add(ControlKind::PictureBox, "图片框3", tab, 0, -3, 1300, 627);
    playerPage->setTabPage(1);
    sourcePanel = &add(ControlKind::PictureBox, "图片框5", playerPage, 826, 583, 216, 37);
    sourcePanel->setBackColor(0xFFFFFF);
    sourceLabel = &add(ControlKind::TransparentLabel, "透明标签2", sourcePanel, 8, -1, 42, 32);
    sourceLabel->setCaption("播放源：");
    sources = &add(ControlKind::ComboBox, "组合框1", sourcePanel, 60, 6, 150, 20);
    browser = &add(ControlKind::WebBrowser, "超文本浏览框1", playerPage, 3, 9, 822, 611);
    episodes = &add(ControlKind::ListView, "超级列表框_列表", playerPage, 1041, 8, 211, 612);
    episodes->setColumns({{"播放列表：", 180}, {"", 0}});
    synopsis = &add(ControlKind::EditBox, "简介", playerPage, 825, 176, 216, 407);
    synopsis->setEditStyle(true, true, false, 0, ui::Alignment::Left);
    synopsis->setText("暂无");
    synopsis->setDisabled(true);
    // Page 0 is made current only after both pages have been filled.
    tab->setCurrentPage(0);

    testToolkit().showCentred(window);
    // A fatal failure in SetUp keeps the test body from running, so no test works with a form that
    // never came up.
    ASSERT_TRUE(settleUntil([&] { return shown(*pageBox) && shown(*searchButton); }));
}

void ShownForm::TearDown()
{
    // settle handles the destroy's pending GTK events before the next test builds its own window.
    window.destroy();
    settle();
}

std::uint32_t ShownForm::screenPixel(int x, int y)
{
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, x, y, 1, 1);
    if (pixbuf == nullptr)
        return 0xFFFFFFFF;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    // Packs the first three bytes, R then G then B, so bytes 0x30 0x30 0x30 give 0x303030.
    const std::uint32_t rgb = (p[0] << 16) | (p[1] << 8) | p[2];
    g_object_unref(pixbuf);
    return rgb;
}

void ShownForm::screenPointOf(const ui::Control& control, int x, int y, int& screenX, int& screenY)
{
    GtkWidget* outer = widgetOf(control).outer;
    // For a widget without its own GdkWindow, the origin is that of the parent's window, so the
    // widget's allocation offset is added. For example, origin (100,50), allocation (20,30) and
    // point (5,10) give (125,90).
    gdk_window_get_origin(gtk_widget_get_window(outer), &screenX, &screenY);
    if (!gtk_widget_get_has_window(outer)) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(outer, &allocation);
        screenX += allocation.x;
        screenY += allocation.y;
    }
    screenX += x;
    screenY += y;
}

bool ShownForm::shown(const ui::Control& control)
{
    GtkAllocation allocation;
    gtk_widget_get_allocation(widgetOf(control).outer, &allocation);
    // Being mapped is not enough: the widget must also have been allocated the model's width and
    // height.
    return mapped(control) && allocation.width == control.properties().width &&
           allocation.height == control.properties().height;
}
