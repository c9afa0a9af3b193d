#include <gtest/gtest.h>

#include <fcntl.h>

#include "inet/broken_answers.h"
#include "platform/inet/inet_api.h"
#include "platform/inet/plain_fetch.h"
#include "support/fake_web.h"

// The plain fetch over the real libcurl layer: what it reports beside the body, and its budgets.

namespace {

using Server = LocalServer;

FetchBudget budgetOf(long connect, long stall, long total, std::size_t cap)
{
    return FetchBudget{connect, stall, total, cap};
}

TEST(FetchOutcome, TellsStatusAndWholenessBesideTheBody)
{
    for (const BrokenAnswerCase& c : brokenAnswerCases()) {
        Server server(c.answer);
        FetchOutcome outcome;
        outcome.status = -7;
        const Bytes body = fetchUrlBytes(server.url("/answer"), budgetOf(5000, 5000, 10000, brokenAnswerCap), outcome);
        EXPECT_EQ(textOfBytes(body), c.body) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.complete, c.complete) << c.name;
        EXPECT_EQ(outcome.failed(), !c.complete || c.status >= 400) << c.name;
    }
}

TEST(FetchOutcome, RequestThatCannotBeMadeFails)
{
    FetchOutcome outcome;
    EXPECT_TRUE(fetchUrlBytes("ftp://127.0.0.1/x", posterBudget(), outcome).empty());
    EXPECT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.status, 0);
}

// The transfer's timers and this test's clock round to milliseconds apart: a time-out of 300 ms
// may be measured here as 299.
constexpr long long clockSlack = 10;

// A server that answers the head at once and then keeps the connection busy in one of three ways.
struct SlowCase {
    const char* name;
    Server::Answer answer;
    FetchBudget budget;
    long long atLeast;  // milliseconds the fetch must have waited
    long long below;    // and that it must not have reached
    std::size_t fewestBytes;
    std::size_t mostBytes;
};

TEST(FetchBudgets, SlowServersAreBrokenOffWithTheBytesSoFar)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
    const SlowCase cases[] = {
        {"ten bytes, then silence: the stall window ends it",
         [head](Server& self, int socket, const std::string&) {
             Server::sendAll(socket, head + "0123456789");
             self.stopsWithin(60000);
         },
         budgetOf(2000, 400, 20000, 1 << 20), 400, 3000, 10, 10},
        {"a head, then nothing: the stall window ends it",
         [](Server& self, int socket, const std::string&) {
             Server::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
             self.stopsWithin(60000);
         },
         budgetOf(2000, 400, 20000, 1 << 20), 400, 3000, 0, 0},
        // The stall window is ten intervals, so that a loaded machine's late byte does not end it.
        {"one byte every 100 ms, never 1 s without one: the total time ends it",
         [head](Server& self, int socket, const std::string&) {
             Server::sendAll(socket, head);
             self.trickle(socket, std::string(1000, 't'), 100);
         },
         budgetOf(2000, 1000, 1500, 1 << 20), 1500, 4000, 3, 16},
    };
    for (const SlowCase& c : cases) {
        Server server(c.answer);
        FetchOutcome outcome;
        const long long start = monotonicMilliseconds();
        const Bytes body = fetchUrlBytes(server.url("/slow"), c.budget, outcome);
        const long long waited = monotonicMilliseconds() - start;
        EXPECT_GE(waited, c.atLeast - clockSlack) << c.name;
        EXPECT_LT(waited, c.below) << c.name;
        EXPECT_GE(body.size(), c.fewestBytes) << c.name;
        EXPECT_LE(body.size(), c.mostBytes) << c.name;
        EXPECT_FALSE(outcome.complete) << c.name;
        EXPECT_TRUE(outcome.failed()) << c.name;
    }
}

// A listener whose queue of waiting connections is full: the kernel drops further connection
// requests, so a connect waits until its own time-out.
class FullListener {
public:
    FullListener()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        for (int index = 0; index < 4; ++index) {
            int filler = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(filler, F_SETFL, O_NONBLOCK);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers_.push_back(filler);
        }
    }
    ~FullListener()
    {
        for (int filler : fillers_)
            ::close(filler);
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

TEST(FetchBudgets, ConnectionNotAcceptedInTimeGivesNothing)
{
    FullListener listener;
    FetchOutcome outcome;
    const long long start = monotonicMilliseconds();
    EXPECT_TRUE(fetchUrlBytes(listener.url(), budgetOf(300, 5000, 20000, 1 << 20), outcome).empty());
    const long long waited = monotonicMilliseconds() - start;
    EXPECT_GE(waited, 300 - clockSlack);
    EXPECT_LT(waited, 3000);
    EXPECT_TRUE(outcome.failed());
}

// The budgets' own times are those of a real host misbehaving; what the transfer does with the
// options is tested above with short budgets. Here: the options the plain fetch hands over.
TEST(FetchBudgets, PosterFetchesRunWithinThePosterBudget)
{
    FakeWeb web;
    web.serve("http://img.example.com/poster.png", "PNG");
    EXPECT_EQ(fetchUrlBytes("http://img.example.com/poster.png"), bytesOf("PNG"));
    const std::vector<FakeWeb::Request> requests = web.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].options, (std::map<int, std::uint64_t>{
                                       {inet::INTERNET_OPTION_CONNECT_TIMEOUT, 10000},
                                       {inet::INTERNET_OPTION_RECEIVE_TIMEOUT, 15000},
                                       {inet::INTERNET_OPTION_TOTAL_TIMEOUT, 30000},
                                       {inet::INTERNET_OPTION_MAX_BODY_SIZE, mebibytes(16)},
                                   }));
}

TEST(FetchBudgets, DefaultTimesAreTenFifteenThirtySeconds)
{
    for (const FetchBudget& budget : {interactiveBudget(mebibytes(8)), posterBudget()}) {
        EXPECT_EQ(budget.connectMilliseconds, 10000);
        EXPECT_EQ(budget.stallMilliseconds, 15000);
        EXPECT_EQ(budget.totalMilliseconds, 30000);
    }
    EXPECT_EQ(interactiveBudget(mebibytes(8)).bodyCap, mebibytes(8));
}

} // namespace
