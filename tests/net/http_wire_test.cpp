/*
 * Drives httpRequest, httpGetText and fetchUrlBytes against LocalServer instances whose handler
 * callbacks answer each connection and whose records keep every raw request. Tests compare exact
 * request bytes, POST and HEAD handling, zero bytes, error bodies, and redirect limits and
 * refusals. Further tests cover gzip answers left packed, the shared cookie store, the 5000-byte
 * header block rule, transfers cut short, TLS on a secure URL, proxy addressing and refused
 * connections. Tests that use the shared store call endBrowserSession before and after their
 * requests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>

#include <zlib.h>

#include "inet/broken_answers.h"
#include "inet/local_servers.h"
#include "net/http_request.h"
#include "platform/inet/plain_fetch.h"
#include "support/browser_session.h"

// httpRequest over the real libcurl layer against a server on 127.0.0.1.

namespace {

using Server = LocalServer;

// Shows each CR as "\r" and each LF as "\n" followed by a real line break, so the printed request
// reads one header per line.
std::string printable(const std::string& bytes)
{
    std::string shown;
    for (char character : bytes) {
        if (character == '\r')
            shown += "\\r";
        else if (character == '\n')
            shown += "\\n\n";
        else
            shown += character;
    }
    return shown;
}

// Answers every request with 200 and the body "ok", for tests that only look at what was sent.
void answerOk(Server&, int socket, const std::string&) { Server::sendAll(socket, Server::response("200 OK", "ok")); }

TEST(HttpWire, GetTextSendsExactlyThisRequest)
{
    Server server(answerOk);
    const std::string path = "/dianying/list?rank=rankhot&cat=all&area=all&act=all&year=all&pageno=1";
    const std::string url = server.url(path);
    EXPECT_EQ(httpGetText(url), "ok");
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string sent = server.requests().front();
    // Host includes the port and the headers appear in exactly this order. Comparing the whole
    // string also proves the transport adds no other header, such as Accept-Encoding.
    const std::string expected = "GET " + path + " HTTP/1.1\r\n" +
                                 "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n" +
                                 "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
                                 "Accept: */*\r\n"
                                 "Referer: " + url + "\r\n"
                                 "Accept-Language: zh-cn\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\n"
                                 "\r\n";
    EXPECT_EQ(sent, expected);
    std::cout << "--- request sent by httpGetText for a list page ---\n" << printable(sent) << "--- end ---\n";
}

