#include <gtest/gtest.h>

#include "platform/inet/cookie_jar.h"

namespace {

std::string line(const std::string& name, const std::string& value, const std::string& path = "/")
{
    return "127.0.0.1\tFALSE\t" + path + "\tFALSE\t0\t" + name + "\t" + value;
}

TEST(CookieJar, FoldsInWhatATransferChanged)
{
    inet::CookieJar jar;
    jar.update({}, {line("a", "1"), line("b", "1")});
    EXPECT_EQ(jar.snapshot(), (std::vector<std::string>{line("a", "1"), line("b", "1")}));

    // A transfer given a and b ends with a changed and b gone.
    jar.update({line("a", "1"), line("b", "1")}, {line("a", "2")});
    EXPECT_EQ(jar.snapshot(), (std::vector<std::string>{line("a", "2")}));

    // The same name on another path is another cookie; HttpOnly marks no new one.
    jar.update({}, {line("a", "3", "/x"), "#HttpOnly_" + line("a", "4")});
    EXPECT_EQ(jar.snapshot(), (std::vector<std::string>{"#HttpOnly_" + line("a", "4"), line("a", "3", "/x")}));
}

TEST(CookieJar, ConcurrentChangeIsNotUndone)
{
    inet::CookieJar jar;
    jar.update({}, {line("s", "old")});
    const std::vector<std::string> givenToFirst = jar.snapshot();
    // A second transfer sets a new value while the first one runs...
    jar.update(givenToFirst, {line("s", "new")});
    // ...and the first one, which saw the old value expire, must not remove the new one.
    jar.update(givenToFirst, {});
    EXPECT_EQ(jar.snapshot(), (std::vector<std::string>{line("s", "new")}));
    jar.clear();
    EXPECT_TRUE(jar.snapshot().empty());
}

} // namespace
