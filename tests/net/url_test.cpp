/*
 * Checks that urlHost, urlPort and urlPath split a URL, with or without a scheme, into a
 * lowercased host, a port that defaults to 80 (or 443 under https) and reads as 0 when not a
 * number, and a path that defaults to "/" and keeps query and fragment.
 */
#include <gtest/gtest.h>

#include "net/url.h"

namespace {

struct UrlCase {
    std::string url;
    std::string host;
    int port;
    std::string path;
};

TEST(Url, HostPortAndPath)
{
    const UrlCase cases[] = {
        {"http://example.com", "example.com", 80, "/"},
        {"http://example.com/", "example.com", 80, "/"},
        {"HTTPS://WWW.Example.COM:8443/Path/To?Q=A", "www.example.com", 8443, "/Path/To?Q=A"},
        {"https://a.b/x", "a.b", 443, "/x"},
        {"example.com/list?p=1", "example.com", 80, "/list?p=1"},
        {"example.com", "example.com", 80, "/"},
        {"http://h.cn/a#frag", "h.cn", 80, "/a#frag"},
        {"http://127.0.0.1:8470/dianying/list?x=1", "127.0.0.1", 8470, "/dianying/list?x=1"},
        {"http://h:abc/", "h", 0, "/"},
        // A host that also occurs in the scheme is looked for behind it.
        {"http://t/x", "t", 80, "/x"},
        // Only a leading scheme names the host.
        {"www.a.com/go?u=http://b.com/", "www.a.com", 80, "/go?u=http://b.com/"},
    };
    for (const UrlCase& c : cases) {
        EXPECT_EQ(urlHost(c.url), c.host) << c.url;
        EXPECT_EQ(urlPort(c.url), c.port) << c.url;
        EXPECT_EQ(urlPath(c.url), c.path) << c.url;
    }
}

TEST(Url, HostOptions)
{
    EXPECT_EQ(urlHost("http://www.Example.com:81/x", false, true), "www.example.com:81");
    EXPECT_EQ(urlHost("http://www.example.com:81/x", true, false), "example.com");
    EXPECT_EQ(urlHost("http://localhost/x", true, false), "localhost");
}

} // namespace
