/*
 * Stands in for the inet layer in tests: each URL maps to a registered page under a "host:port
 * path" key, and the integer handles it hands out keep their state in handles_. An internet handle
 * passes its agent, proxy and options to the connections opened through it, and a connection
 * passes them to its requests. A request is answered when it is sent or opened by URL: after
 * passing the hold and gather gates, the page's body and headers are copied onto its handle, and
 * reads drain that copy. One mutex guards all state, and gateChanged_ is waited on under it.
 */
#include "support/fake_web.h"

#include <algorithm>
#include <cstring>

#include "net/text.h"
#include "net/url.h"

// Installs this object as the HTTP layer; the destructor sets it back to nullptr, so the object
// must outlive every call routed through it.
FakeWeb::FakeWeb() { inet::setInetApi(this); }

FakeWeb::~FakeWeb() { inet::setInetApi(nullptr); }

std::string FakeWeb::keyOf(const std::string& url)
{
    // The fragment is dropped before urlPath, so a URL with and without "#..." maps to one page;
    // host and port are taken from the whole URL.
    std::string withoutFragment = url.substr(0, url.find('#'));
    return urlHost(url) + ":" + std::to_string(urlPort(url)) + " " + urlPath(withoutFragment);
}

void FakeWeb::serve(const std::string& url, const std::string& body, const std::string& rawHeaders)
{
    std::lock_guard lock(mutex_);
    // A later registration for the same key replaces the earlier page.
    pages_[keyOf(url)] = Page{body, rawHeaders};
}

