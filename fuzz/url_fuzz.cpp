// libFuzzer target for the URL routines (net/url): urlHost, urlPort and urlPath.
// Any text: the path is "/" or a tail of the address starting with "/", the host holds no "/" and,
// without its port, no ":". An address put together from a scheme, a host, a port and a path made
// of the input: each routine gives back the part it names. Build and run: fuzz/run_all.sh.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "net/text.h"
#include "net/url.h"

using fuzz::check;

namespace {

bool startsWithLower(const std::string& text, const std::string& prefix)
{
    return fuzz::lowerLetters(text.substr(0, prefix.size())) == prefix;
}

void checkAnyText(const std::string& url)
{
    const std::string path = urlPath(url);
    check(!path.empty() && path[0] == '/', "urlPath starts with a slash");
    check(path == "/" || (url.size() >= path.size() && url.compare(url.size() - path.size(), path.size(), path) == 0),
          "urlPath is \"/\" or the address's tail");

    const std::string host = urlHost(url);
    const std::string hostAndPort = urlHost(url, false, true);
    check(fuzz::referenceFind(hostAndPort, "/", 1, false) == -1, "urlHost holds no slash");
    check(fuzz::referenceFind(host, ":", 1, false) == -1, "urlHost without the port holds no colon");
    check(hostAndPort.compare(0, host.size(), host) == 0, "urlHost without the port is the start of the one with it");
    check(fuzz::lowerLetters(host) == host, "urlHost is lower case");

    const std::string twoLabels = urlHost(url, true, false);
    check(hostAndPort.find(twoLabels) != std::string::npos, "the last two labels are part of the host");

    if (hostAndPort.find(':') == std::string::npos)
        check(urlPort(url) == (startsWithLower(url, "https") ? 443 : 80), "urlPort without a port follows the scheme");
}

// Lower-case letters, digits, '.' and '-' from the input bytes; at least one byte.
std::string hostFrom(const std::string& bytes)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789.-";
    std::string host;
    for (char byte : bytes)
        host += alphabet[static_cast<unsigned char>(byte) % (sizeof alphabet - 1)];
    return host.empty() ? std::string("h") : host;
}

std::string lastTwoLabels(const std::string& host)
{
    std::vector<std::string> labels;
    std::string label;
    for (char c : host) {
        if (c == '.') {
            labels.push_back(label);
            label.clear();
        } else {
            label += c;
        }
    }
    // A trailing dot makes no empty label.
    if (!label.empty() || labels.empty())
        labels.push_back(label);
    if (labels.size() < 2)
        return host;
    return labels[labels.size() - 2] + "." + labels.back();
}

void checkBuiltAddress(const std::vector<std::string>& part, unsigned choice)
{
    static const char* const schemes[] = {"http://", "https://", "HTTP://", "Https://", ""};
    const std::string scheme = schemes[choice % 5];
    // Without a scheme the address must not start like one.
    const std::string host = (scheme.empty() ? "www." : "") + hostFrom(part[1]);
    const bool withPort = (choice / 5) % 2 == 1;
    const int port = static_cast<int>(choice % 65536);
    const std::string portText = withPort ? ":" + std::to_string(port) : "";
    // Any bytes after the first slash.
    const std::string path = part[2].empty() ? std::string() : "/" + part[2];
    const std::string url = scheme + host + portText + path;

    check(urlHost(url) == host, "urlHost of a built address");
    check(urlHost(url, false, true) == host + portText, "urlHost with the port of a built address");
    // The labels are those of host and port together; the port goes afterwards.
    const std::string labels = lastTwoLabels(host + portText);
    check(urlHost(url, true, false) == labels.substr(0, labels.find(':')), "urlHost's last two labels of a built address");
    const bool secure = startsWithLower(scheme, "https");
    check(urlPort(url) == (withPort ? port : secure ? 443 : 80), "urlPort of a built address");
    check(urlPath(url) == (path.empty() ? "/" : path), "urlPath of a built address");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = fuzz::textOf(data, size);
    checkAnyText(input);
    const std::vector<std::string> part = fuzz::parts(input, 3);
    unsigned choice = 0;
    for (unsigned char byte : part[0])
        choice = choice * 31 + byte;
    checkBuiltAddress(part, choice);
    return 0;
}
