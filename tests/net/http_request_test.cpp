/*
 * Drives httpRequest and httpGetText against FakeWeb, which records each request's verb, address,
 * flags, header block, agent, proxy and body and answers with canned responses. The tests
 * therefore check what the request layer derives from its arguments and what it writes back
 * through its optional pointer arguments. The calls reach the FakeWeb without being handed it, so
 * each test constructs one first. Loops construct a fresh one per case so that onlyRequest sees
 * exactly one recorded request. Arguments are positional: URL, method, post text, cookies,
 * returned cookies, extra headers, response headers, a no-redirect flag, post bytes, and proxy
 * text.
 */
#include <gtest/gtest.h>

#include "net/http_request.h"
#include "support/fake_web.h"

namespace {

using inet::INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
using inet::INTERNET_FLAG_NEED_FILE;
using inet::INTERNET_FLAG_NO_AUTO_REDIRECT;
using inet::INTERNET_FLAG_NO_COOKIES;
using inet::INTERNET_FLAG_RELOAD;
using inet::INTERNET_FLAG_SECURE;

// The port 8470 and the full query string are checked piece by piece against the recorded request
// below.
const char listUrl[] = "http://127.0.0.1:8470/dianying/list?rank=rankhot&cat=all&area=all&act=all&year=all&pageno=1";

// This is the header block sent when no extra headers are given. It has no trailing CRLF, and the
// Referer carries the URL exactly as passed, including its original case.
std::string defaultBlock(const std::string& url)
{
    return "Accept: */*\r\nReferer: " + url +
           "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";
}

// Records a failure unless exactly one request was made. It returns an empty Request when there
// are none, so later checks fail cleanly instead of reading past the end.
FakeWeb::Request onlyRequest(const FakeWeb& web)
{
    std::vector<FakeWeb::Request> requests = web.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? FakeWeb::Request() : requests.front();
}

TEST(HttpRequest, GetTextSendsTheDefaultRequest)
{
    FakeWeb web;
    web.serve(listUrl, "<html>list</html>");
    EXPECT_EQ(httpGetText(listUrl), "<html>list</html>");
    FakeWeb::Request request = onlyRequest(web);
    EXPECT_EQ(request.verb, "GET");
    EXPECT_EQ(request.host, "127.0.0.1");
    EXPECT_EQ(request.port, 8470);
    EXPECT_EQ(request.path, "/dianying/list?rank=rankhot&cat=all&area=all&act=all&year=all&pageno=1");
    EXPECT_EQ(request.version, "HTTP/1.1");
    EXPECT_EQ(request.flags, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS);
    EXPECT_EQ(request.headers, defaultBlock(listUrl));
    EXPECT_EQ(request.agent, "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    EXPECT_EQ(request.accessType, inet::INTERNET_OPEN_TYPE_DIRECT);
    EXPECT_TRUE(request.body.empty());
    EXPECT_FALSE(request.viaOpenUrl);
}

TEST(HttpRequest, MethodIsClampedAndBodySentForPostAndHead)
{
    // 0, 1 and 2 select GET, POST and HEAD; any other value, including -1 and 99, falls back to
    // GET. Although "q=1" is passed every time, it is sent as the body only for POST and HEAD.
    const std::tuple<int, std::string, std::string> cases[] = {
        {0, "GET", ""}, {1, "POST", "q=1"}, {2, "HEAD", "q=1"}, {3, "GET", ""}, {-1, "GET", ""}, {99, "GET", ""},
    };
    for (const auto& [method, verb, body] : cases) {
        FakeWeb web;
        httpRequest("http://h/x", method, "q=1");
        FakeWeb::Request request = onlyRequest(web);
        EXPECT_EQ(request.verb, verb) << method;
        EXPECT_EQ(request.body, bytesOf(body)) << method;
    }
}

TEST(HttpRequest, PostBytesWinOverPostTextAndAreFilledFromIt)
{
    FakeWeb web;
    Bytes bytes = {1, 0, 2};
    // A non-empty postBytes is sent instead of the text. The empty vector in the second call is
    // filled with the text's bytes, which are then sent and left in the caller's vector.
    httpRequest("http://h/x", 1, "text", nullptr, nullptr, nullptr, nullptr, false, &bytes);
    Bytes empty;
    httpRequest("http://h/x", 1, "text", nullptr, nullptr, nullptr, nullptr, false, &empty);
    std::vector<FakeWeb::Request> requests = web.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, (Bytes{1, 0, 2}));
    EXPECT_EQ(requests[1].body, bytesOf("text"));
    EXPECT_EQ(empty, bytesOf("text"));
}

TEST(HttpRequest, AddressesTheServerFromTheUrl)
{
    struct Case {
        std::string url;
        std::string host;
        int port;
        std::string path;
        bool secure;
    };
    // Scheme and host are lower-cased, while the path keeps its case. The default port follows the
    // scheme (443 or 80), a URL without a scheme is treated as http, a missing path becomes "/",
    // and a fragment stays in the path.
    const Case cases[] = {
        {"HTTPS://WWW.EXAMPLE.COM:8443/Mixed/Case?Q=Yes", "www.example.com", 8443, "/Mixed/Case?Q=Yes", true},
        {"https://example.com/a", "example.com", 443, "/a", true},
        {"http://example.com", "example.com", 80, "/", false},
        {"example.com/a/b?c=d", "example.com", 80, "/a/b?c=d", false},
        {"http://example.com/page#part", "example.com", 80, "/page#part", false},
    };
    for (const Case& c : cases) {
        FakeWeb web;
        httpRequest(c.url);
        FakeWeb::Request request = onlyRequest(web);
        EXPECT_EQ(request.host, c.host) << c.url;
        EXPECT_EQ(request.port, c.port) << c.url;
        EXPECT_EQ(request.path, c.path) << c.url;
        EXPECT_EQ((request.flags & INTERNET_FLAG_SECURE) != 0, c.secure) << c.url;
        EXPECT_EQ((request.flags & INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS) != 0, !c.secure) << c.url;
        EXPECT_EQ(request.headers, defaultBlock(c.url)) << c.url;
    }
}

TEST(HttpRequest, ExtraHeadersAreCompletedInPlace)
{
    FakeWeb web;
    std::string headers = "Accept: text/html";
    // The caller's lines come first and the remaining default lines are appended after them. The
    // default Accept line is not added because the caller gave one, and the completed block is
    // written back through the pointer.
    httpRequest("http://h/x", 0, "", nullptr, nullptr, &headers);
    const std::string expected = "Accept: text/html\r\nReferer: http://h/x\r\nAccept-Language: zh-cn\r\n"
                                 "Content-Type: application/x-www-form-urlencoded";
    EXPECT_EQ(headers, expected);
    EXPECT_EQ(onlyRequest(web).headers, expected);
}

TEST(HttpRequest, UserAgentComesFromTheExtraHeaders)
{
    // The User-Agent line is found in any letter case at any position, and its value is trimmed of
    // spaces. A blank value or no such line leaves the default agent.
    const std::pair<std::string, std::string> cases[] = {
        {"User-Agent:  Tester/1.0 \r\nX-A: b", "Tester/1.0"},
        {"X-A: b\r\nUser-Agent: Last/2", "Last/2"},
        {"user-agent: lower/3\r\nX-A: b", "lower/3"},
        {"User-Agent:   ", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"},
        {"X-A: b", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"},
    };
    for (const auto& [given, agent] : cases) {
        FakeWeb web;
        std::string headers = given;
        httpRequest("http://h/x", 0, "", nullptr, nullptr, &headers);
        FakeWeb::Request request = onlyRequest(web);
        EXPECT_EQ(request.agent, agent) << given;
        // Taking the agent from the block does not remove the line from the headers that are sent.
        EXPECT_EQ(request.headers.substr(0, given.size()), given) << "the line itself is sent too";
    }
}

TEST(HttpRequest, ProxyTextDependsOnTheScheme)
{
    FakeWeb web;
    // For an http URL the proxy text is prefixed with "http=" and proxy access is chosen; for
    // https it passes through unchanged.
    httpRequest("http://h/x", 0, "", nullptr, nullptr, nullptr, nullptr, false, nullptr, "proxy:3128");
    httpRequest("https://h/x", 0, "", nullptr, nullptr, nullptr, nullptr, false, nullptr, "proxy:3128");
    std::vector<FakeWeb::Request> requests = web.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].accessType, inet::INTERNET_OPEN_TYPE_PROXY);
    EXPECT_EQ(requests[0].proxy, "http=proxy:3128");
    EXPECT_EQ(requests[1].proxy, "proxy:3128");
}

TEST(HttpRequest, NoRedirectSetsItsFlag)
{
    FakeWeb web;
    // The eighth argument set to true turns off automatic redirects.
    httpRequest("http://h/x", 0, "", nullptr, nullptr, nullptr, nullptr, true);
    EXPECT_NE(onlyRequest(web).flags & INTERNET_FLAG_NO_AUTO_REDIRECT, 0u);
}

TEST(HttpRequest, CollectsSetCookieLinesInAnyCase)
{
    FakeWeb web;
    // Set-Cookie is matched in any case. Each returned cookie is the trimmed name=value before the
    // first ';', joined with "; ". The response headers come back with the header name rewritten
    // as "Set-Cookie" and all other spacing kept.
    web.serve("http://h/x", "body",
              "HTTP/1.1 200 OK\r\nset-cookie: a=1; path=/\r\nContent-Length: 4\r\nSET-COOKIE: b=2\r\n"
              "Set-Cookie:  c=3 ; HttpOnly\r\n\r\n");
    std::string returned = "stale";
    std::string responseHeaders;
    httpRequest("http://h/x", 0, "", nullptr, &returned, nullptr, &responseHeaders);
    EXPECT_EQ(returned, "a=1; b=2; c=3");
    EXPECT_EQ(responseHeaders, "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nContent-Length: 4\r\nSet-Cookie: b=2\r\n"
                               "Set-Cookie:  c=3 ; HttpOnly\r\n\r\n");
    // Without the cookies argument the program-wide store is used.
    EXPECT_EQ(onlyRequest(web).flags & INTERNET_FLAG_NO_COOKIES, 0u);
}

TEST(HttpRequest, NoSetCookieLeavesReturnedCookiesEmpty)
{
    FakeWeb web;
    web.serve("http://h/x", "body", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n");
    std::string returned = "stale";
    httpRequest("http://h/x", 0, "", nullptr, &returned);
    // Having no Set-Cookie line clears a previous value instead of leaving it as it was.
    EXPECT_EQ(returned, "");
}

TEST(HttpRequest, CookiesPassedEmptyTakeOwnCookieHandling)
{
    FakeWeb web;
    // The "gone=deleted" entry lets the test show that a cookie whose value is "deleted" is
    // dropped by the merge.
    web.serve("http://h/x", "", "HTTP/1.1 200 OK\r\nSet-Cookie: gone=deleted\r\nSet-Cookie: y=2; path=/\r\n\r\n");
    std::string cookies;
    std::string returned;
    std::string headers;
    httpRequest("http://h/x", 0, "", &cookies, &returned, &headers);
    FakeWeb::Request request = onlyRequest(web);
    // Passing a cookies pointer, even an empty one, turns off the shared cookie handling, and an
    // empty cookie string adds no Cookie line.
    EXPECT_NE(request.flags & INTERNET_FLAG_NO_COOKIES, 0u);
    EXPECT_EQ(request.headers.find("Cookie"), std::string::npos);
    EXPECT_EQ(headers, defaultBlock("http://h/x"));
    // Passed through mergeCookies: the deleted entry is gone.
    EXPECT_EQ(returned, "y=2");
    EXPECT_EQ(cookies, "y=2");
}

TEST(HttpRequest, CookiesPassedAreSentAndMerged)
{
    // A "Cookie: " prefix is added when missing and not doubled when already present.
    const std::pair<std::string, std::string> cases[] = {
        {"a=1; b=2", "Cookie: a=1; b=2"},
        {"Cookie: a=1; b=2", "Cookie: a=1; b=2"},
    };
    for (const auto& [given, line] : cases) {
        FakeWeb web;
        web.serve("http://h/x", "", "HTTP/1.1 200 OK\r\nSet-Cookie: a=3; path=/\r\n\r\n");
        std::string cookies = given;
        std::string returned;
        httpRequest("http://h/x", 0, "", &cookies, &returned);
        EXPECT_EQ(onlyRequest(web).headers, defaultBlock("http://h/x") + "\r\n" + line);
        if (given == "a=1; b=2") {
            // The merge updates a=1 to the server's a=3 in place and keeps b=2, writing the result
            // to both outputs; only the unprefixed case checks it.
            EXPECT_EQ(returned, "a=3; b=2");
            EXPECT_EQ(cookies, "a=3; b=2");
        }
    }
}

TEST(HttpRequest, HeaderBlockMustFitIntoFiveThousandBytes)
{
    const std::string status = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nX-Pad: ";
    // The block must be strictly shorter than 5000 bytes. At 5000 or more, the response headers
    // come back as 5000 spaces and no cookies are returned, yet the body still arrives.
    for (std::size_t total : {4999u, 5000u, 6000u}) {
        FakeWeb web;
        // The status part is 41 bytes and the closing CRLF pair is 4, so for 4999 the padding is
        // 4954 bytes.
        std::string raw = status + std::string(total - status.size() - 4, 'p') + "\r\n\r\n";
        ASSERT_EQ(raw.size(), total);
        web.serve("http://h/x", "body", raw);
        std::string returned = "stale";
        std::string responseHeaders;
        Bytes body = httpRequest("http://h/x", 0, "", nullptr, &returned, nullptr, &responseHeaders);
        EXPECT_EQ(body, bytesOf("body")) << total;
        if (total < 5000) {
            EXPECT_EQ(responseHeaders, raw);
            EXPECT_EQ(returned, "a=1");
        } else {
            EXPECT_EQ(responseHeaders, std::string(5000, ' ')) << total;
            EXPECT_EQ(returned, "") << total;
        }
    }
}

TEST(HttpRequest, BodyKeepsZeroBytesWhileGetTextStopsThere)
{
    FakeWeb web;
    std::string body("head\0tail", 9);
    body += std::string(3000, 'x'); // several reads of 1024 bytes
    web.serve("http://h/z", body);
    EXPECT_EQ(httpRequest("http://h/z"), bytesOf(body));
    // httpRequest keeps the zero byte and everything after it, while httpGetText ends the text at
    // it.
    EXPECT_EQ(httpGetText("http://h/z"), "head");
}

TEST(HttpRequest, FailureLeavesEveryArgumentAsPassed)
{
    FakeWeb web;
    web.setUnreachable(true);
    std::string cookies = "a=1";
    std::string returned = "r";
    std::string headers = "X-A: b";
    std::string responseHeaders = "h";
    Bytes postBytes;
    // When the server is unreachable, every in/out argument stays as it was, including postBytes,
    // which is not filled from the text when the request fails.
    Bytes body = httpRequest("http://h/x", 1, "text", &cookies, &returned, &headers, &responseHeaders, false,
                             &postBytes);
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(cookies, "a=1");
    EXPECT_EQ(returned, "r");
    EXPECT_EQ(headers, "X-A: b");
    EXPECT_EQ(responseHeaders, "h");
    EXPECT_TRUE(postBytes.empty());
    EXPECT_EQ(httpGetText("http://h/x"), "");
}

TEST(HttpRequest, ErrorBodiesAreReturned)
{
    FakeWeb web;
    web.serve("http://h/missing", "not here", "HTTP/1.1 404 Not Found\r\n\r\n");
    // A 404 still returns its body as the text.
    EXPECT_EQ(httpGetText("http://h/missing"), "not here");
}

} // namespace