namespace {

std::string statusLine(int status)
{
    // An unknown status gets the reason "Status": 418 gives "HTTP/1.1 418 Status\r\n".
    const std::map<int, std::string> reasons = {
        {200, "OK"}, {301, "Moved Permanently"}, {302, "Found"}, {400, "Bad Request"}, {403, "Forbidden"},
        {404, "Not Found"}, {500, "Internal Server Error"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
    };
    auto reason = reasons.find(status);
    return "HTTP/1.1 " + std::to_string(status) + " " + (reason != reasons.end() ? reason->second : "Status") + "\r\n";
}

} // namespace

void FakeWeb::serveStatus(const std::string& url, int status, const std::string& body)
{
    std::lock_guard lock(mutex_);
    // The extra "\r\n" closes the header block with its blank line.
    pages_[keyOf(url)] = Page{body, statusLine(status) + "\r\n"};
}

void FakeWeb::serveCut(const std::string& url, const std::string& bodySoFar, int status)
{
    std::lock_guard lock(mutex_);
    // The cut flag makes the read after the last byte fail instead of returning an empty success.
    pages_[keyOf(url)] = Page{bodySoFar, statusLine(status) + "\r\n", true};
}

void FakeWeb::setUnreachable(bool unreachable)
{
    std::lock_guard lock(mutex_);
    unreachable_ = unreachable;
}

void FakeWeb::hold(const std::string& url)
{
    std::lock_guard lock(mutex_);
    // held_ is a set, so holding a URL twice is undone by a single release.
    held_.insert(keyOf(url));
}

void FakeWeb::release(const std::string& url)
{
    {
        std::lock_guard lock(mutex_);
        held_.erase(keyOf(url));
    }
    // Notified after unlocking; waiters recheck held_ themselves, so a release with no waiters is
    // harmless.
    gateChanged_.notify_all();
}

void FakeWeb::gatherPlainFetches(int count, int milliseconds)
{
    std::lock_guard lock(mutex_);
    gatherCount_ = count;
    gatherMilliseconds_ = milliseconds;
    // Resets the peak so each gathering is measured anew; a count of zero or less turns gathering
    // off (see waitAtGates).
    peakInFlight_ = 0;
}

int FakeWeb::peakInFlight() const
{
    std::lock_guard lock(mutex_);
    return peakInFlight_;
}

// The peak never drops, so once it reaches the count, later fetches return at once. With a count
// of 3, the third arrival raises the peak to 3 and notifies, and all three waiters return.
void FakeWeb::waitAtGates(const std::string& key)
{
    std::unique_lock lock(mutex_);
    gateChanged_.wait(lock, [&] { return !held_.contains(key); });
    if (gatherCount_ <= 0)
        return;
    ++inFlight_;
    peakInFlight_ = std::max(peakInFlight_, inFlight_);
    // Wakes the fetches already waiting so they see the new peak.
    gateChanged_.notify_all();
    gateChanged_.wait_for(lock, std::chrono::milliseconds(gatherMilliseconds_),
                          [&] { return peakInFlight_ >= gatherCount_; });
    --inFlight_;
}

std::vector<FakeWeb::Request> FakeWeb::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> FakeWeb::requestedKeys() const
{
    std::vector<std::string> keys;
    for (const Request& request : requests())
        keys.push_back(request.host + ":" + std::to_string(request.port) + " " + request.path);
    return keys;
}

inet::Handle FakeWeb::newHandle(OpenHandle handle)
{
    // The caller holds mutex_. Ids start at 1 and are never reused, so 0 is free to mean failure.
    inet::Handle id = nextHandle_++;
    handles_[id] = std::move(handle);
    return id;
}

void FakeWeb::answer(OpenHandle& handle, const std::string& key)
{
    auto page = pages_.find(key);
    handle.sent = true;
    // An unregistered key answers 404 with an empty body.
    if (page == pages_.end()) {
        handle.rawHeaders = "HTTP/1.1 404 Not Found\r\n\r\n";
        return;
    }
    handle.body = page->second.body;
    handle.rawHeaders = page->second.rawHeaders;
    handle.cut = page->second.cut;
    auto cap = handle.options.find(inet::INTERNET_OPTION_MAX_BODY_SIZE);
    // A 10-byte body under a cap of 4 keeps 4 bytes and is marked cut, so the read after them
    // fails.
    if (cap != handle.options.end() && handle.body.size() > cap->second) {
        handle.body.resize(cap->second);
        handle.cut = true;
    }
}

inet::Handle FakeWeb::internetOpen(const std::string& agent, int accessType, const std::string& proxy,
                                   const std::string&)
{
    std::lock_guard lock(mutex_);
    OpenHandle handle;
    handle.agent = agent;
    handle.accessType = accessType;
    handle.proxy = proxy;
    return newHandle(handle);
}

inet::Handle FakeWeb::internetConnect(inet::Handle internet, const std::string& host, int port, int)
{
    std::lock_guard lock(mutex_);
    if (unreachable_ || !handles_.contains(internet))
        return 0;
    OpenHandle handle;
    handle.agent = handles_[internet].agent;
    handle.accessType = handles_[internet].accessType;
    handle.proxy = handles_[internet].proxy;
    handle.host = host;
    handle.port = port;
    // Options are copied when the connection opens; options set later on the internet handle do
    // not reach it.
    handle.options = handles_[internet].options;
    return newHandle(handle);
}

inet::Handle FakeWeb::httpOpenRequest(inet::Handle connection, const std::string& verb, const std::string& path,
                                      const std::string& version, std::uint32_t flags)
{
    std::lock_guard lock(mutex_);
    auto found = handles_.find(connection);
    if (found == handles_.end())
        return 0;
    OpenHandle handle;
    handle.request.verb = verb;
    handle.request.host = found->second.host;
    handle.request.port = found->second.port;
    handle.request.path = path;
    handle.request.version = version;
    handle.request.flags = flags;
    handle.request.agent = found->second.agent;
    handle.request.accessType = found->second.accessType;
    handle.request.proxy = found->second.proxy;
    handle.options = found->second.options;
    return newHandle(handle);
}

bool FakeWeb::httpSendRequest(inet::Handle request, const std::string& headers, const Bytes& body)
{
    std::string key;
    {
        std::lock_guard lock(mutex_);
        auto found = handles_.find(request);
        if (found == handles_.end())
            return false;
        OpenHandle& handle = found->second;
        handle.request.headers = headers;
        handle.request.body = body;
        handle.request.options = handle.options;
        // The request is recorded before the gates, so a held request shows up in requests() while
        // its answer waits.
        requests_.push_back(handle.request);
        key = handle.request.host + ":" + std::to_string(handle.request.port) + " " + handle.request.path;
    }
    // A held request has been seen; its answer waits.
    waitAtGates(key);
    // The lock was dropped during the wait, so the handle is looked up again in case it was closed
    // meanwhile.
    std::lock_guard lock(mutex_);
    auto found = handles_.find(request);
    if (found == handles_.end())
        return false;
    answer(found->second, key);
    return true;
}

inet::Handle FakeWeb::internetOpenUrl(inet::Handle internet, const std::string& url, const std::string& headers,
                                      std::uint32_t flags)
{
    // Waits before anything is recorded, and the unreachable check comes after the wait.
    waitAtGates(keyOf(url));
    std::lock_guard lock(mutex_);
    if (unreachable_ || !handles_.contains(internet))
        return 0;
    OpenHandle handle;
    handle.request.verb = "GET";
    handle.request.host = urlHost(url);
    handle.request.port = urlPort(url);
    handle.request.path = urlPath(url);
    handle.request.version = "HTTP/1.0";
    handle.request.flags = flags;
    handle.request.headers = headers;
    handle.request.agent = handles_[internet].agent;
    handle.request.accessType = handles_[internet].accessType;
    handle.request.proxy = handles_[internet].proxy;
    handle.request.viaOpenUrl = true;
    handle.options = handles_[internet].options;
    handle.request.options = handle.options;
    requests_.push_back(handle.request);
    answer(handle, keyOf(url));
    return newHandle(handle);
}

bool FakeWeb::internetReadFile(inet::Handle request, std::uint8_t* buffer, std::size_t size, std::size_t& bytesRead)
{
    std::lock_guard lock(mutex_);
    bytesRead = 0;
    auto found = handles_.find(request);
    if (found == handles_.end() || !found->second.sent)
        return false;
    OpenHandle& handle = found->second;
    // Returns true with 0 bytes at the end of an uncut body; any read on an unsent handle fails.
    bytesRead = std::min(size, handle.body.size() - handle.readPosition);
    std::memcpy(buffer, handle.body.data() + handle.readPosition, bytesRead);
    handle.readPosition += bytesRead;
    // A cut body ends in a failed read, as a broken transfer does.
    return bytesRead > 0 || !handle.cut;
}

bool FakeWeb::internetQueryDataAvailable(inet::Handle request, std::size_t& bytes)
{
    std::lock_guard lock(mutex_);
    auto found = handles_.find(request);
    if (found == handles_.end() || !found->second.sent)
        return false;
    bytes = found->second.body.size() - found->second.readPosition;
    return true;
}

bool FakeWeb::internetSetOption(inet::Handle handle, int option, std::uint64_t value)
{
    std::lock_guard lock(mutex_);
    auto found = handles_.find(handle);
    if (found == handles_.end())
        return false;
    found->second.options[option] = value;
    return true;
}

bool FakeWeb::httpQueryRawHeaders(inet::Handle request, char* buffer, std::size_t& length)
{
    std::lock_guard lock(mutex_);
    auto found = handles_.find(request);
    if (found == handles_.end() || !found->second.sent)
        return false;
    const std::string& raw = found->second.rawHeaders;
    // When the buffer is too small, length becomes the size needed, terminator included; on
    // success it is set to the length without the terminator.
    if (raw.size() + 1 > length) {
        length = raw.size() + 1;
        return false;
    }
    std::memcpy(buffer, raw.c_str(), raw.size() + 1);
    length = raw.size();
    return true;
}

void FakeWeb::internetCloseHandle(inet::Handle handle)
{
    std::lock_guard lock(mutex_);
    // Closing an unknown handle does nothing. Handles opened through this one keep their own
    // copies of its values.
    handles_.erase(handle);
}
