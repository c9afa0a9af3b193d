#include "platform/inet/curl_transfer.h"

#include <algorithm>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <time.h>
#include <vector>

#include "platform/inet/cookie_jar.h"
#include "platform/inet/curl_inet.h"
#include "platform/inet/transfer_abandon.h"

namespace inet {
namespace {

// The layer's own limits, for a transfer whose budget leaves a field 0.
constexpr long defaultConnectMilliseconds = 60000;
constexpr long defaultStallMilliseconds = 30000;
constexpr std::size_t defaultBodyCap = std::size_t{64} << 20;
constexpr std::size_t headerCap = std::size_t{1} << 20;
constexpr long maxRedirects = 10;
constexpr std::size_t blockSize = std::size_t{64} << 10;

long long monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Transfers share only the DNS cache; cookies and connections are never shared between
// threads through libcurl (our own jar keeps the cookies).
class DnsShare {
public:
    DnsShare()
    {
        share_ = curl_share_init();
        if (share_ == nullptr)
            return;
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    DnsShare(const DnsShare&) = delete;
    DnsShare& operator=(const DnsShare&) = delete;

    CURLSH* handle() const { return share_; }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        static_cast<DnsShare*>(user)->mutexes_[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<DnsShare*>(user)->mutexes_[data].unlock(); }

    CURLSH* share_ = nullptr;
    std::mutex mutexes_[CURL_LOCK_DATA_LAST];
};

CURLSH* dnsShare()
{
    static DnsShare share;
    return share.handle();
}

struct Receiving {
    Response response;
    std::size_t cap = defaultBodyCap;
    long stallMilliseconds = defaultStallMilliseconds;
    long long lastProgress = 0;  // when bytes last arrived, or the request went out
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* receiving = static_cast<Receiving*>(user);
    std::size_t length = size * count;
    ReceivedBody& body = receiving->response.body;
    receiving->lastProgress = monotonicMilliseconds();
    std::size_t room = receiving->cap - std::min(receiving->cap, body.size());
    // Past the cap the transfer is broken off; what fitted is kept.
    std::size_t taken = std::min(length, room);
    body.append(data, taken);
    return taken == length ? length : 0;
}

// Called as each request goes out (also after a redirect): the stall window starts there, so the
// time spent connecting is not counted twice.
int onRequestGoingOut(void* user, char*, char*, int, int)
{
    static_cast<Receiving*>(user)->lastProgress = monotonicMilliseconds();
    return CURL_PREREQFUNC_OK;
}

// Called often while the transfer runs, also when nothing arrives: breaks off a transfer that has
// received nothing for the stall window. A slow trickle is left to the total time-out.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* receiving = static_cast<Receiving*>(user);
    return monotonicMilliseconds() - receiving->lastProgress > receiving->stallMilliseconds ? 1 : 0;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* receiving = static_cast<Receiving*>(user);
    std::size_t length = size * count;
    receiving->lastProgress = monotonicMilliseconds();
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    std::string& raw = receiving->response.rawHeaders;
    // Each response (a redirect, an interim 100) starts with its status line; only the last one's
    // headers are kept.
    if (line.compare(0, 5, "HTTP/") == 0)
        raw.clear();
    if (raw.size() + line.size() + 2 > headerCap)
        return 0;
    raw += line;
    raw += "\r\n";
    return length;
}

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
// A transfer's easy handle, cleaned up on every way out.
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

// A list of lines libcurl allocated, freed with it.
struct HeaderList {
    curl_slist* list = nullptr;
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { curl_slist_free_all(list); }
    void add(const std::string& line)
    {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (grown != nullptr)
            list = grown;
    }
};

// The header block as libcurl's list. Stray CR or LF inside a line are dropped, so no line can
// smuggle in another header. libcurl's own Accept and Expect lines are suppressed: only what the
// caller gave is sent.
void fillHeaders(HeaderList& headers, const std::string& block)
{
    bool hasAccept = false;
    std::size_t begin = 0;
    while (begin <= block.size()) {
        std::size_t end = block.find("\r\n", begin);
        std::string line = block.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        std::erase_if(line, [](char character) { return character == '\r' || character == '\n' || character == '\0'; });
        if (!line.empty()) {
            hasAccept = hasAccept || startsWithNoCase(line, "accept:");
            headers.add(line);
        }
        if (end == std::string::npos)
            break;
        begin = end + 2;
    }
    if (!hasAccept)
        headers.add("Accept:");
    headers.add("Expect:");
}

std::vector<std::string> cookieLines(CURL* easy)
{
    std::vector<std::string> lines;
    HeaderList cookies;
    if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &cookies.list) != CURLE_OK)
        return lines;
    for (curl_slist* item = cookies.list; item != nullptr; item = item->next)
        lines.emplace_back(item->data);
    return lines;
}

void setVerb(CURL* easy, const Transfer& transfer)
{
    if (transfer.verb == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (transfer.verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body.size()));
        const char* data = transfer.body.empty() ? "" : reinterpret_cast<const char*>(transfer.body.data());
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, data);
        if (transfer.verb != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, transfer.verb.c_str());
    }
}

