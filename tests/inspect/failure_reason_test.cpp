// The reason the inspector gives for a failed load, from what the exchange did.
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "failure_reason.h"

namespace {

// Each probe returns one fixed result for any host and port, so a case picks what a connection
// attempt finds without touching the network.
ConnectProbe refusedProbe(const std::string&, int) { return ConnectProbe::refused; }
ConnectProbe unresolvedProbe(const std::string&, int) { return ConnectProbe::unresolved; }
ConnectProbe connectedProbe(const std::string&, int) { return ConnectProbe::connected; }

// An exchange of the interactive budget: 10 s to connect, 15 s without a byte, 30 s in all, 8 MiB.
Exchange exchange()
{
    // Apart from url, host, port and budget, only started is set here. Each case adds the answer,
    // status, bytes and elapsed time it needs.
    Exchange e;
    e.url = "http://site.test:8470/dianying/list";
    e.host = "site.test";
    e.port = 8470;
    e.budget = FetchBudget{10000, 15000, 30000, mebibytes(8)};
    e.started = true;
    return e;
}

// One row holds an exchange, the probe exchangeFailure may call, the expected reason, and a piece
// the detail must contain.
struct Case {
    const char* name;
    Exchange exchange;
    ConnectProbe (*probe)(const std::string&, int);
    const char* reason;      // "" when the exchange did not fail
    const char* detailPart;  // a piece of the detail
};

Exchange with(std::function<void(Exchange&)> change)
{
    // Starting from the base exchange, each case shows only what differs.
    Exchange e = exchange();
    change(e);
    return e;
}

} // namespace

TEST(FailureReason, NamesWhyAnExchangeFailed)
{
    // Elapsed times pick the case. With no answer, 2 ms and a refusing probe mean refused. 10010
    // ms passes the 10 s connect limit, while 15020 ms with connect raised to 20000 is a 15 s
    // stall. With an answer, 4000 bytes after 5 ms is cut off, but after 15100 ms it is a stall
    // time-out. 30050 ms passes the 30 s total, and bytes equal to 8 MiB reach the cap.
    const Case cases[] = {
        {"whole with 200", with([](Exchange& e) { e.answered = e.complete = true; e.status = 200; e.bytes = 900; }),
         refusedProbe, "", ""},
        {"not started", with([](Exchange& e) { e.started = false; }), refusedProbe, "not run", "budget"},
        {"error status", with([](Exchange& e) { e.answered = e.complete = true; e.status = 503; }), refusedProbe,
         "HTTP status 503", "error status"},
        {"error status cut off", with([](Exchange& e) { e.answered = true; e.status = 500; e.bytes = 10; }),
         refusedProbe, "HTTP status 500", ""},
        {"refused at once", with([](Exchange& e) { e.elapsedMilliseconds = 2; }), refusedProbe,
         "connection refused", "site.test:8470"},
        {"name unknown", with([](Exchange& e) { e.elapsedMilliseconds = 40; }), unresolvedProbe, "host not found",
         "site.test"},
        {"closed before an answer", with([](Exchange& e) { e.elapsedMilliseconds = 3; }), connectedProbe, "cut off",
         "before an answer"},
        {"no connection in time", with([](Exchange& e) { e.elapsedMilliseconds = 10010; }), refusedProbe, "time-out",
         "no connection within 10 s"},
        {"silent after connecting", with([](Exchange& e) { e.elapsedMilliseconds = 15020; e.budget.connectMilliseconds = 20000; }),
         refusedProbe, "time-out", "nothing arrived for 15 s"},
        {"reset half way", with([](Exchange& e) { e.answered = true; e.status = 200; e.bytes = 4000; e.elapsedMilliseconds = 5; }),
         refusedProbe, "cut off", "4000 bytes"},
        {"stalled half way", with([](Exchange& e) { e.answered = true; e.status = 200; e.bytes = 4000; e.elapsedMilliseconds = 15100; }),
         refusedProbe, "time-out", "nothing arrived for 15 s"},
        {"trickled", with([](Exchange& e) { e.answered = true; e.status = 200; e.bytes = 30; e.elapsedMilliseconds = 30050; }),
         refusedProbe, "time-out", "within 30 s"},
        {"past the cap", with([](Exchange& e) { e.answered = true; e.status = 200; e.bytes = mebibytes(8); e.elapsedMilliseconds = 40; }),
         refusedProbe, "size cap", "8 MiB"},
        {"the run's budget ran out",
         with([](Exchange& e) { e.answered = true; e.status = 200; e.bytes = 3; e.shortenedByRun = true;
                                // shortenedByRun with a total cut to 4000 ms and 4010 ms elapsed
                                // makes the detail name the run's budget.
                                e.budget.totalMilliseconds = 4000; e.elapsedMilliseconds = 4010; }),
         refusedProbe, "time-out", "run's budget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = exchangeFailure(c.exchange, c.probe);
        // An empty reason marks an exchange that did not fail, so no failure may be returned.
        if (std::string(c.reason).empty()) {
            EXPECT_FALSE(failure.has_value());
            continue;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->reason, c.reason);
        // The detail is checked only by substring, so its wording may vary around the named piece.
        EXPECT_NE(failure->detail.find(c.detailPart), std::string::npos) << failure->detail;
    }
}

TEST(FailureReason, ProbesOnlyAQuickFailureWithoutAnAnswer)
{
    // The counter is static so the lambda can reach it without a capture.
    static int probes = 0;
    const auto counting = [](const std::string&, int) {
        ++probes;
        return ConnectProbe::refused;
    };
    // An answered exchange, and one without an answer that failed after 16000 ms, are both
    // explained without probing.
    exchangeFailure(with([](Exchange& e) { e.answered = true; e.status = 200; e.bytes = 10; }), counting);
    exchangeFailure(with([](Exchange& e) { e.elapsedMilliseconds = 16000; }), counting);
    EXPECT_EQ(probes, 0);
    // A failure after 1 ms without an answer is a quick one, so the probe runs exactly once.
    exchangeFailure(with([](Exchange& e) { e.elapsedMilliseconds = 1; }), counting);
    EXPECT_EQ(probes, 1);
}

TEST(FailureReason, ProbeFindsNothingListening)
{
    // A port bound but not listening refuses connections, whatever else runs on the machine.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
    // back.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Nothing listens on the bound port, so probeConnection must report refused.
    EXPECT_EQ(probeConnection("127.0.0.1", ntohs(address.sin_port)), ConnectProbe::refused);
    ::close(fd);
}
