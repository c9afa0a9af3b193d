/*
 * Maps WinINet-style handle calls onto libcurl transfers. An internet handle holds the agent and
 * proxy, a connection adds host and port, and a request turns these into a Transfer with a full
 * URL. Handles are numbers in a map of shared Nodes: each call looks its node up by number and
 * kind under the map lock, then works under the node's own lock. Calls go internetOpen,
 * internetConnect, httpOpenRequest, httpSendRequest, then the reads; internetOpenUrl instead sends
 * at once from an internet handle. Each child copies its parent's settings and budget when it is
 * opened.
 */
#include "platform/inet/curl_inet.h"

#include <algorithm>
#include <atomic>
#include <curl/curl.h>
#include <map>
#include <memory>
#include <mutex>

#include "platform/inet/cookie_jar.h"
#include "platform/inet/memory_return.h"
#include "platform/inet/curl_transfer.h"

namespace inet {

// Prepares libcurl for the whole program exactly once. call_once makes threads that arrive
// together wait for the first, since curl_global_init must not run twice or concurrently; both the
// constructor below and perform call this, so either may come first.
void initInet()
{
    static std::once_flag once;
    std::call_once(once, [] {
        returnLargeBlocksWhenFreed();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

namespace {

// A host name or address literal; anything that could end the authority part of a URL early
// (or smuggle in user information) is refused.
bool isPlainHost(const std::string& host)
{
    // An empty name is refused, so internetConnect never builds a URL without a host.
    if (host.empty())
        return false;
    for (char character : host) {
        // Letters, digits and - . _ pass for names, and [ ] : let bracketed IPv6 literals through;
        // any other character, such as @, / or ?, fails the whole name.
        bool fits = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                    (character >= '0' && character <= '9') || character == '-' || character == '.' ||
                    character == '_' || character == '[' || character == ']' || character == ':';
        if (!fits)
            return false;
    }
    return true;
}

// WinINet's proxy text is either "host:port" or a list such as "http=host:port".
std::string proxyServer(const std::string& proxyText)
{
    // Without an "http=" entry the whole text is taken, with one only what follows it. Example:
    // "ftp=a:21;http=b:80 https=c:443" gives "b:80" once the cut below stops at the space.
    std::size_t equals = proxyText.find("http=");
    std::string server = equals == std::string::npos ? proxyText : proxyText.substr(equals + 5);
    std::size_t end = server.find_first_of(" ;");
    if (end != std::string::npos)
        server.resize(end);
    return server;
}

// One entry of the handle table. Which fields matter depends on kind: agent and proxy for every
// kind, host and port for a connection, transfer, response and sent for a request. Because
// children copy what they need when opened, closing a parent leaves them working.
struct Node {
    enum class Kind { internet, connection, request };
    Kind kind = Kind::internet;
    std::string agent;
    std::string proxy;
    std::string host;
    int port = 0;
    Transfer transfer;
    std::mutex mutex; // guards what follows: one request is read by one caller at a time
    FetchBudget budget;  // set by internetSetOption; passed on to the handles opened through it
    Response response;
    bool sent = false;
};

// A handle's budget, read under its lock: another thread may set an option on it meanwhile.
FetchBudget budgetOf(Node& node)
{
    std::lock_guard lock(node.mutex);
    return node.budget;
}

class CurlInet : public InetApi {
public:
    CurlInet() { initInet(); }

    Handle internetOpen(const std::string& agent, int accessType, const std::string& proxy,
                        const std::string&) override
    {
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::internet;
        node->agent = agent;
        // The proxy is kept only for the proxy access type; with any other type the given text is
        // ignored and transfers go direct.
        if (accessType == INTERNET_OPEN_TYPE_PROXY)
            node->proxy = proxyServer(proxy);
        return add(node);
    }

    Handle internetConnect(Handle internet, const std::string& host, int port, int) override
    {
        std::shared_ptr<Node> parent = find(internet, Node::Kind::internet);
        // A failed check returns 0, the number no handle gets. Port 0 passes and means the
        // scheme's default, chosen per request.
        if (!parent || !isPlainHost(host) || port < 0 || port > 65535)
            return 0;
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::connection;
        node->agent = parent->agent;
        node->proxy = parent->proxy;
        node->host = host;
        node->port = port;
        // Copied now: options set on the internet handle later do not reach this connection.
        node->budget = budgetOf(*parent);
        return add(node);
    }

    Handle httpOpenRequest(Handle connection, const std::string& verb, const std::string& path,
                           const std::string& version, std::uint32_t flags) override
    {
        std::shared_ptr<Node> parent = find(connection, Node::Kind::connection);
        if (!parent)
            return 0;
        bool secure = (flags & INTERNET_FLAG_SECURE) != 0;
        // Example: port 0 with INTERNET_FLAG_SECURE gives 443, without it 80; any other port is
        // kept.
        int port = parent->port != 0 ? parent->port : (secure ? 443 : 80);
        std::string target = path.empty() || path[0] != '/' ? "/" + path : path;
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::request;
        node->transfer.url = std::string(secure ? "https://" : "http://") + parent->host + ":" +
                             std::to_string(port) + escapeForUrl(target, true);
        node->transfer.verb = verb.empty() ? "GET" : verb;
        // Only the exact text "HTTP/1.0" picks 1.0; anything else, empty included, runs as 1.1.
        node->transfer.http10 = version == "HTTP/1.0";
        node->transfer.flags = flags;
        node->transfer.agent = parent->agent;
        node->transfer.proxy = parent->proxy;
        node->budget = budgetOf(*parent);
        return add(node);
    }

    bool httpSendRequest(Handle request, const std::string& headers, const Bytes& body) override
    {
        std::shared_ptr<Node> node = find(request, Node::Kind::request);
        if (!node)
            return false;
        // The whole exchange runs under the request's lock, so reads and option calls on this
        // handle from other threads wait until it ends. Sending again runs the exchange anew and
        // replaces the earlier answer.
        std::lock_guard lock(node->mutex);
        node->transfer.headers = headers;
        node->transfer.body = body;
        node->transfer.budget = node->budget;
        node->response = perform(node->transfer);
        node->sent = true;
        // True once any header or body byte arrived, even if the transfer then broke off; the
        // broken end shows up later as a failed read.
        return node->response.answered;
    }

    Handle internetOpenUrl(Handle internet, const std::string& url, const std::string& headers,
                           std::uint32_t flags) override
    {
        std::shared_ptr<Node> parent = find(internet, Node::Kind::internet);
        // The scheme test ignores letter case; any scheme but http and https gets no handle.
        if (!parent || !(startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://")))
            return 0;
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::request;
        // "#" is left alone here, so a fragment in the given URL stays a fragment.
        node->transfer.url = escapeForUrl(url, false);
        node->transfer.verb = "GET";
        node->transfer.http10 = true;
        node->transfer.flags = flags;
        node->transfer.agent = parent->agent;
        node->transfer.proxy = parent->proxy;
        node->transfer.headers = headers;
        // The budget goes straight into the transfer because the exchange runs now, before the
        // handle exists.
        node->transfer.budget = budgetOf(*parent);
        node->response = perform(node->transfer);
        node->sent = true;
        // When nothing arrived no handle is made at all.
        if (!node->response.answered)
            return 0;
        return add(node);
    }

    bool internetReadFile(Handle request, std::uint8_t* buffer, std::size_t size, std::size_t& bytesRead) override
    {
        // Cleared first, so an unknown, unsent or wrong-kind handle reports 0 bytes along with
        // false.
        bytesRead = 0;
        return withAnswer(request, [&](Response& response) {
            bytesRead = response.body.read(buffer, size);
            // The end of a body that broke off is a failed read, not a clean end.
            return bytesRead > 0 || response.complete;
        });
    }

    bool internetQueryDataAvailable(Handle request, std::size_t& bytes) override
    {
        return withAnswer(request, [&](Response& response) {
            bytes = response.body.unread();
            return true;
        });
    }

    bool httpQueryStatusCode(Handle request, int& status) override
    {
        return withAnswer(request, [&](Response& response) {
            // Status 0 means no status line arrived, which is reported as failure rather than as a
            // code.
            if (response.status == 0)
                return false;
            status = response.status;
            return true;
        });
    }

    bool internetSetOption(Handle handle, int option, std::uint64_t value) override
    {
        // The one option of the whole program rather than of a handle.
        if (handle == 0)
            return option == INTERNET_OPTION_END_BROWSER_SESSION && endBrowserSession();
        std::shared_ptr<Node> node;
        {
            std::lock_guard lock(mutex_);
            // The lookup ignores kind, so options apply to internet, connection and request
            // handles alike.
            auto found = nodes_.find(handle);
            if (found == nodes_.end())
                return false;
            node = found->second;
        }
        // Waits for a send in progress on the same request handle.
        std::lock_guard lock(node->mutex);
        // Times are clamped to fit a 32-bit long: 5000000000 becomes 2147483647. A 0 stores 0,
        // which perform reads as the layer's default.
        const long milliseconds = static_cast<long>(std::min<std::uint64_t>(value, 0x7FFFFFFF));
        switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT:
            node->budget.connectMilliseconds = milliseconds;
            return true;
        case INTERNET_OPTION_RECEIVE_TIMEOUT:
            node->budget.stallMilliseconds = milliseconds;
            return true;
        case INTERNET_OPTION_TOTAL_TIMEOUT:
            node->budget.totalMilliseconds = milliseconds;
            return true;
        case INTERNET_OPTION_MAX_BODY_SIZE:
            node->budget.bodyCap = static_cast<std::size_t>(value);
            return true;
        default:
            return false;
        }
    }

    bool httpQueryRawHeaders(Handle request, char* buffer, std::size_t& length) override
    {
        return withAnswer(request, [&](Response& response) {
            const std::string& raw = response.rawHeaders;
            if (raw.empty())
                return false;
            // Room for the terminating zero is needed too.
            if (raw.size() + 1 > length) {
                // Example: a 100-character block with length 64 fails and sets length to 101;
                // called again with 101, it copies 101 bytes and sets length to 100.
                length = raw.size() + 1;
                return false;
            }
            std::copy_n(raw.c_str(), raw.size() + 1, buffer);
            length = raw.size();
            return true;
        });
    }

    void internetCloseHandle(Handle handle) override
    {
        std::lock_guard lock(mutex_);
        // Unknown handles are ignored. A call that already found the node keeps it alive through
        // its shared_ptr until that call returns.
        nodes_.erase(handle);
    }

private:
    static bool endBrowserSession()
    {
        programCookieJar().clear();
        return true;
    }

    Handle add(std::shared_ptr<Node> node)
    {
        std::lock_guard lock(mutex_);
        // Numbers start at 0x1000 and only grow, so 0 never names a handle and a closed number is
        // not handed out again.
        Handle handle = next_++;
        nodes_[handle] = std::move(node);
        return handle;
    }

    // Runs `use` on the answer of a request that was sent, under the request's lock; false for any
    // other handle.
    template <typename Use>
    bool withAnswer(Handle request, Use use)
    {
        std::shared_ptr<Node> node = find(request, Node::Kind::request);
        if (!node)
            return false;
        std::lock_guard lock(node->mutex);
        // A request opened but never sent fails here without running use.
        return node->sent && use(node->response);
    }

    std::shared_ptr<Node> find(Handle handle, Node::Kind kind)
    {
        std::lock_guard lock(mutex_);
        auto found = nodes_.find(handle);
        // A handle of the wrong kind counts as unknown: passing a connection to internetReadFile
        // fails.
        if (found == nodes_.end() || found->second->kind != kind)
            return nullptr;
        return found->second;
    }

    std::mutex mutex_;
    std::map<Handle, std::shared_ptr<Node>> nodes_;
    Handle next_ = 0x1000;
};

} // namespace

InetApi& curlInetApi()
{
    // Built on first use, which also runs initInet; the single instance lives until the program
    // ends.
    static CurlInet api;
    return api;
}

} // namespace inet
