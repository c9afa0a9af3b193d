/*
 * Checks that a window with a two-page tab control builds only the shown page's contents when it
 * appears, and builds the other page's label and list later: after settling, at once when that
 * page is made current, or when a web browser on it navigates. Each test reads what GTK holds
 * through held(), and changes made to waiting controls must appear once their widgets exist.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gtk_test_support.h"

namespace {

using ui::ControlKind;

// A window whose tab control shows its first page; the second page's contents wait.
class DeferredPageContents : public ::testing::Test {
protected:
    // The current page is set only after every control exists, so page 0 is shown when the window
    // appears and page 1's label and list are the contents that wait.
    void SetUp() override
    {
        window.setCaption("Zorvane");
        window.userResizedTo(600, 400);
        tab = &add(ControlKind::TabControl, "选择夹", nullptr, 0, 0, 600, 400);
        tab->setPageCaptions({"片库", "播放"});
        shownPage = &add(ControlKind::PictureBox, "图片框1", tab, 0, 0, 600, 400);
        shownPage->setTabPage(0);
        link = &add(ControlKind::HyperlinkLabel, "超级链接框1", shownPage, 10, 10, 80, 24);
        link->setCaption("电影");
        waitingPage = &add(ControlKind::PictureBox, "图片框3", tab, 0, 0, 600, 400);
        waitingPage->setTabPage(1);
        label = &add(ControlKind::TransparentLabel, "透明标签2", waitingPage, 10, 10, 80, 24);
        label->setCaption("播放源：");
        list = &add(ControlKind::ListBox, "列表框1", waitingPage, 10, 40, 200, 100);
        tab->setCurrentPage(0);
    }

    void TearDown() override
    {
        // Letting GTK process the window's destruction here keeps it from spilling into the next
        // test's window.
        window.destroy();
        settle();
    }

    ui::Control& add(ControlKind kind, const std::string& name, ui::Control* container, int left, int top, int width,
                     int height)
    {
        ui::Control& control = window.addControl(kind, name, container);
        control.setBounds(left, top, width, height);
        return control;
    }

    // The widgets a page's box holds, in GTK's order; asks for the page's widgets alone, which
    // builds nothing that waits.
    std::vector<GtkWidget*> held(const ui::Control& page)
    {
        std::vector<GtkWidget*> children;
        // gtk_container_get_children returns a new list whose widgets it does not own, so only the
        // list itself is freed.
        GList* list = gtk_container_get_children(GTK_CONTAINER(widgetOf(page).box));
        for (GList* item = list; item != nullptr; item = item->next)
            children.push_back(GTK_WIDGET(item->data));
        g_list_free(list);
        return children;
    }

    ui::Window window;
    ui::Control* tab = nullptr;
    ui::Control* shownPage = nullptr;
    ui::Control* link = nullptr;
    ui::Control* waitingPage = nullptr;
    ui::Control* label = nullptr;
    ui::Control* list = nullptr;
};

TEST_F(DeferredPageContents, TheShownPageComesWithTheWindowAndTheOtherPagesContentsWait)
{
    testToolkit().showCentred(window);
    // Only the link sits on the shown page, so its box holds one widget right after showing, with
    // no settling.
    EXPECT_EQ(1u, held(*shownPage).size());
    EXPECT_TRUE(held(*waitingPage).empty());
}

TEST_F(DeferredPageContents, AWaitingPageIsBuiltOnceTheWindowIsOnScreenInTheModelsOrder)
{
    testToolkit().showCentred(window);
    ASSERT_TRUE(settleUntil([&] { return held(*waitingPage).size() == 2; }));
    // The expected order is the order of the add calls in SetUp: label, then list.
    EXPECT_EQ((std::vector<GtkWidget*>{widgetOf(*label).outer, widgetOf(*list).outer}), held(*waitingPage));
    EXPECT_FALSE(gtk_widget_get_mapped(widgetOf(*label).outer)) << "built, but its page is still hidden";
}

TEST_F(DeferredPageContents, AWaitingPageThatIsShownIsBuiltBeforeItComesOnScreen)
{
    testToolkit().showCentred(window);
    tab->setCurrentPage(1);
    EXPECT_EQ(2u, held(*waitingPage).size()) << "built as the page is shown, not later";
    EXPECT_TRUE(settleUntil([&] { return gtk_widget_get_mapped(widgetOf(*list).outer); }));
}

TEST_F(DeferredPageContents, WhatChangesWhileAPageWaitsIsThereWhenItIsBuilt)
{
    testToolkit().showCentred(window);
    // The caption, the items and a visible clone all change before the page is built; the empty
    // check that follows asserts that none of them builds it early.
    label->setCaption("线路");
    list->setItems({"一", "二"});
    ui::Control& copy = window.clone(*label);
    copy.setCaption("剧名");
    copy.setVisible(true);
    EXPECT_TRUE(held(*waitingPage).empty());
    ASSERT_TRUE(settleUntil([&] { return held(*waitingPage).size() == 3; }));
    EXPECT_EQ((std::vector<GtkWidget*>{widgetOf(*label).outer, widgetOf(*list).outer, widgetOf(copy).outer}),
              held(*waitingPage))
        << "a clone comes after what was made before it";
    EXPECT_STREQ(utf8("线路").c_str(), gtk_label_get_text(GTK_LABEL(widgetOf(*label).inner)));
    EXPECT_STREQ(utf8("剧名").c_str(), gtk_label_get_text(GTK_LABEL(widgetOf(copy).inner)));
    EXPECT_TRUE(gtk_widget_get_visible(widgetOf(copy).outer));
    // The list's two items must arrive as two rows in its tree view's model.
    EXPECT_EQ(2, gtk_tree_model_iter_n_children(gtk_tree_view_get_model(GTK_TREE_VIEW(widgetOf(*list).inner)), nullptr));
}

// A browser sent somewhere makes its view at once, also on a page whose contents wait.
TEST_F(DeferredPageContents, ABrowserSentSomewhereOnAWaitingPageIsBuiltAtOnce)
{
    // Added before showing, the browser waits with the label and list until navigate builds the
    // page, so 3 counts label, list and browser with no settling.
    ui::Control& browser = add(ControlKind::WebBrowser, "超文本浏览框1", waitingPage, 10, 150, 300, 200);
    testToolkit().showCentred(window);
    browser.navigate("about:blank");
    EXPECT_EQ(3u, held(*waitingPage).size());
    EXPECT_NE(nullptr, widgetOf(browser).inner);
}

} // namespace
