#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/headless_toolkit.h"

namespace {

// The headless toolkit's clock is the test's: a timed task runs only once the test lets its time
// pass, in the order of their times, and a task may set another.
TEST(HeadlessTimedTasks, RunInTimeOrderOnlyOnceTheirTimeHasPassed)
{
    ui::HeadlessToolkit toolkit;
    std::vector<int> ran;
    toolkit.postAfter(300, [&] { ran.push_back(300); });
    toolkit.postAfter(100, [&] {
        ran.push_back(100);
        toolkit.postAfter(100, [&] { ran.push_back(200); });
    });
    EXPECT_EQ(toolkit.drain(), 0) << "draining the queue runs no timed task";
    EXPECT_EQ(toolkit.elapse(99), 0);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(toolkit.elapse(1), 1);
    EXPECT_EQ(ran, (std::vector<int>{100}));
    EXPECT_EQ(toolkit.elapse(1000), 2);
    EXPECT_EQ(ran, (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(toolkit.elapse(1000), 0);
}

} // namespace
