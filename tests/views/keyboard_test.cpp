#include <gtest/gtest.h>

#include "endpoints.h"
#include "views/shared_state.h"
#include "views/views_fixture.h"

namespace views_test {
namespace {

using ListRequest = std::pair<std::string, int>;

// The pages driven by the keyboard alone: the focus moves as Tab and the arrows move it, and Enter
// reaches the handlers the form binds to the mouse.
class KeyboardPages : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        serveCategory("dianshi", 24);
        openOnFilms();
        window->show();
    }

    ui::Control* focused() { return window->keyboardFocus().focused(); }
    void tabs(int count, bool backward = false)
    {
        for (int i = 0; i < count; ++i)
            window->keyboardFocus().userPressTab(backward);
    }
    void key(int code) { focused()->userPressKey(code, 0); }
};

TEST_F(KeyboardPages, ACategoryATileAPageAndAJump)
{
    ASSERT_EQ(focused(), &control("超级链接框_电视剧")) << "the window opens on the first category";
    key(ui::KeyEnter);
    toolkit.finishWorkers();
    EXPECT_EQ(catalogue.listRequests.back(), (ListRequest{"dianshi", 1}));

    tabs(9);
    ASSERT_EQ(focused(), &browseTile(1));
    for (int arrow : {ui::KeyRight, ui::KeyRight, ui::KeyDown})
        key(arrow);
    ASSERT_EQ(focused(), &browseTile(13));
    const TitleDetail series{"琅琊榜", "http://v.example/tv/1.html", "", "", {{"", {{"1", "http://v.example/e1.html"}}}}};
    catalogue.details[sharedState().listItems.at(12).detailUrl] = series;
    key(ui::KeyEnter);
    EXPECT_EQ(catalogue.detailRequests, std::vector<std::string>{sharedState().listItems.at(12).detailUrl});
    EXPECT_EQ(currentTab(), 1);
    EXPECT_EQ(focused(), &control("超级列表框_列表"))
        << "a series' source box is disabled: the focus goes on to the episode list";

    tabs(5, true);
    ASSERT_EQ(focused(), &control("超级按钮1"));
    key(ui::KeySpace);
    EXPECT_EQ(currentTab(), 0);
    tabs(7);
    ASSERT_EQ(focused(), &control("超级链接框2"));
    key(ui::KeyEnter);
    toolkit.finishWorkers();
    EXPECT_EQ(catalogue.listRequests.back(), (ListRequest{"dianshi", 2}));

    tabs(1);
    ASSERT_EQ(focused(), &control("编辑框_跳页"));
    focused()->userEditText("7");
    key(ui::KeyEnter);
    toolkit.finishWorkers();
    EXPECT_EQ(catalogue.listRequests.back(), (ListRequest{"dianshi", 7}));
    EXPECT_EQ(pageLabel(), "共有： 24页/当前：第7页");
    EXPECT_EQ(focused(), &control("编辑框_跳页"));
}

// The toolkit moves the focus into the suggestions (Down); taking one closes the list, and the focus
// comes back to the box, from where Tab reaches the search button.
TEST_F(KeyboardPages, ASuggestionTakenFromTheListGivesTheFocusBackToTheBox)
{
    web.serve(std::string(suggestionServiceUrl) + "la", R"(["lang ya","lan"])");
    ui::Control& box = control("编辑框_搜索");
    ui::Control& list = control("列表框1");
    tabs(7);
    ASSERT_EQ(focused(), &box);
    box.userEditText("la");
    ASSERT_TRUE(list.properties().visible);
    window->keyboardFocus().userMovedTo(&list);
    list.userSelectItem(0);
    EXPECT_EQ(box.properties().text, "lang ya");
    EXPECT_FALSE(list.properties().visible);
    EXPECT_EQ(focused(), &box);
    tabs(1);
    EXPECT_EQ(focused(), &control("超级按钮_搜索"));
}

} // namespace
} // namespace views_test
