#include "net/url.h"

#include "net/text.h"
#include "net/text_extract.h"

namespace {

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Length of a leading "http://" or "https://" in any letter case, 0 when there is none.
std::size_t schemeLength(const std::string& url)
{
    std::string head = lowerAscii(url.substr(0, 8));
    if (startsWith(head, "https://"))
        return 8;
    if (startsWith(head, "http://"))
        return 7;
    return 0;
}

} // namespace

std::string urlHost(const std::string& url, bool lastTwoLabels, bool keepPort)
{
    std::string lowered = lowerAscii(url);
    if (lowered.empty() || lowered.back() != '/')
        lowered += '/';
    std::string host;
    if (startsWith(lowered, "https://")) {
        host = textBetween(lowered, "https://", "/");
    } else {
        // Only a leading scheme counts: an "http://" further on (say in a query) names no host.
        if (!startsWith(lowered, "http://"))
            lowered = "http://" + lowered;
        host = textBetween(lowered, "http://", "/");
    }
    if (lastTwoLabels) {
        std::vector<std::string> labels = splitText(host, ".");
        if (labels.size() >= 2)
            host = labels[labels.size() - 2] + "." + labels.back();
    }
    if (!keepPort) {
        int colon = findText(host, ":");
        if (colon != -1)
            host.resize(static_cast<std::size_t>(colon - 1));
    }
    return host;
}

int urlPort(const std::string& url)
{
    std::string host = urlHost(url, false, true);
    std::size_t colon = host.rfind(':');
    if (colon != std::string::npos)
        return textToInt(host.substr(colon + 1));
    return lowerAscii(url.substr(0, 5)) == "https" ? 443 : 80;
}

std::string urlPath(const std::string& url)
{
    // The host is looked for behind the scheme, so a host such as "t" is not found inside "http".
    std::string host = urlHost(url);
    int hostFound = findText(url, host, static_cast<int>(schemeLength(url)) + 1, true);
    if (hostFound == -1)
        return "/";
    int slash = findText(url, "/", hostFound);
    if (slash == -1)
        return "/";
    return url.substr(static_cast<std::size_t>(slash - 1));
}
