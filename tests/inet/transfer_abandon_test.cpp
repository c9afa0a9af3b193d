/*
 * Tests inet::TransferAbandon groups and inet::TransferSlots through real fetches against
 * LocalServer. A thread joins a group for the life of an AbandonScope, and nested scopes restore
 * the outer group when they end. Calling abandon() from another thread must end the group's
 * running fetch within 150 ms as a failure and keep a later fetch of that group from reaching the
 * server. It must also make a blocked slot waiter of that group get false.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "inet/broken_answers.h"
#include "platform/inet/plain_fetch.h"
#include "platform/inet/transfer_abandon.h"
#include "platform/inet/transfer_slots.h"

// Abandoning a group of transfers over the real libcurl layer, and the slots that bound how many
// transfers run at once.

namespace {

using Server = LocalServer;

// Limits of 5 s to connect, 20 s of stall, 30 s in total and 1 MiB are long enough that no
// misbehaviour below ends the fetch on its own within the test's timing. Only abandoning does.
const FetchBudget longBudget{5000, 20000, 30000, mebibytes(1)};

struct Misbehaviour {
    const char* name;
    Server::Answer answer;
};

// Answers that would hold a fetch for many seconds.
const Misbehaviour misbehaviours[] = {
    {"stall after half", [](Server& self, int socket, const std::string&) {
         Server::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'h'));
         self.waitForStop(30);
     }},
    {"trickle", [](Server& self, int socket, const std::string&) {
         Server::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
         // One byte every 200 ms keeps the 20 s stall limit from firing. The 1000 bytes would take
         // 200 s in all.
         self.trickle(socket, std::string(1000, 't'), 200);
     }},
    {"no answer", [](Server& self, int, const std::string&) { self.waitForStop(30); }},
};

TEST(TransferAbandon, BreaksOffTheGroupsTransfersAtOnceAsFailedFetches)
{
    for (const Misbehaviour& misbehaviour : misbehaviours) {
        SCOPED_TRACE(misbehaviour.name);
        Server server(misbehaviour.answer);
        auto group = std::make_shared<inet::TransferAbandon>();
        FetchOutcome outcome;
        std::atomic<long long> returned{0};
        std::thread fetch([&] {
            inet::AbandonScope scope(group);
            fetchUrlBytes(server.url("/poster.png"), longBudget, outcome);
            returned = monotonicMilliseconds();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // After 400 ms the fetch must still be running; otherwise the timing below would measure
        // nothing.
        EXPECT_EQ(returned.load(), 0) << "the fetch ended before it was abandoned";
        const long long abandoned = monotonicMilliseconds();
        group->abandon();
        fetch.join();
        // The fetch thread sets returned as soon as fetchUrlBytes comes back, so this gap is how
        // long the fetch ran after abandon().
        EXPECT_LT(returned - abandoned, 150) << "the fetch ran on after its group was abandoned";
        EXPECT_TRUE(outcome.failed());
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

TEST(TransferAbandon, AFetchOfAnAbandonedGroupNeverGoesOutAndOtherGroupsRunOn)
{
    Server server([](Server&, int socket, const std::string&) {
        Server::sendAll(socket, Server::response("200 OK", "whole"));
    });
    auto abandonedGroup = std::make_shared<inet::TransferAbandon>();
    abandonedGroup->abandon();
    auto otherGroup = std::make_shared<inet::TransferAbandon>();
    FetchOutcome outcome;
    {
        inet::AbandonScope scope(abandonedGroup);
        // The group was abandoned before this fetch, so its request never reaches the server. The
        // single recorded request below is therefore /b.
        EXPECT_TRUE(fetchUrlBytes(server.url("/a"), longBudget, outcome).empty());
        EXPECT_TRUE(outcome.failed());
        {
            // An inner scope with a live group lets fetches run even inside an abandoned outer
            // scope.
            inet::AbandonScope inner(otherGroup);
            EXPECT_EQ(fetchUrlBytes(server.url("/b"), longBudget, outcome), bytesOf("whole"));
            EXPECT_FALSE(outcome.failed());
        }
        EXPECT_TRUE(inet::transfersAbandoned()) << "the scope did not restore the group before it";
    }
    // Outside every scope, the thread has no abandoned group.
    EXPECT_FALSE(inet::transfersAbandoned());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(Server::targetOf(server.requests().front()), "/b");
}

TEST(TransferSlots, NoMoreThanTheirCountAtOnceAndAWaiterOfAnAbandonedGroupGivesUp)
{
    // With two slots, two acquires succeed at once and a third must block.
    inet::TransferSlots slots(2);
    EXPECT_TRUE(slots.acquire());
    EXPECT_TRUE(slots.acquire());

    auto group = std::make_shared<inet::TransferAbandon>();
    std::atomic<int> outcome{-1};
    std::thread waiter([&] {
        inet::AbandonScope scope(group);
        // acquire returns false when the waiter's group is abandoned while it blocks.
        outcome = slots.acquire() ? 1 : 0;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(outcome.load(), -1) << "a third slot was given out";
    const long long abandoned = monotonicMilliseconds();
    group->abandon();
    waiter.join();
    EXPECT_EQ(outcome.load(), 0);
    // The waiter must give up within 300 ms of abandon().
    EXPECT_LT(monotonicMilliseconds() - abandoned, 300);

    // Both slots are still held, since the abandoned waiter got none. This thread has no
    // AbandonScope, so it blocks until release() and then gets true.
    std::thread next([&] { outcome = slots.acquire() ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(outcome.load(), 0) << "a slot was given out while both were held";
    slots.release();
    next.join();
    EXPECT_EQ(outcome.load(), 1) << "a released slot did not go to the waiter";
}

TEST(FetchBudgets, APosterTheWindowWaitsForTakesFiveSecondsAtMost)
{
    // waitedPosterBudget limits connect, stall and total to 5000 ms each but keeps the poster body
    // cap.
    const FetchBudget budget = waitedPosterBudget();
    EXPECT_EQ(budget.connectMilliseconds, 5000);
    EXPECT_EQ(budget.stallMilliseconds, 5000);
    EXPECT_EQ(budget.totalMilliseconds, 5000);
    EXPECT_EQ(budget.bodyCap, posterBudget().bodyCap);
}

} // namespace