TEST(HttpWire, PostSendsItsBody)
{
    Server server(answerOk);
    httpRequest(server.url("/form"), 1, "a=1&b=2");
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string sent = server.requests().front();
    // 21 is the length of "POST /form HTTP/1.1\r\n": 4 + 1 + 5 + 1 + 8 + 2.
    EXPECT_EQ(sent.substr(0, 21), "POST /form HTTP/1.1\r\n");
    // "a=1&b=2" is 7 bytes.
    EXPECT_EQ(Server::headerOf(sent, "Content-Length"), "7");
    EXPECT_EQ(Server::headerOf(sent, "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.find("Expect:"), std::string::npos);
    // The last 11 bytes are the 4-byte blank line followed by the 7-byte body, so nothing trails
    // the body.
    EXPECT_EQ(sent.substr(sent.size() - 11), "\r\n\r\na=1&b=2");
}

TEST(HttpWire, HeadReadsNoBody)
{
    Server server([](Server&, int socket, const std::string&) {
        // The answer announces 40 bytes but sends none; the HEAD call must not wait for them and
        // returns an empty body.
        Server::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 40\r\nConnection: close\r\n\r\n");
    });
    std::string headers;
    EXPECT_TRUE(httpRequest(server.url("/h"), 2, "", nullptr, nullptr, nullptr, &headers).empty());
    // The 19th character is the H of the Host line, showing that the 18-byte request line is
    // followed directly by the next header.
    EXPECT_EQ(server.requests().front().substr(0, 19), "HEAD /h HTTP/1.1\r\nH");
    EXPECT_EQ(headers.substr(0, 15), "HTTP/1.1 200 OK");
}

TEST(HttpWire, ZeroByteInBody)
{
    const std::string body("left\0right", 10);
    Server server([&body](Server&, int socket, const std::string&) { Server::sendAll(socket, Server::response("200 OK", body)); });
    EXPECT_EQ(httpRequest(server.url("/zero")), bytesOf(body));
    EXPECT_EQ(httpGetText(server.url("/zero")), "left");
}

TEST(HttpWire, ErrorStatusBodyIsReturned)
{
    Server server([](Server&, int socket, const std::string&) {
        Server::sendAll(socket, Server::response("404 Not Found", "no such page"));
    });
    std::string headers;
    EXPECT_EQ(textOfBytes(httpRequest(server.url("/gone"), 0, "", nullptr, nullptr, nullptr, &headers)), "no such page");
    // The block comes back as the server sent it, with the Content-Length and Connection lines
    // that Server::response adds.
    EXPECT_EQ(headers, "HTTP/1.1 404 Not Found\r\nContent-Length: 12\r\nConnection: close\r\n\r\n");
}

TEST(HttpWire, GetTextTellsStatusAndWholenessBesideTheText)
{
    for (const BrokenAnswerCase& c : brokenAnswerCases()) {
        Server server(c.answer);
        FetchOutcome outcome;
        // The outcome starts as the opposite of the expected wholeness, so the test proves
        // httpGetText writes the flag instead of leaving it alone.
        outcome.complete = !c.complete;
        const std::string text =
            httpGetText(server.url("/answer"), FetchBudget{5000, 5000, 10000, brokenAnswerCap}, outcome);
        EXPECT_EQ(text, c.body) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.complete, c.complete) << c.name;
    }
}

TEST(HttpWire, GetTextWithinItsBudgetGivesUpOnATrickle)
{
    Server server([](Server& self, int socket, const std::string&) {
        Server::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
        self.trickle(socket, std::string(1000, 't'), 100);
    });
    FetchOutcome outcome;
    const long long start = monotonicMilliseconds();
    // The budget's third figure, 1500, is the total time allowed; the 1000 is the stall limit
    // named in the comment below.
    const std::string text = httpGetText(server.url("/trickle"), FetchBudget{2000, 1000, 1500, 1 << 20}, outcome);
    const long long waited = monotonicMilliseconds() - start;
    // The 1.5 s budget in all ends it, not the 1 s stall limit (bytes keep coming); the clocks
    // of the transfer and of this test may disagree by a millisecond.
    EXPECT_GE(waited, 1400);
    EXPECT_LT(waited, 4000);
    EXPECT_GT(text.size(), 4u);
    // Some bytes arrived before the budget ran out, but not all 1000, and the outcome reports the
    // fetch as failed.
    EXPECT_LT(text.size(), 1000u);
    EXPECT_TRUE(outcome.failed());
}

// /from answers 302 to /to, and every other target answers 200 "arrived" with an X-Final header,
// so the body shows whether the redirect was followed.
void answerRedirects(Server&, int socket, const std::string& request)
{
    std::string target = Server::targetOf(request);
    if (target == "/from")
        Server::sendAll(socket, Server::response("302 Found", "moved", "Location: /to\r\n"));
    else
        Server::sendAll(socket, Server::response("200 OK", "arrived", "X-Final: yes\r\n"));
}

TEST(HttpWire, RedirectFollowedUnlessRefused)
{
    Server server(answerRedirects);
    std::string headers;
    EXPECT_EQ(textOfBytes(httpRequest(server.url("/from"), 0, "", nullptr, nullptr, nullptr, &headers)), "arrived");
    EXPECT_EQ(headers, "HTTP/1.1 200 OK\r\nX-Final: yes\r\nContent-Length: 7\r\nConnection: close\r\n\r\n")
        << "only the final response's headers";
    EXPECT_EQ(textOfBytes(fetchUrlBytes(server.url("/from"))), "arrived");

    // With redirects refused, the 302's own body "moved" and its headers are returned.
    EXPECT_EQ(textOfBytes(httpRequest(server.url("/from"), 0, "", nullptr, nullptr, nullptr, &headers, true)), "moved");
    EXPECT_EQ(headers.substr(0, 22), "HTTP/1.1 302 Found\r\nLo");
}

TEST(HttpWire, RedirectsStopAfterTen)
{
    std::atomic<int> hits{0};
    Server server([&hits](Server&, int socket, const std::string& request) {
        ++hits;
        // substr(6) skips "/loop/"; each answer points to the next step, so the chain never ends
        // on its own.
        int step = std::stoi(Server::targetOf(request).substr(6));
        Server::sendAll(socket, Server::response("302 Found", "", "Location: /loop/" + std::to_string(step + 1) + "\r\n"));
    });
    EXPECT_TRUE(httpRequest(server.url("/loop/0")).empty());
    // After the 11th hit the call gives up and returns an empty body.
    EXPECT_EQ(hits.load(), 11) << "the first request and ten redirects";
    hits = 0;
    EXPECT_TRUE(fetchUrlBytes(server.url("/loop/0")).empty());
    EXPECT_EQ(hits.load(), 11);
}

TEST(HttpWire, RedirectToAnotherSchemeIsRefused)
{
    std::atomic<int> hits{0};
    Server server([&hits](Server&, int socket, const std::string& request) {
        ++hits;
        // substr(4) skips "/to/", leaving the scheme that the redirect target is built from.
        std::string scheme = Server::targetOf(request).substr(4);
        std::string location = scheme == "file" ? "file:///etc/passwd" : scheme + "://127.0.0.1/x";
        Server::sendAll(socket, Server::response("302 Found", "", "Location: " + location + "\r\n"));
    });
    for (const char* scheme : {"file", "ftp", "gopher", "dict", "scp"}) {
        hits = 0;
        std::string url = server.url(std::string("/to/") + scheme);
        EXPECT_EQ(httpGetText(url), "") << scheme;
        EXPECT_TRUE(fetchUrlBytes(url).empty()) << scheme;
        // Hits are reset per scheme, and each of the two calls makes exactly one request, so
        // neither follows the redirect.
        EXPECT_EQ(hits.load(), 2) << scheme;
    }
    // A file URL given directly is refused as well.
    EXPECT_TRUE(fetchUrlBytes("file:///etc/passwd").empty());
}

// `size` zero bytes, gzip-compressed: a few tens of kilobytes that would unpack to the full size.
std::string gzipOfZeros(std::size_t size)
{
    z_stream stream{};
    // windowBits 15 + 16 asks zlib for a gzip wrapper, not a bare zlib stream.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string zeros(1 << 20, '\0');
    std::string packed;
    char out[1 << 16];
    // The same 1 MiB block of zeros is fed repeatedly, so the size is rounded up to whole
    // mebibytes; 256 MiB takes 256 passes, and only the last one uses Z_FINISH.
    for (std::size_t sent = 0; sent < size; sent += zeros.size()) {
        stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(zeros.size());
        const int flush = sent + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
        // The loop drains output until deflate leaves room in the 64 KiB buffer, which means it
        // has produced everything for this input.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            packed.append(out, sizeof out - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return packed;
}

// A compressed answer that would unpack to 256 MiB is never unpacked: nothing asks for
// compression, so the bytes come as they were sent, within the page's cap.
TEST(HttpWire, AGzipBombStaysPacked)
{
    const std::string bomb = gzipOfZeros(std::size_t{256} << 20);
    // Under 2 MiB packed, so it fits well inside the 8 MiB cap used below.
    ASSERT_LT(bomb.size(), 2u << 20);
    Server server([&bomb](Server&, int socket, const std::string& request) {
        // The request must carry no Accept-Encoding header.
        EXPECT_EQ(Server::headerOf(request, "Accept-Encoding"), "") << "compression was asked for";
        Server::sendAll(socket, Server::response("200 OK", bomb, "Content-Encoding: gzip\r\nContent-Type: text/html\r\n"));
    });
    FetchOutcome outcome;
    const std::string text = httpGetText(server.url("/bomb"), FetchBudget{5000, 5000, 10000, 8u << 20}, outcome);
    // Text no longer than the packed bytes shows the body was not unpacked.
    EXPECT_LE(text.size(), bomb.size());
    const Bytes poster = fetchUrlBytes(server.url("/bomb"));
    // fetchUrlBytes returns exactly the packed bytes as sent.
    EXPECT_EQ(poster.size(), bomb.size());
}

// /login sets a cookie, /hop sets one while redirecting to /whoami, /logout expires wiresid, and
// every other target echoes the Cookie header it received.
void answerCookies(Server&, int socket, const std::string& request)
{
    std::string target = Server::targetOf(request);
    if (target == "/login")
        Server::sendAll(socket, Server::response("200 OK", "welcome", "Set-Cookie: wiresid=abc123; Path=/\r\n"));
    else if (target == "/hop")
        Server::sendAll(socket, Server::response("302 Found", "", "Set-Cookie: hop=1; Path=/\r\nLocation: /whoami\r\n"));
    else if (target == "/logout")
        Server::sendAll(socket, Server::response("200 OK", "", "Set-Cookie: wiresid=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n"));
    else
        Server::sendAll(socket, Server::response("200 OK", "cookie=" + Server::headerOf(request, "Cookie")));
}

TEST(HttpWire, CookieStoreCarriesCookiesToLaterRequests)
{
    endBrowserSession();
    Server server(answerCookies);
    std::string returned;
    httpRequest(server.url("/login"), 0, "", nullptr, &returned);
    EXPECT_EQ(returned, "wiresid=abc123");
    EXPECT_EQ(httpGetText(server.url("/whoami")), "cookie=wiresid=abc123");
    EXPECT_EQ(textOfBytes(fetchUrlBytes(server.url("/whoami"))), "cookie=wiresid=abc123");

    // With cookies of its own the request keeps the store out, both ways.
    std::string cookies = "mine=1";
    // Only the request's own cookie is sent; the stored wiresid is not.
    EXPECT_EQ(textOfBytes(httpRequest(server.url("/whoami"), 0, "", &cookies)), "cookie=mine=1");
    std::string none;
    // A logout that carries its own cookies does not remove the expired cookie from the store, as
    // the next line shows.
    httpRequest(server.url("/logout"), 0, "", &none);
    EXPECT_EQ(httpGetText(server.url("/whoami")), "cookie=wiresid=abc123");

    // An expired cookie leaves the store.
    httpGetText(server.url("/logout"));
    // Without its own cookies, the logout's expiry reaches the store, so no Cookie header is sent
    // any more.
    EXPECT_EQ(httpGetText(server.url("/whoami")), "cookie=");
    endBrowserSession();
}

TEST(HttpWire, CookieSetOnRedirectReachesTheTarget)
{
    endBrowserSession();
    Server server(answerCookies);
    // The cookie set on the 302 is sent with the request that follows it.
    EXPECT_EQ(textOfBytes(fetchUrlBytes(server.url("/hop"))), "cookie=hop=1");
    endBrowserSession();
}

TEST(HttpWire, ReturnedCookiesAndTheHeaderBufferRule)
{
    const std::string cookieLines = "Set-Cookie: a=1; Path=/\r\nset-cookie: b=2\r\n";
    // A padding of 100 keeps the header block under 5000 bytes; 6000 pushes it over.
    for (std::size_t padding : {100u, 6000u}) {
        Server server([&](Server&, int socket, const std::string&) {
            Server::sendAll(socket, Server::response("200 OK", "body", cookieLines + "X-Pad: " + std::string(padding, 'p') + "\r\n"));
        });
        std::string cookies;
        std::string returned;
        std::string headers;
        Bytes body = httpRequest(server.url("/c"), 0, "", &cookies, &returned, nullptr, &headers);
        EXPECT_EQ(body, bytesOf("body")) << padding;
        if (padding < 5000) {
            EXPECT_EQ(returned, "a=1; b=2");
            EXPECT_EQ(cookies, "a=1; b=2");
            EXPECT_NE(headers.find("\r\nSet-Cookie: b=2\r\n"), std::string::npos);
        } else {
            EXPECT_EQ(returned, "") << "a block that does not fit is not delivered";
            EXPECT_EQ(headers, std::string(5000, ' '));
        }
    }
}

TEST(HttpWire, BrokenTransferKeepsBytesSoFar)
{
    // Only 5000 of the 100000 promised bytes are ever sent.
    const std::string part(5000, 'b');
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
    Server closing([&](Server&, int socket, const std::string&) { Server::sendAll(socket, head + part); });
    // Here the server simply closes, and the bytes received before the cut are returned instead of
    // an empty result.
    EXPECT_EQ(httpRequest(closing.url("/big")), bytesOf(part));

    Server resetting([&](Server&, int socket, const std::string&) {
        Server::sendAll(socket, head + part);
        // Give the client time to take the bytes in; a reset discards what it has not read yet.
        Server::waitForPeerClose(socket, 500);
        Server::resetOnClose(socket);
    });
    EXPECT_EQ(httpRequest(resetting.url("/big")), bytesOf(part));
    EXPECT_EQ(fetchUrlBytes(resetting.url("/big")), bytesOf(part));
}

TEST(HttpWire, SecureFlagSpeaksTls)
{
    // The handler sends nothing, so the record holds only what the client sent first.
    Server server([](Server&, int, const std::string&) {});
    // An upper-case scheme is still recognised as secure.
    std::string url = "HTTPS://127.0.0.1:" + std::to_string(server.port()) + "/x";
    EXPECT_TRUE(httpRequest(url).empty());
    ASSERT_FALSE(server.requests().empty());
    ASSERT_FALSE(server.requests().front().empty());
    // A TLS handshake record, not a plain request line.
    EXPECT_EQ(static_cast<unsigned char>(server.requests().front()[0]), 0x16);
}

TEST(HttpWire, ProxyReceivesTheWholeAddress)
{
    Server proxy(answerOk);
    std::string proxyText = "127.0.0.1:" + std::to_string(proxy.port());
    // A .invalid host cannot resolve, so the ok answer can only have come through the proxy.
    Bytes body = httpRequest("http://catalogue.invalid/list?p=1", 0, "", nullptr, nullptr, nullptr, nullptr, false,
                             nullptr, proxyText);
    EXPECT_EQ(body, bytesOf("ok"));
    ASSERT_EQ(proxy.requests().size(), 1u);
    // Through a proxy, the request target is the absolute URL, not just the path.
    EXPECT_EQ(Server::targetOf(proxy.requests().front()), "http://catalogue.invalid/list?p=1");
}

TEST(HttpWire, NothingListeningGivesEmptyResults)
{
    // A port held by a socket that does not listen refuses connections, and no other test can
    // take it meanwhile.
    int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    int port = ntohs(address.sin_port);
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    std::string headers = "keep";
    EXPECT_TRUE(httpRequest(url, 0, "", nullptr, nullptr, nullptr, &headers).empty());
    EXPECT_EQ(headers, std::string(5000, ' ')) << "the send fails, so the buffer stays as prefilled";
    EXPECT_EQ(httpGetText(url), "");
    EXPECT_TRUE(fetchUrlBytes(url).empty());
    ::close(holder);
}

} // namespace
