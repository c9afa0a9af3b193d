#include <gtest/gtest.h>

#include <random>

#include "views/shared_state.h"
#include "views/views_fixture.h"

namespace views_test {
namespace {

// Rapid category, page and jump changes while the workers of earlier loads still run and post.
// Run under ThreadSanitizer in a build of its own; here it also checks that the tiles end up
// showing the last list loaded, whatever order the workers finished in.
class BrowseStress : public ViewsTest {};

TEST_F(BrowseStress, TwoHundredRapidChangesLeaveTheTilesShowingTheLastList)
{
    for (const char* category : {"dianying", "dianshi", "dongman", "zongyi"})
        serveCategory(category, 24);
    catalogue.lists[{"dianshi", 3}] = listOf("dianshi", 3, 12); // a shorter page
    open();

    const char* const links[] = {"超级链接框_电影", "超级链接框_电视剧", "超级链接框_动漫", "超级链接框_综艺"};
    const char* const jumps[] = {"1", "7", "24", "30", "", "-", "3", "12"};
    std::minstd_rand random(20261212);
    for (int step = 0; step < 200; ++step) {
        switch (random() % 4) {
        case 0: press(links[random() % 4]); break;
        case 1: press("超级链接框2"); break;
        case 2: press("超级链接框1"); break;
        default:
            control("编辑框_跳页").setText(jumps[random() % 8]);
            press("超级链接框7");
            break;
        }
        toolkit.drain(); // applies whatever workers have posted by now, late ones included
    }
    toolkit.finishWorkers();

    const std::vector<ListItem>& items = sharedState().listItems;
    ASSERT_FALSE(items.empty());
    for (std::size_t n = 1; n <= std::min<std::size_t>(items.size(), 30); ++n) {
        SCOPED_TRACE("tile " + std::to_string(n));
        EXPECT_EQ(browseLabel(static_cast<int>(n)).properties().caption, items[n - 1].title);
        const auto& picture = browseTile(static_cast<int>(n)).properties().decodedPicture;
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), static_cast<int>(n));
    }
}

} // namespace
} // namespace views_test
