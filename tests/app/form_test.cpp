/*
 * Checks the window built by loadMainWindow against the form: each control's kind, container,
 * place, text and load state from a table, the stacking in each container, special properties,
 * bound events, accessible names, the Tab order across pages and which control a press at a point
 * reaches. Each test gets a freshly loaded window from the fixture.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/main_form.h"
#include "platform/ui/window.h"

namespace {

using ui::ControlKind;

// The main window's controls as the form describes them: name, kind, container, place, texts and
// the state at load ("" container: directly on the window).
struct Expected {
    const char* name;
    ControlKind kind;
    const char* container;
    int left, top, width, height;
    const char* text;
    bool hidden;
    bool disabled;
};

// Rows are in creation order, which within each container is also topmost first; the stacking test
// groups these rows by container and expects that order back.
const Expected form[] = {
    {"透明标签_提示", ControlKind::TransparentLabel, "", 462, 33, 524, 28, "", true, false},
    {"超级按钮_搜索", ControlKind::Button, "", 1288, 38, 48, 24, "搜索", false, false},
    {"标签1", ControlKind::Label, "", 1304, 2, 17, 22, "—", false, false},
    {"列表框1", ControlKind::ListBox, "", 993, 61, 280, 147, "", true, false},
    {"编辑框_搜索", ControlKind::EditBox, "", 994, 37, 280, 24, "", false, false},
    {"高级选择夹1", ControlKind::TabControl, "", 107, 68, 1250, 622, "", false, false},
    {"超级按钮2", ControlKind::Button, "", 224, 25, 112, 40, "播放器", false, false},
    {"超级按钮1", ControlKind::Button, "", 107, 25, 112, 40, "片库", false, false},
    {"超级链接框_电视剧", ControlKind::HyperlinkLabel, "", 20, 72, 71, 36, "电视剧", false, false},
    {"超级链接框_电影", ControlKind::HyperlinkLabel, "", 20, 110, 71, 36, "电影", false, false},
    {"超级链接框_动漫", ControlKind::HyperlinkLabel, "", 20, 148, 71, 36, "动漫", false, false},
    {"超级链接框_综艺", ControlKind::HyperlinkLabel, "", 20, 186, 71, 36, "综艺", false, false},
    {"透明标签_退出", ControlKind::TransparentLabel, "", 1304, 3, 53, 21, "", false, false},
    {"透明标签39", ControlKind::TransparentLabel, "", 21, 27, 80, 40, "Zorvane", false, false},
    {"超级按钮3", ControlKind::Button, "", 342, 25, 112, 40, "搜索", false, false},
    {"图片框1", ControlKind::PictureBox, "高级选择夹1", 0, 0, 1256, 620, "", false, false},
    {"标签_剧名", ControlKind::TransparentLabel, "图片框1", 9, 167, 95, 32, "暂无", true, false},
    {"画板", ControlKind::PictureBox, "图片框1", 13, 27, 95, 128, "", true, false},
    {"超级链接框7", ControlKind::HyperlinkLabel, "图片框1", 812, 568, 32, 24, "跳转", false, false},
    {"透明标签26", ControlKind::TransparentLabel, "图片框1", 584, 572, 146, 24, "", false, false},
    {"编辑框_跳页", ControlKind::EditBox, "图片框1", 742, 568, 56, 24, "", false, false},
    {"超级链接框1", ControlKind::HyperlinkLabel, "图片框1", 408, 568, 72, 24, "上一页", false, false},
    {"超级链接框2", ControlKind::HyperlinkLabel, "图片框1", 480, 568, 88, 24, "下一页", false, false},
    {"图片框3", ControlKind::PictureBox, "高级选择夹1", 0, -3, 1300, 627, "", false, false},
    {"图片框5", ControlKind::PictureBox, "图片框3", 826, 583, 216, 37, "", false, false},
    {"透明标签2", ControlKind::TransparentLabel, "图片框5", 8, -1, 42, 32, "播放源：", false, false},
    {"组合框1", ControlKind::ComboBox, "图片框5", 60, 6, 150, 20, "", false, false},
    {"超文本浏览框1", ControlKind::WebBrowser, "图片框3", 3, 9, 822, 611, "", false, false},
    {"超级列表框_列表", ControlKind::ListView, "图片框3", 1041, 8, 211, 612, "", false, false},
    {"简介", ControlKind::EditBox, "图片框3", 825, 176, 216, 407, "暂无", false, true},
    {"海报", ControlKind::PictureBox, "图片框3", 825, 8, 216, 200, "", false, false},
    {"图片框2", ControlKind::PictureBox, "高级选择夹1", 0, 1, 1256, 620, "", false, false},
    {"图片_搜索", ControlKind::PictureBox, "图片框2", 11, 8, 135, 85, "", true, false},
    {"标签_搜索", ControlKind::TransparentLabel, "图片框2", 14, 102, 135, 51, "剧名", true, false},
};

// The tab control's page boxes, whose visibility at load comes from the tab control rather than
// the hidden flag; page index 1 shows the box holding the web browser, as the later tests rely on.
const std::set<std::string> pageContainers{"图片框1", "图片框3", "图片框2"};

class MainFormTest : public ::testing::Test {
protected:
    // A new window per test, so show, page switches and visibility changes do not carry over.
    std::unique_ptr<ui::Window> window = loadMainWindow();
};

TEST_F(MainFormTest, EveryControlHasItsKindContainerPlaceTextsAndStateAtLoad)
{
    // Equal counts plus every row's name being found make table and window match one to one,
    // provided the names are unique.
    ASSERT_EQ(window->controls().size(), std::size(form));
    for (const Expected& e : form) {
        SCOPED_TRACE(e.name);
        ui::Control* control = window->find(e.name);
        ASSERT_NE(control, nullptr);
        const ui::ControlProperties& p = control->properties();
        EXPECT_EQ(control->kind(), e.kind);
        // Top-level controls have no container and compare as the empty string.
        EXPECT_EQ(control->container() ? control->container()->name() : "", e.container);
        EXPECT_EQ(p.left, e.left);
        EXPECT_EQ(p.top, e.top);
        EXPECT_EQ(p.width, e.width);
        EXPECT_EQ(p.height, e.height);
        // Edit boxes keep their content in text; every other kind is checked through caption.
        EXPECT_EQ(e.kind == ControlKind::EditBox ? p.text : p.caption, e.text);
        EXPECT_EQ(p.disabled, e.disabled);
        // Page containers are shown by the tab control: only the browse page's at load.
        bool expectVisible = pageContainers.contains(e.name) ? std::string(e.name) == "图片框1" : !e.hidden;
        EXPECT_EQ(p.visible, expectVisible);
    }
}

TEST_F(MainFormTest, WindowIsABorderlessBlack1359By685WindowCalledZorvane)
{
    const ui::WindowProperties& p = window->properties();
    EXPECT_EQ(p.caption, "Zorvane");
    EXPECT_EQ(p.width, 1359);
    EXPECT_EQ(p.height, 685);
    // Borderless, so the frame insets are zero and the client width equals the outer width.
    EXPECT_EQ(window->clientWidth(), 1359);
    EXPECT_EQ(p.border, ui::WindowBorder::None);
    EXPECT_TRUE(p.controlButtons && p.minimizeBox && p.maximizeBox && p.escCloses && p.inTaskbar);
    EXPECT_EQ(p.backColor, 0x000000u);
    EXPECT_FALSE(p.backgroundPicture.empty());
    EXPECT_FALSE(p.icon.empty());
    EXPECT_FALSE(p.visible);
}

TEST_F(MainFormTest, ControlsOfEachContainerLieInTheFormsOrderTopmostFirst)
{
    std::map<std::string, std::vector<std::string>> expectedStacks;
    // The map's empty key collects the window's own controls; rows keep the table's order within
    // each key.
    for (const Expected& e : form)
        expectedStacks[e.container].push_back(e.name);
    for (const auto& [container, names] : expectedStacks) {
        const std::vector<ui::Control*>& stack =
            container.empty() ? window->topLevel() : window->control(container).children();
        std::vector<std::string> actual;
        for (const ui::Control* control : stack)
            actual.push_back(control->name());
        EXPECT_EQ(actual, names) << "in " << (container.empty() ? "the window" : container);
    }
}

TEST_F(MainFormTest, ControlsWithSpecialPropertiesHaveThem)
{
    const ui::ControlProperties& pageBox = window->control("编辑框_跳页").properties();
    EXPECT_TRUE(pageBox.integerOnly);
    EXPECT_EQ(pageBox.maxLength, 2);
    EXPECT_EQ(pageBox.alignment, ui::Alignment::Center);
    EXPECT_EQ(pageBox.textColor, 0xC06000u);
    EXPECT_EQ(pageBox.backColor, 0x413C44u);

    const ui::ControlProperties& synopsis = window->control("简介").properties();
    EXPECT_TRUE(synopsis.multiline);
    EXPECT_TRUE(synopsis.readOnly);
    EXPECT_EQ(synopsis.border, ui::BorderStyle::Sunken);

    const ui::ControlProperties& episodes = window->control("超级列表框_列表").properties();
    ASSERT_EQ(episodes.columns.size(), 2u);
    EXPECT_EQ(episodes.columns[0], (ui::ListViewColumn{"播放列表：", 180}));
    // The second column has no title and zero width.
    EXPECT_EQ(episodes.columns[1], (ui::ListViewColumn{"", 0}));

    const ui::ControlProperties& tabs = window->control("高级选择夹1").properties();
    EXPECT_EQ(tabs.pageCaptions, (std::vector<std::string>{"片库", "播放", "搜索"}));
    EXPECT_EQ(tabs.currentPage, 0);

    EXPECT_EQ(window->control("编辑框_搜索").properties().backColor, 0x231D23u);
    EXPECT_EQ(window->control("透明标签26").properties().textColor, 0xFF8000u);
    EXPECT_EQ(window->control("标签_剧名").properties().textColor, 0x8080C0u);
    // The failure notice is read out by screen readers as it shows.
    EXPECT_TRUE(window->control("透明标签_提示").properties().announces);
    // These boxes start with a picture; the box holding the play-source row starts with none.
    for (const char* withPlaceholder : {"画板", "图片_搜索", "海报", "图片框1", "图片框2", "图片框3"})
        EXPECT_FALSE(window->control(withPlaceholder).properties().picture.empty()) << withPlaceholder;
    EXPECT_TRUE(window->control("图片框5").properties().picture.empty());
}

TEST_F(MainFormTest, EveryBoundEventHasAHandlerAndNothingElseIsBound)
{
    // control name -> the events the form binds on it
    const std::map<std::string, std::set<std::string>> bound{
        {"标签1", {"press"}},
        {"透明标签_退出", {"press"}},
        {"超级按钮1", {"clicked"}},
        {"超级按钮2", {"clicked"}},
        {"超级按钮3", {"clicked"}},
        {"超级链接框_电视剧", {"press"}},
        {"超级链接框_电影", {"press"}},
        {"超级链接框_动漫", {"press"}},
        {"超级链接框_综艺", {"press"}},
        {"超级链接框1", {"press"}},
        {"超级链接框2", {"press"}},
        {"超级链接框7", {"press"}},
        {"画板", {"press"}},
        {"组合框1", {"selected"}},
        {"超级列表框_列表", {"clicked"}},
        {"编辑框_搜索", {"textChanged", "key"}},
        {"列表框1", {"selected", "wheel"}},
        {"超级按钮_搜索", {"clicked"}},
    };
    // Each non-empty handler maps to a short label; a control missing from bound must have no
    // handler at all.
    for (const ui::Control* control : window->controls()) {
        SCOPED_TRACE(control->name());
        const ui::ControlEvents& events = control->events;
        std::set<std::string> actual;
        if (events.onLeftPress) actual.insert("press");
        if (events.onLeftRelease) actual.insert("release");
        if (events.onMouseMove) actual.insert("move");
        if (events.onDoubleClick) actual.insert("doubleClick");
        if (events.onKeyPress) actual.insert("key");
        if (events.onWheel) actual.insert("wheel");
        if (events.onClicked) actual.insert("clicked");
        if (events.onItemSelected) actual.insert("selected");
        if (events.onTextChanged) actual.insert("textChanged");
        auto expected = bound.find(control->name());
        EXPECT_EQ(actual, expected == bound.end() ? std::set<std::string>{} : expected->second);
    }
    const ui::WindowEvents& w = window->events;
    // Only these window events are required; onDestroyed is not checked.
    EXPECT_TRUE(w.onCreated && w.onLeftPress && w.onMouseMove && w.onLeftRelease && w.onDoubleClick && w.onMoved &&
                w.onSizeChanged && w.onCanClose);
}

// What a screen reader calls each control: its caption, the name the form gives it when the caption
// does not say what it is for, or its tab page's caption. Its form name stays its ID.
TEST_F(MainFormTest, EveryControlIsCalledByWhatAPersonReadsAndFoundByItsFormName)
{
    // An empty string means the control has no accessible name. The size check and the per-control
    // lookup below together require the map to list each control exactly.
    const std::map<std::string, std::string> spoken{
        {"透明标签_提示", ""},
        {"超级按钮_搜索", "搜索"},       {"标签1", "最小化"},           {"列表框1", "搜索建议"},
        {"编辑框_搜索", "搜索"},         {"高级选择夹1", ""},           {"超级按钮2", "播放器"},
        {"超级按钮1", "片库"},           {"超级链接框_电视剧", "电视剧"}, {"超级链接框_电影", "电影"},
        {"超级链接框_动漫", "动漫"},     {"超级链接框_综艺", "综艺"},     {"透明标签_退出", "退出"},
        {"透明标签39", "Zorvane"},       {"超级按钮3", "搜索"},         {"图片框1", "片库"},
        {"标签_剧名", "暂无"},           {"画板", ""},                 {"超级链接框7", "跳转"},
        {"透明标签26", ""},             {"编辑框_跳页", "跳转页码"},     {"超级链接框1", "上一页"},
        {"超级链接框2", "下一页"},       {"图片框3", "播放"},           {"图片框5", ""},
        {"透明标签2", "播放源："},       {"组合框1", "播放源"},          {"超文本浏览框1", "播放器"},
        {"超级列表框_列表", "播放列表"}, {"简介", "简介"},             {"海报", "海报"},
        {"图片框2", "搜索"},             {"图片_搜索", ""},             {"标签_搜索", "剧名"},
    };
    ASSERT_EQ(spoken.size(), window->controls().size());
    for (const ui::Control* control : window->controls()) {
        SCOPED_TRACE(control->name());
        ASSERT_TRUE(spoken.contains(control->name()));
        EXPECT_EQ(control->accessibleName(), spoken.at(control->name()));
        // The accessible ID is the form name itself.
        EXPECT_EQ(control->accessibleId(), control->name());
    }
}

TEST_F(MainFormTest, TabGoesThroughTheCategoriesPageButtonsSearchPagingAndTheCornerMarks)
{
    // Without the grid built and with the player page hidden, Tab visits the rest of the order.
    window->show();
    // Sixteen entries and fifteen presses: the last entry repeats the first, showing that Tab
    // wraps from the exit mark back to the first category.
    const std::vector<std::string> expected{
        "超级链接框_电视剧", "超级链接框_电影", "超级链接框_动漫", "超级链接框_综艺", "超级按钮1",
        "超级按钮2",        "超级按钮3",      "编辑框_搜索",    "超级按钮_搜索",  "超级链接框1",
        "超级链接框2",      "编辑框_跳页",    "超级链接框7",    "标签1",          "透明标签_退出",
        "超级链接框_电视剧"};
    // The first entry is where show put the focus, before any Tab.
    std::vector<std::string> visited{window->keyboardFocus().focused()->name()};
    for (std::size_t i = 1; i < expected.size(); ++i) {
        window->keyboardFocus().userPressTab(false);
        visited.push_back(window->keyboardFocus().focused()->name());
    }
    EXPECT_EQ(visited, expected);
    window->control("高级选择夹1").setCurrentPage(1);
    // With true, Tab steps backwards: from the first category it passes the exit mark and 标签1, and
    // the third press lands on the player page's last stop instead of the jump link.
    window->keyboardFocus().userPressTab(true);
    window->keyboardFocus().userPressTab(true);
    window->keyboardFocus().userPressTab(true);
    EXPECT_EQ(window->keyboardFocus().focused()->name(), "超级列表框_列表") << "the player page's last stop";
    window->keyboardFocus().userPressTab(true);
    EXPECT_EQ(window->keyboardFocus().focused()->name(), "组合框1");
    // The page-number box names the jump link as the control Enter activates.
    EXPECT_EQ(window->control("编辑框_跳页").properties().enterActivates, "超级链接框7");
}

struct HitCase {
    int x;
    int y;
    const char* control; // nullptr: the window's own surface
};

TEST_F(MainFormTest, APressReachesTheTopmostVisibleControlUnderIt)
{
    // The exit area as pinned at creation: the top right corner.
    window->control("透明标签_退出").setBounds(1306, 0, 53, 21);
    // With the exit area moved to x 1306 to 1358 and y 0 to 20, 1340,10 lies only in it, while
    // 1310,10 lies also in 标签1 at 1304,2, which the table lists earlier and so lies above.
    const HitCase cases[] = {
        {1310, 10, "标签1"},          // the "—" lies above the left end of the exit area
        {1340, 10, "透明标签_退出"},
        {1300, 40, "超级按钮_搜索"},  // the search button above the search box's right end
        {1000, 45, "编辑框_搜索"},
        {1000, 100, "图片框1"},       // the browse page under the (hidden) suggestion list
        {50, 120, "超级链接框_电影"},
        {60, 45, "透明标签39"},
        {5, 400, nullptr},
        {600, 10, nullptr},
    };
    for (const HitCase& c : cases) {
        // At 1000,100 the hidden suggestion list is skipped; the point becomes 893,32 in the tab
        // control at 107,68 and falls inside the browse page's box at 0,0, over none of its
        // visible children. 600,10 and 5,400 lie over no control.
        ui::Control* hit = window->controlAt(c.x, c.y);
        EXPECT_EQ(hit ? hit->name() : "(window)", c.control ? c.control : "(window)") << c.x << "," << c.y;
    }
}

TEST_F(MainFormTest, TheShownSuggestionListCoversTheTopOfTheCurrentPage)
{
    // The list is a top-level control listed before the tab control, so once shown it lies above
    // every page.
    window->control("列表框1").setVisible(true);
    EXPECT_EQ(window->controlAt(1000, 100)->name(), "列表框1");
    window->control("高级选择夹1").setCurrentPage(1);
    // Switching pages changes only what lies inside the tab control, so the list still wins at
    // 1000,100.
    EXPECT_EQ(window->controlAt(1000, 100)->name(), "列表框1");
    // 500,300 becomes 393,232 in the tab control, then 393,235 in the player page's box at 0,-3,
    // which lies inside the browser at 3,9 sized 822 by 611.
    EXPECT_EQ(window->controlAt(500, 300)->name(), "超文本浏览框1");
}

} // namespace
