#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "inet/local_servers.h"
#include "platform/inet/curl_inet.h"
#include "platform/inet/plain_fetch.h"

// fetchUrlBytes over the real libcurl layer against a server on 127.0.0.1.

namespace {

using Server = LocalServer;

TEST(PlainFetchWire, SendsExactlyThisRequest)
{
    Server server([](Server&, int socket, const std::string&) {
        Server::sendAll(socket, Server::response("200 OK", std::string("\x89PNG\0\x01", 6)));
    });
    EXPECT_EQ(fetchUrlBytes(server.url("/poster/7.png#frag")), bytesOf(std::string("\x89PNG\0\x01", 6)));
    ASSERT_EQ(server.requests().size(), 1u);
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
    EXPECT_EQ(fetchUrlBytes(server.url("/x")), bytesOf("oops"));
}

TEST(PlainFetchWire, OnlyHttpAndHttpsAreFetched)
{
    for (const char* url : {"file:///etc/passwd", "FILE:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                            "dict://127.0.0.1/", "/etc/passwd", "", "127.0.0.1/x"})
        EXPECT_TRUE(fetchUrlBytes(url).empty()) << url;
}

TEST(PlainFetchWire, AddressWithSpacesAndHighBytesIsEscaped)
{
    Server server([](Server&, int socket, const std::string&) { Server::sendAll(socket, Server::response("200 OK", "ok")); });
    EXPECT_EQ(fetchUrlBytes(server.url("/a b/\xD6\xD0.jpg")), bytesOf("ok"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(Server::targetOf(server.requests().front()), "/a%20b/%D6%D0.jpg");
}

TEST(PlainFetchWire, StalledTransferIsBrokenOffWithBytesSoFar)
{
    inet::setLowSpeedTimeForTesting(1);
    Server server([](Server& self, int socket, const std::string&) {
        Server::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
        self.waitForStop(60);
    });
    EXPECT_EQ(fetchUrlBytes(server.url("/stall")), bytesOf("0123456789"));
    inet::setLowSpeedTimeForTesting(0);
}

TEST(PlainFetchWire, BodyIsCappedWhileReceiving)
{
    inet::setBodyCapForTesting(4096);
    Server server([](Server&, int socket, const std::string&) {
        // No Content-Length: the size is known only as the bytes arrive.
        Server::sendAll(socket, "HTTP/1.0 200 OK\r\n\r\n" + std::string(100000, 'z'));
    });
    EXPECT_EQ(fetchUrlBytes(server.url("/huge")), Bytes(4096, 'z'));
    inet::setBodyCapForTesting(0);
}

TEST(PlainFetchWire, PosterBodyStopsAtSixteenMebibytes)
{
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
        EXPECT_EQ(textOfBytes(results[index]), expected) << index;
    }
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(threads));
    inet::clearCookiesForTesting();
}

} // namespace
