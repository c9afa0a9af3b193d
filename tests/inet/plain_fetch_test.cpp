#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "inet/local_servers.h"
#include "platform/inet/plain_fetch.h"
#include "support/browser_session.h"

// fetchUrlBytes over the real libcurl layer against a server on 127.0.0.1.

namespace {

using Server = LocalServer;

TEST(PlainFetchWire, SendsExactlyThisRequest)
{
    Server server([](Server&, int socket, const std::string&) {
        // The body holds a zero byte and is built with an explicit length of 6, so the string
        // keeps it. The check shows the bytes come back whole and are not cut off at the zero.
        Server::sendAll(socket, Server::response("200 OK", std::string("\x89PNG\0\x01", 6)));
    });
    EXPECT_EQ(fetchUrlBytes(server.url("/poster/7.png#frag")), bytesOf(std::string("\x89PNG\0\x01", 6)));
    ASSERT_EQ(server.requests().size(), 1u);
    // The whole request must match: HTTP/1.0, a Host header carrying the port the system picked,
    // the fixed agent and Accept, and no other header. The fragment is dropped from the target.
    EXPECT_EQ(server.requests().front(), "GET /poster/7.png HTTP/1.0\r\n"
                                         "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
                                         "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                                         "Accept: */*\r\n"
                                         "\r\n");
}

TEST(PlainFetchWire, BodyReturnedWhateverTheStatus)
{
    Server server([](Server&, int socket, const std::string&) {
        Server::sendAll(socket, Server::response("500 Internal Server Error", "oops"));
    });
    // A 500 answer still returns its body; the status does not empty the result.
    EXPECT_EQ(fetchUrlBytes(server.url("/x")), bytesOf("oops"));
}

TEST(PlainFetchWire, OnlyHttpAndHttpsAreFetched)
{
    // Other schemes, a file scheme in capitals, a bare path, an empty string and an address
    // without a scheme all give empty bytes.
    for (const char* url : {"file:///etc/passwd", "FILE:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                            "dict://127.0.0.1/", "/etc/passwd", "", "127.0.0.1/x"})
        EXPECT_TRUE(fetchUrlBytes(url).empty()) << url;
}

TEST(PlainFetchWire, AddressWithSpacesAndHighBytesIsEscaped)
{
    Server server([](Server&, int socket, const std::string&) { Server::sendAll(socket, Server::response("200 OK", "ok")); });
    EXPECT_EQ(fetchUrlBytes(server.url("/a b/\xD6\xD0.jpg")), bytesOf("ok"));
    ASSERT_EQ(server.requests().size(), 1u);
    // The space becomes %20, and each of the two high bytes becomes a percent escape in uppercase
    // hex.
    EXPECT_EQ(Server::targetOf(server.requests().front()), "/a%20b/%D6%D0.jpg");
}

TEST(PlainFetchWire, StalledTransferIsBrokenOffWithBytesSoFar)
{
    FetchBudget budget = posterBudget();
    // With a 1000 ms stall limit, the fetch gives up about a second after the first ten body
    // bytes, long before waitForStop's 60 s.
    budget.stallMilliseconds = 1000;
    Server server([](Server& self, int socket, const std::string&) {
        Server::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
        self.waitForStop(60);
    });
    FetchOutcome outcome;
    // The bytes received before the stall come back. complete is false because only 10 of the 1000
    // promised bytes arrived, and status still records the 200.
    EXPECT_EQ(fetchUrlBytes(server.url("/stall"), budget, outcome), bytesOf("0123456789"));
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(outcome.status, 200);
}

TEST(PlainFetchWire, BodyIsCappedWhileReceiving)
{
    FetchBudget budget = posterBudget();
    budget.bodyCap = 4096;
    Server server([](Server&, int socket, const std::string&) {
        // No Content-Length: the size is known only as the bytes arrive.
        Server::sendAll(socket, "HTTP/1.0 200 OK\r\n\r\n" + std::string(100000, 'z'));
    });
    FetchOutcome outcome;
    // Of the 100000 bytes sent, exactly bodyCap (4096) are kept, and the result is marked
    // incomplete.
    EXPECT_EQ(fetchUrlBytes(server.url("/huge"), budget, outcome), Bytes(4096, 'z'));
    EXPECT_FALSE(outcome.complete);
}

TEST(PlainFetchWire, PosterBodyStopsAtSixteenMebibytes)
{
    // 16 << 20 is 16 MiB, or 16777216 bytes. The server sends 1 MiB more than that, and the fetch
    // without an explicit budget must stop exactly at the cap.
    constexpr std::size_t cap = std::size_t{16} << 20;
    Server server([](Server&, int socket, const std::string&) {
        Server::sendAll(socket, "HTTP/1.0 200 OK\r\n\r\n" + std::string(cap + (std::size_t{1} << 20), 'm'));
    });
    Bytes body = fetchUrlBytes(server.url("/endless"));
    EXPECT_EQ(body.size(), cap);
}

TEST(PlainFetchWire, SchemeInCapitals)
{
    Server server([](Server&, int socket, const std::string&) { Server::sendAll(socket, Server::response("200 OK", "ok")); });
    EXPECT_EQ(fetchUrlBytes("HTTP://127.0.0.1:" + std::to_string(server.port()) + "/x"), bytesOf("ok"));
}

TEST(PlainFetchWire, ThirtyTwoThreadsAtOnce)
{
    Server server([](Server&, int socket, const std::string& request) {
        std::string target = Server::targetOf(request);
        std::string body;
        for (int repeat = 0; repeat < 2000; ++repeat)
            body += target;
        // target.substr(6) drops "/tile/", so the request for tile 7 gets cookie t7 and a body of
        // "/tile/7" repeated 2000 times (14000 bytes). All 32 fetches set cookies at once.
        Server::sendAll(socket, Server::response("200 OK", body, "Set-Cookie: t" + target.substr(6) + "=1; Path=/\r\n"));
    });
    constexpr int threads = 32;
    std::vector<Bytes> results(threads);
    std::vector<std::thread> workers;
    for (int index = 0; index < threads; ++index)
        workers.emplace_back([&, index] { results[index] = fetchUrlBytes(server.url("/tile/" + std::to_string(index))); });
    for (std::thread& worker : workers)
        worker.join();
    for (int index = 0; index < threads; ++index) {
        std::string target = "/tile/" + std::to_string(index);
        std::string expected;
        for (int repeat = 0; repeat < 2000; ++repeat)
            expected += target;
        // A body mixed up between threads would show up here as another index's target.
        EXPECT_EQ(textOfBytes(results[index]), expected) << index;
    }
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(threads));
    endBrowserSession();
}

TEST(PlainFetchWire, EndingTheBrowserSessionForgetsTheCookies)
{
    Server server([](Server&, int socket, const std::string& request) {
        if (Server::targetOf(request) == "/login")
            Server::sendAll(socket, Server::response("200 OK", "in", "Set-Cookie: session=s1; Path=/\r\n"
                                                                     "Set-Cookie: kept=k1; Path=/; Max-Age=3600\r\n"));
        else
            Server::sendAll(socket, Server::response("200 OK", "cookie=" + Server::headerOf(request, "Cookie")));
    });
    // Cookies of other tests on 127.0.0.1 would be sent along too.
    ASSERT_TRUE(endBrowserSession());
    // The /login answer sets a session cookie and a persistent one with Max-Age 3600. The next
    // request sends both back.
    fetchUrlBytes(server.url("/login"));
    EXPECT_EQ(textOfBytes(fetchUrlBytes(server.url("/whoami"))), "cookie=session=s1; kept=k1");
    EXPECT_TRUE(endBrowserSession());
    // After the session ends, both cookies are gone, including the one with Max-Age. The Cookie
    // header is then absent, and headerOf returns empty.
    EXPECT_EQ(textOfBytes(fetchUrlBytes(server.url("/whoami"))), "cookie=");
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(Server::headerOf(server.requests().back(), "Cookie"), "");
}

TEST(PlainFetchWire, EndingTheSessionIsAnOptionOfTheWholeProgramOnly)
{
    inet::InetApi& api = inet::inetApi();
    const inet::Handle internet = api.internetOpen("agent", inet::INTERNET_OPEN_TYPE_DIRECT, "", "");
    ASSERT_NE(internet, 0u);
    // END_BROWSER_SESSION is refused on a specific handle, and a connect timeout is refused on
    // handle 0.
    EXPECT_FALSE(api.internetSetOption(internet, inet::INTERNET_OPTION_END_BROWSER_SESSION, 0));
    EXPECT_FALSE(api.internetSetOption(0, inet::INTERNET_OPTION_CONNECT_TIMEOUT, 1000));
    api.internetCloseHandle(internet);
}

} // namespace
