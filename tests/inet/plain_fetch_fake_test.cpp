/*
 * Checks fetchUrlBytes against FakeWeb, which records each request made through it along with the
 * options set on its handle. The tests cover the fixed verb, version, agent and headers, the
 * dropping of a URL fragment, the options each budget sets, use from many threads at once and an
 * unreachable network. Each test builds its own FakeWeb, serves bodies by URL, then reads back
 * web.requests() and compares them with what the fetch should have asked for.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/inet/plain_fetch.h"
#include "support/fake_web.h"

namespace {

TEST(PlainFetch, SendsTheFixedRequestWithoutFragment)
{
    FakeWeb web;
    web.serve("http://img.example.com/p/1.jpg", "JPEGDATA");
    // The #top fragment is dropped before the request goes out, so the recorded path is /p/1.jpg
    // and the body served for the URL without the fragment comes back.
    EXPECT_EQ(fetchUrlBytes("http://img.example.com/p/1.jpg#top"), bytesOf("JPEGDATA"));
    std::vector<FakeWeb::Request> requests = web.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].viaOpenUrl);
    EXPECT_EQ(requests[0].verb, "GET");
    EXPECT_EQ(requests[0].path, "/p/1.jpg");
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    EXPECT_EQ(requests[0].agent, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    EXPECT_EQ(requests[0].headers, "Accept: */*");
    // Neither flag is set, so the fetch does not ask to drop cookies or to stop automatic
    // redirects.
    EXPECT_EQ(requests[0].flags & inet::INTERNET_FLAG_NO_COOKIES, 0u);
    EXPECT_EQ(requests[0].flags & inet::INTERNET_FLAG_NO_AUTO_REDIRECT, 0u);
}

TEST(PlainFetch, WorksAcrossStandInsOneAfterAnother)
{
    // Each stand-in is new; the shared internet handle must come from the one in use.
    for (int round = 0; round < 3; ++round) {
        FakeWeb web;
        web.serve("http://h/a", "round");
        EXPECT_EQ(fetchUrlBytes("http://h/a"), bytesOf("round")) << round;
        // Exactly one request in each round shows that the fetch went through this round's FakeWeb
        // and not the one from an earlier round.
        EXPECT_EQ(web.requests().size(), 1u) << round;
    }
}

TEST(PlainFetch, EachBudgetHasItsOwnOptions)
{
    // The options are set on the shared internet handle, so a budget must not get another's handle.
    FakeWeb web;
    web.serve("http://h/a", "a");
    // posterBudget appears before and after a custom budget, so a handle reused from the previous
    // budget would show up as wrong options on the second or third request.
    const FetchBudget budgets[] = {posterBudget(), FetchBudget{100, 200, 300, 400}, posterBudget()};
    for (const FetchBudget& budget : budgets) {
        FetchOutcome outcome;
        EXPECT_EQ(fetchUrlBytes("http://h/a", budget, outcome), bytesOf("a"));
    }
    const std::vector<FakeWeb::Request> requests = web.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (std::size_t index = 0; index < requests.size(); ++index) {
        const FetchBudget& budget = budgets[index];
        // The fields map in order: connectMilliseconds to the connect timeout, stallMilliseconds
        // to the receive timeout, totalMilliseconds to the total timeout and bodyCap to the
        // maximum body size. For the middle budget these are 100, 200, 300 and 400.
        EXPECT_EQ(requests[index].options,
                  (std::map<int, std::uint64_t>{
                      {inet::INTERNET_OPTION_CONNECT_TIMEOUT, static_cast<std::uint64_t>(budget.connectMilliseconds)},
                      {inet::INTERNET_OPTION_RECEIVE_TIMEOUT, static_cast<std::uint64_t>(budget.stallMilliseconds)},
                      {inet::INTERNET_OPTION_TOTAL_TIMEOUT, static_cast<std::uint64_t>(budget.totalMilliseconds)},
                      {inet::INTERNET_OPTION_MAX_BODY_SIZE, budget.bodyCap},
                  }))
            << index;
    }
}

TEST(PlainFetch, ManyThreadsThroughTheStandIn)
{
    FakeWeb web;
    for (int index = 0; index < 32; ++index)
        web.serve("http://img/" + std::to_string(index), "poster " + std::to_string(index));
    std::vector<Bytes> results(32);
    std::vector<std::thread> workers;
    for (int index = 0; index < 32; ++index)
        workers.emplace_back([&results, index] { results[index] = fetchUrlBytes("http://img/" + std::to_string(index)); });
    for (std::thread& worker : workers)
        worker.join();
    for (int index = 0; index < 32; ++index)
        EXPECT_EQ(results[index], bytesOf("poster " + std::to_string(index)));
}

TEST(PlainFetch, UnreachableGivesEmptyBytes)
{
    FakeWeb web;
    // With the network marked unreachable, the fetch yields empty bytes.
    web.setUnreachable(true);
    EXPECT_TRUE(fetchUrlBytes("http://h/a").empty());
}

} // namespace
