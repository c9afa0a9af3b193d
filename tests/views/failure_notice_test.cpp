/*
 * Checks how load failures are put into words and how long text is cut, then, on a window opened
 * on the films list, how the notice label behaves. It is hidden at first, shown once for each
 * failure with a timer of its own, taken away by a load that succeeds, and placed clear of every
 * other top-level control. failNextPage makes a failure by asking for a page the fake catalogue
 * does not serve, and toolkit.elapse moves the fake clock that the notice timers run on.
 */
#include <gtest/gtest.h>

#include "views/failure_notice.h"
#include "views/shared_state.h"
#include "views/views_fixture.h"

namespace views_test {
namespace {

TEST(FailureReason, EachFailureIsToldInPlainWords)
{
    const struct {
        LoadOutcome outcome;
        const char* words;
    } cases[] = {
        {{LoadFailure::NoAnswer, 0}, "服务器没有应答"},
        {{LoadFailure::BrokenOff, 200}, "传输中途断开了"},
        {{LoadFailure::ErrorStatus, 500}, "服务器出错（500）"},
        {{LoadFailure::ErrorStatus, 404}, "服务器出错（404）"},
        {{LoadFailure::Unreadable, 200}, "收到的页面无法读取"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureReason(c.outcome), c.words) << c.words;
}

// Chinese characters here take two bytes each, so "琅琊榜" is 6 bytes. At 5 bytes only two whole
// characters fit, and at 2 bytes the "a" fits but 琅 would need bytes 2 and 3. The ellipsis goes
// after the kept bytes and is not counted in maxBytes, so "abcd" cut to 3 comes out as "abc…".
TEST(Shortened, CutsBetweenCharactersAndMarksTheCut)
{
    const struct {
        const char* text;
        std::size_t maxBytes;
        const char* expected;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc…"},
        {"琅琊榜", 6, "琅琊榜"},
        {"琅琊榜", 5, "琅琊…"},  // the third character would be split
        {"a琅琊", 2, "a…"},
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortened(c.text, c.maxBytes), c.expected) << c.text << " to " << c.maxBytes;
}

class FailureNotice : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        openOnFilms();
    }

    void failNextPage() { press("超级链接框2"); } // page 2 is not served
};

TEST_F(FailureNotice, IsHiddenUntilALoadFailsAndIsANoticeToScreenReaders)
{
    EXPECT_FALSE(control("透明标签_提示").properties().visible);
    EXPECT_TRUE(control("透明标签_提示").properties().announces);
    EXPECT_EQ(noticeShowings(), 0);
}

// The first notice starts at 0 and the second at noticeMilliseconds - 1000. The elapse of 1000
// reaches the first notice's end, so the text must still be there from the second. The last elapse
// brings the second to its full noticeMilliseconds, which clears both the reported notice and the
// label's caption.
TEST_F(FailureNotice, GoesAfterAFewSecondsAndALaterFailureKeepsItsOwnTime)
{
    failNextPage();
    EXPECT_EQ(notice(), "第2页没能载入：服务器没有应答。");
    toolkit.elapse(noticeMilliseconds - 1000);
    EXPECT_NE(notice(), "");
    failNextPage();
    // The first notice's time is up; the second's is not.
    toolkit.elapse(1000);
    EXPECT_EQ(notice(), "第2页没能载入：服务器没有应答。");
    toolkit.elapse(noticeMilliseconds - 1000);
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(control("透明标签_提示").properties().caption, "");
    toolkit.finishWorkers();
}

// The same words shown twice still count as two showings.
TEST_F(FailureNotice, EachFailureComesOnScreenAnewSoThatItIsAnnouncedAgain)
{
    failNextPage();
    failNextPage();
    EXPECT_EQ(noticeShowings(), 2);
    toolkit.finishWorkers();
}

TEST_F(FailureNotice, ASuccessTakesItAway)
{
    failNextPage();
    ASSERT_NE(notice(), "");
    press("超级链接框_电影");
    EXPECT_EQ(notice(), "");
    toolkit.finishWorkers();
}

// Rectangles are half-open, so controls that only share an edge do not overlap. With a.left 0 and
// a.width 10, a control at b.left 10 fails the test because 10 < 10 is false.
bool overlap(const ui::ControlProperties& a, const ui::ControlProperties& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

TEST_F(FailureNotice, CoversNoControlOfTheWindow)
{
    const ui::Control& notice = control("透明标签_提示");
    for (const ui::Control* other : window->topLevel()) {
        if (other == &notice)
            continue;
        EXPECT_FALSE(overlap(notice.properties(), other->properties())) << other->name();
    }
}

} // namespace
} // namespace views_test
