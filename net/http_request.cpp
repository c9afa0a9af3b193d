#include "net/http_request.h"

#include <algorithm>

#include "net/text.h"
#include "net/text_extract.h"
#include "net/url.h"
#include "platform/inet/body_reader.h"
#include "platform/inet/inet_api.h"
#include "platform/inet/inet_handle.h"

namespace {

const char defaultAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
const char crlf[] = "\r\n";
constexpr std::size_t readSize = 1024;
constexpr std::size_t headerBufferSize = 5000;

// The agent named by a User-Agent line of the extra headers, or the default one. The line's
// name is matched in any letter case and its value trimmed; a blank value means the default.
std::string agentOf(const std::string& extraHeaders)
{
    if (findText(extraHeaders, "User-Agent:", 1, true) == -1)
        return defaultAgent;
    std::string agent = trimText(textBetween(extraHeaders + crlf, "User-Agent:", crlf));
    if (!agent.empty())
        return agent;
    for (const std::string& line : splitText(extraHeaders, crlf)) {
        if (lowerAscii(line).rfind("user-agent:", 0) == 0) {
            agent = textAfterColon(line);
            if (!agent.empty())
                return agent;
        }
    }
    return defaultAgent;
}

// Completes the header block with the default lines that it lacks, in their fixed order.
void completeHeaders(std::string& headers, const std::string& url, const std::string* cookies)
{
    auto append = [&headers](const std::string& line) { headers += headers.empty() ? line : crlf + line; };
    if (findText(headers, "Accept:") == -1)
        append("Accept: */*");
    if (findText(headers, "Referer:") == -1)
        append("Referer: " + url);
    if (findText(headers, "Accept-Language:") == -1)
        append("Accept-Language: zh-cn");
    if (findText(headers, "Content-Type:") == -1)
        append("Content-Type: application/x-www-form-urlencoded");
    if (cookies != nullptr && !cookies->empty())
        append(findText(*cookies, "Cookie:") != -1 ? *cookies : "Cookie: " + *cookies);
}

// The name=value pairs of every Set-Cookie line, joined by "; ".
std::string collectCookies(const std::string& responseHeaders)
{
    std::string collected;
    for (const std::string& line : splitText(responseHeaders, crlf)) {
        if (findText(line, "Set-Cookie") == -1)
            continue;
        std::string cookie;
        if (findText(line, ";") != -1)
            cookie = trimText(textBetween(line, "Set-Cookie:", ";"));
        else
            cookie = trimText(replaceAll(line, "Set-Cookie:", "", true));
        collected += cookie + "; ";
    }
    if (!collected.empty())
        collected.resize(collected.size() - 2);
    return collected;
}

std::string queryRawHeaders(inet::InetApi& api, inet::Handle request)
{
    // A block that does not fit leaves the buffer as it was prefilled: all spaces.
    std::string buffer(headerBufferSize, ' ');
    std::size_t length = headerBufferSize;
    if (api.httpQueryRawHeaders(request, buffer.data(), length) && length < headerBufferSize)
        buffer.resize(length);
    else
        buffer.assign(headerBufferSize, ' ');
    return replaceAll(buffer, "Set-Cookie", "Set-Cookie", true);
}

// The body as text that ends at the first zero byte.
class TextSink : public inet::BodySink {
public:
    explicit TextSink(std::string& text) : text_(text) {}
    void reserve(std::size_t size) override { text_.reserve(size); }
    void append(const std::uint8_t* data, std::size_t size) override
    {
        if (ended_)
            return;
        const std::uint8_t* zero = std::find(data, data + size, std::uint8_t{0});
        text_.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(zero - data));
        ended_ = zero != data + size;
    }

private:
    std::string& text_;
    bool ended_ = false;
};

// One exchange of httpRequest: what it sends, and where its results go. Pointers left null are
// left out, as httpRequest's own arguments are.
struct Exchange {
    std::string url{};
    int method = 0;
    std::string postText{};
    std::string* cookies = nullptr;
    std::string* returnedCookies = nullptr;
    std::string* extraHeaders = nullptr;
    std::string* responseHeaders = nullptr;
    bool noRedirect = false;
    Bytes* postBytes = nullptr;
    std::string proxy{};
    const FetchBudget* budget = nullptr; // within this budget when one is given
    FetchOutcome* outcome = nullptr;     // the status and completeness, when asked for
};