// Runs the transfer on a multi handle of its own, so that abandoning its group wakes the loop at
// once instead of at the next progress call (up to a second later). An abandoned transfer ends as
// one broken off by its callback.
CURLcode performAbandonable(CURL* easy, TransferAbandon& abandon)
{
    CURLM* multi = curl_multi_init();
    if (multi == nullptr)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    const int wake = abandon.onAbandon([multi] { curl_multi_wakeup(multi); });
    for (;;) {
        if (abandon.abandoned())
            break;
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int queued = 0;
            CURLMsg* message = curl_multi_info_read(multi, &queued);
            result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
            break;
        }
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    abandon.forget(wake);
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    return result;
}

// A transfer outside any group runs as a plain call; one whose group is already abandoned never
// goes out.
CURLcode run(CURL* easy)
{
    const std::shared_ptr<TransferAbandon> abandon = currentAbandon();
    if (!abandon)
        return curl_easy_perform(easy);
    if (abandon->abandoned())
        return CURLE_ABORTED_BY_CALLBACK;
    return performAbandonable(easy, *abandon);
}

} // namespace

bool startsWithNoCase(const std::string& text, const std::string& lowerPrefix)
{
    if (text.size() < lowerPrefix.size())
        return false;
    for (std::size_t index = 0; index < lowerPrefix.size(); ++index) {
        char character = text[index];
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
        if (character != lowerPrefix[index])
            return false;
    }
    return true;
}

std::string escapeForUrl(const std::string& text, bool escapeHash)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string escaped;
    for (char character : text) {
        auto byte = static_cast<unsigned char>(character);
        if (byte <= 0x20 || byte >= 0x7F || (escapeHash && byte == '#')) {
            escaped += '%';
            escaped += hexDigits[byte >> 4];
            escaped += hexDigits[byte & 0x0F];
        } else {
            escaped += character;
        }
    }
    return escaped;
}

void ReceivedBody::append(const char* data, std::size_t length)
{
    while (length > 0) {
        if (blocks_.empty() || blocks_.back().size() == blockSize) {
            blocks_.emplace_back();
            blocks_.back().reserve(blockSize);
        }
        Bytes& block = blocks_.back();
        std::size_t taken = std::min(length, blockSize - block.size());
        block.insert(block.end(), data, data + taken);
        data += taken;
        length -= taken;
        size_ += taken;
    }
}

std::size_t ReceivedBody::read(std::uint8_t* buffer, std::size_t size)
{
    std::size_t delivered = 0;
    while (delivered < size && !blocks_.empty()) {
        const Bytes& block = blocks_.front();
        std::size_t taken = std::min(size - delivered, block.size() - frontPosition_);
        std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(frontPosition_), taken, buffer + delivered);
        delivered += taken;
        frontPosition_ += taken;
        // A block that has been read is of no more use.
        if (frontPosition_ == block.size()) {
            blocks_.pop_front();
            frontPosition_ = 0;
        }
    }
    consumed_ += delivered;
    return delivered;
}

Response perform(const Transfer& transfer)
{
    initInet();
    const FetchBudget& budget = transfer.budget;
    Receiving receiving;
    receiving.cap = budget.bodyCap > 0 ? budget.bodyCap : defaultBodyCap;
    receiving.stallMilliseconds = budget.stallMilliseconds > 0 ? budget.stallMilliseconds : defaultStallMilliseconds;
    receiving.lastProgress = monotonicMilliseconds();
    HeaderList headers;
    fillHeaders(headers, transfer.headers);
    const std::string proxy = transfer.proxy.empty() ? std::string() : "http://" + transfer.proxy;
    // Made after what it points to, so that it goes first.
    const EasyHandle owned(curl_easy_init());
    CURL* easy = owned.get();
    if (easy == nullptr)
        return {};

    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, (transfer.flags & INTERNET_FLAG_NO_AUTO_REDIRECT) ? 0L : 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     budget.connectMilliseconds > 0 ? budget.connectMilliseconds : defaultConnectMilliseconds);
    if (budget.totalMilliseconds > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, budget.totalMilliseconds);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, onRequestGoingOut);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &receiving);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &receiving);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, transfer.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, transfer.agent.c_str());
    // An empty proxy text also keeps proxies named in the environment out.
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &receiving);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &receiving);
    if (CURLSH* share = dnsShare())
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
    setVerb(easy, transfer);

    const bool useCookies = (transfer.flags & INTERNET_FLAG_NO_COOKIES) == 0;
    std::vector<std::string> given;
    if (useCookies) {
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
        given = programCookieJar().snapshot();
        for (const std::string& line : given)
            curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
    }

    const CURLcode result = run(easy);

    Response& response = receiving.response;
    long status = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        response.status = static_cast<int>(status);
    if (useCookies)
        programCookieJar().update(given, cookieLines(easy));
    response.answered = !response.rawHeaders.empty() || response.body.size() > 0;
    // A reset, a stall, a time-out, the cap, or fewer bytes than the announced length all end in
    // an error code; only a transfer that ended as the server meant it to ends in CURLE_OK.
    response.complete = result == CURLE_OK;
    return std::move(response);
}

} // namespace inet
