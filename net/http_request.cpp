#include "net/http_request.h"

#include <algorithm>

#include "net/text.h"
#include "net/text_extract.h"
#include "net/url.h"
#include "platform/inet/inet_api.h"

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

// Where the body goes as it is read: bytes, or text that ends at the first zero byte.
class BodySink {
public:
    virtual ~BodySink() = default;
    virtual void reserve(std::size_t size) = 0;
    virtual void append(const std::uint8_t* data, std::size_t size) = 0;
};

class BytesSink : public BodySink {
public:
    explicit BytesSink(Bytes& bytes) : bytes_(bytes) {}
    void reserve(std::size_t size) override { bytes_.reserve(size); }
    void append(const std::uint8_t* data, std::size_t size) override { bytes_.insert(bytes_.end(), data, data + size); }

private:
    Bytes& bytes_;
};

class TextSink : public BodySink {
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

// The exchange of httpRequest, with the body handed to `sink`, within `budget` when one is given,
// and with its status and completeness written to `outcome` when one is given.
void exchange(const std::string& url, int method, const std::string& postText, std::string* cookies,
              std::string* returnedCookies, std::string* extraHeaders, std::string* responseHeaders,
              bool noRedirect, Bytes* postBytes, const std::string& proxy, BodySink& sink,
              const FetchBudget* budget, FetchOutcome* outcome)
{
    if (outcome != nullptr)
        *outcome = FetchOutcome{};
    if (method < 0 || method > 2)
        method = 0;
    static const char* const verbs[] = {"GET", "POST", "HEAD"};
    const bool secure = lowerAscii(url.substr(0, 8)) == "https://";
    std::string headers = extraHeaders != nullptr ? *extraHeaders : std::string();

    inet::InetApi& api = inet::inetApi();
    inet::Handle internet =
        proxy.empty() ? api.internetOpen(agentOf(headers), inet::INTERNET_OPEN_TYPE_DIRECT, "", "")
                      : api.internetOpen(agentOf(headers), inet::INTERNET_OPEN_TYPE_PROXY,
                                         secure ? proxy : "http=" + proxy, "");
    if (internet == 0)
        return;
    inet::Handle connection = api.internetConnect(internet, urlHost(url), urlPort(url), inet::INTERNET_SERVICE_HTTP);
    if (connection == 0) {
        api.internetCloseHandle(internet);
        return;
    }
    std::uint32_t flags = inet::INTERNET_FLAG_RELOAD | inet::INTERNET_FLAG_NEED_FILE;
    if (cookies != nullptr)
        flags |= inet::INTERNET_FLAG_NO_COOKIES;
    if (noRedirect)
        flags |= inet::INTERNET_FLAG_NO_AUTO_REDIRECT;
    flags |= secure ? inet::INTERNET_FLAG_SECURE : inet::INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
    inet::Handle request = api.httpOpenRequest(connection, verbs[method], urlPath(url), "HTTP/1.1", flags);
    if (request == 0) {
        api.internetCloseHandle(connection);
        api.internetCloseHandle(internet);
        return;
    }
    if (budget != nullptr)
        inet::setBudgetOptions(api, request, *budget);

    completeHeaders(headers, url, cookies);
    Bytes localBody;
    Bytes& body = postBytes != nullptr ? *postBytes : localBody;
    if (method != 0 && body.empty())
        body = bytesOf(postText);
    // The exchange goes over the network here; the caller waits through the program's wait.
    inet::waitForTransfer([&] { api.httpSendRequest(request, headers, method == 0 ? Bytes() : body); });

    // Sized once when the layer can tell, so the body is not copied as it grows.
    std::size_t available = 0;
    if (api.internetQueryDataAvailable(request, available))
        sink.reserve(available);
    bool complete = false;
    std::uint8_t buffer[readSize];
    for (;;) {
        std::size_t bytesRead = 0;
        // A failed read ends the body like an empty one; only the empty one means it came whole.
        if (!api.internetReadFile(request, buffer, readSize, bytesRead))
            break;
        if (bytesRead == 0) {
            complete = true;
            break;
        }
        sink.append(buffer, bytesRead);
    }
    int status = 0;
    if (outcome != nullptr && api.httpQueryStatusCode(request, status))
        outcome->status = status;
    if (outcome != nullptr)
        outcome->complete = complete;
    std::string rawHeaders = queryRawHeaders(api, request);
    api.internetCloseHandle(request);
    api.internetCloseHandle(connection);
    api.internetCloseHandle(internet);

    std::string setCookies = collectCookies(rawHeaders);
    if (cookies != nullptr)
        setCookies = mergeCookies(*cookies, setCookies);
    if (extraHeaders != nullptr)
        *extraHeaders = headers;
    if (responseHeaders != nullptr)
        *responseHeaders = rawHeaders;
    if (returnedCookies != nullptr)
        *returnedCookies = setCookies;
}

} // namespace

Bytes httpRequest(const std::string& url, int method, const std::string& postText, std::string* cookies,
                  std::string* returnedCookies, std::string* extraHeaders, std::string* responseHeaders,
                  bool noRedirect, Bytes* postBytes, const std::string& proxy)
{
    Bytes received;
    BytesSink sink(received);
    exchange(url, method, postText, cookies, returnedCookies, extraHeaders, responseHeaders, noRedirect, postBytes,
             proxy, sink, nullptr, nullptr);
    return received;
}

std::string httpGetText(const std::string& url)
{
    // Read straight into the text: no byte array and no second copy on the way.
    std::string text;
    TextSink sink(text);
    exchange(url, 0, {}, nullptr, nullptr, nullptr, nullptr, false, nullptr, {}, sink, nullptr, nullptr);
    return text;
}

std::string httpGetText(const std::string& url, const FetchBudget& budget, FetchOutcome& outcome)
{
    std::string text;
    TextSink sink(text);
    exchange(url, 0, {}, nullptr, nullptr, nullptr, nullptr, false, nullptr, {}, sink, &budget, &outcome);
    return text;
}