std::uint32_t requestFlags(const Exchange& exchange, bool secure)
{
    std::uint32_t flags = inet::INTERNET_FLAG_RELOAD | inet::INTERNET_FLAG_NEED_FILE;
    if (exchange.cookies != nullptr)
        flags |= inet::INTERNET_FLAG_NO_COOKIES;
    if (exchange.noRedirect)
        flags |= inet::INTERNET_FLAG_NO_AUTO_REDIRECT;
    return flags | (secure ? inet::INTERNET_FLAG_SECURE : inet::INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS);
}

// Hands the cookies, the header block and the response headers back to the caller.
void reportHeaders(const Exchange& exchange, const std::string& headers, const std::string& rawHeaders)
{
    std::string setCookies = collectCookies(rawHeaders);
    if (exchange.cookies != nullptr)
        setCookies = mergeCookies(*exchange.cookies, setCookies);
    if (exchange.extraHeaders != nullptr)
        *exchange.extraHeaders = headers;
    if (exchange.responseHeaders != nullptr)
        *exchange.responseHeaders = rawHeaders;
    if (exchange.returnedCookies != nullptr)
        *exchange.returnedCookies = setCookies;
}

// The exchange of httpRequest, with the body handed to `sink`.
void exchange(const Exchange& exchange, inet::BodySink& sink)
{
    if (exchange.outcome != nullptr)
        *exchange.outcome = FetchOutcome{};
    const int method = exchange.method < 0 || exchange.method > 2 ? 0 : exchange.method;
    static const char* const verbs[] = {"GET", "POST", "HEAD"};
    const std::string& url = exchange.url;
    const bool secure = lowerAscii(url.substr(0, 8)) == "https://";
    std::string headers = exchange.extraHeaders != nullptr ? *exchange.extraHeaders : std::string();

    inet::InetApi& api = inet::inetApi();
    const inet::OwnedHandle internet(
        api, exchange.proxy.empty()
                 ? api.internetOpen(agentOf(headers), inet::INTERNET_OPEN_TYPE_DIRECT, "", "")
                 : api.internetOpen(agentOf(headers), inet::INTERNET_OPEN_TYPE_PROXY,
                                    secure ? exchange.proxy : "http=" + exchange.proxy, ""));
    if (!internet)
        return;
    const inet::OwnedHandle connection(
        api, api.internetConnect(internet.get(), urlHost(url), urlPort(url), inet::INTERNET_SERVICE_HTTP));
    if (!connection)
        return;
    const inet::OwnedHandle request(
        api, api.httpOpenRequest(connection.get(), verbs[method], urlPath(url), "HTTP/1.1",
                                 requestFlags(exchange, secure)));
    if (!request)
        return;
    if (exchange.budget != nullptr)
        inet::setBudgetOptions(api, request.get(), *exchange.budget);

    completeHeaders(headers, url, exchange.cookies);
    Bytes localBody;
    Bytes& body = exchange.postBytes != nullptr ? *exchange.postBytes : localBody;
    if (method != 0 && body.empty())
        body = bytesOf(exchange.postText);
    // The exchange goes over the network here; the caller waits through the program's wait.
    inet::waitForTransfer([&] { api.httpSendRequest(request.get(), headers, method == 0 ? Bytes() : body); });

    const bool complete = inet::readBody(api, request.get(), sink, readSize);
    int status = 0;
    if (exchange.outcome != nullptr && api.httpQueryStatusCode(request.get(), status))
        exchange.outcome->status = status;
    if (exchange.outcome != nullptr)
        exchange.outcome->complete = complete;
    reportHeaders(exchange, headers, queryRawHeaders(api, request.get()));
}

} // namespace

Bytes httpRequest(const std::string& url, int method, const std::string& postText, std::string* cookies,
                  std::string* returnedCookies, std::string* extraHeaders, std::string* responseHeaders,
                  bool noRedirect, Bytes* postBytes, const std::string& proxy)
{
    Bytes received;
    inet::BytesSink sink(received);
    exchange({.url = url,
              .method = method,
              .postText = postText,
              .cookies = cookies,
              .returnedCookies = returnedCookies,
              .extraHeaders = extraHeaders,
              .responseHeaders = responseHeaders,
              .noRedirect = noRedirect,
              .postBytes = postBytes,
              .proxy = proxy},
             sink);
    return received;
}

std::string httpGetText(const std::string& url)
{
    // Read straight into the text: no byte array and no second copy on the way.
    std::string text;
    TextSink sink(text);
    exchange({.url = url}, sink);
    return text;
}

std::string httpGetText(const std::string& url, const FetchBudget& budget, FetchOutcome& outcome)
{
    std::string text;
    TextSink sink(text);
    exchange({.url = url, .budget = &budget, .outcome = &outcome}, sink);
    return text;
}
