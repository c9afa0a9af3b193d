/*
 * Wraps another InetApi, forwards every call, and keeps per-handle records under one mutex.
 * Handles copy their parent's record as they are created (open, then connect, then request), and
 * option calls fill in a handle's budget. A send or a whole-URL open starts an Exchange clipped to
 * the run's deadline; finish fills in its status and time, and reads add body bytes. Exchanges are
 * only ever appended, so count() taken before a load and since() taken after it give exactly that
 * load's exchanges.
 */
#include "exchange_recorder.h"

#include <algorithm>
#include <chrono>

#include "net/url.h"

namespace {

// The steady clock keeps the run's deadline unaffected by changes to the wall clock.
long long nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The layer's own defaults stand in for a time left unset.
constexpr long defaultConnectMilliseconds = 60000;
constexpr long defaultStallMilliseconds = 30000;
constexpr std::size_t defaultBodyCap = mebibytes(64);

} // namespace

// The deadline is fixed at construction: a 90000 ms run created when the steady clock reads 5000
// ms ends at 95000.
ExchangeRecorder::ExchangeRecorder(inet::InetApi& next, long runMilliseconds)
    : next_(next), deadline_(nowMilliseconds() + runMilliseconds)
{
}

// Clamped at zero, so a run past its deadline reports 0 rather than a negative time.
long ExchangeRecorder::remainingMilliseconds() const
{
    return static_cast<long>(std::max(0LL, deadline_ - nowMilliseconds()));
}

std::size_t ExchangeRecorder::count() const
{
    std::lock_guard lock(mutex_);
    return exchanges_.size();
}

// A mark beyond the current size is clamped, so it yields an empty vector instead of an iterator
// past the end.
std::vector<Exchange> ExchangeRecorder::since(std::size_t mark) const
{
    std::lock_guard lock(mutex_);
    return std::vector<Exchange>(exchanges_.begin() + static_cast<long>(std::min(mark, exchanges_.size())),
                                 exchanges_.end());
}

inet::Handle ExchangeRecorder::internetOpen(const std::string& agent, int accessType, const std::string& proxy,
                                            const std::string& proxyBypass)
{
    // Only a non-zero handle gets a record; a failed open leaves handles_ unchanged.
    const inet::Handle handle = next_.internetOpen(agent, accessType, proxy, proxyBypass);
    if (handle != 0) {
        std::lock_guard lock(mutex_);
        handles_[handle].agent = agent;
    }
    return handle;
}

inet::Handle ExchangeRecorder::internetConnect(inet::Handle internet, const std::string& host, int port, int service)
{
    const inet::Handle handle = next_.internetConnect(internet, host, port, service);
    if (handle != 0) {
        std::lock_guard lock(mutex_);
        // operator[] copies the parent's record, or a default-built one for an unknown parent, so
        // the connection inherits the agent and any budget already set on the internet handle.
        HandleInfo info = handles_[internet];
        info.host = host;
        info.port = port;
        handles_[handle] = info;
    }
    return handle;
}

inet::Handle ExchangeRecorder::httpOpenRequest(inet::Handle connection, const std::string& verb,
                                               const std::string& path, const std::string& version,
                                               std::uint32_t flags)
{
    const inet::Handle handle = next_.httpOpenRequest(connection, verb, path, version, flags);
    if (handle != 0) {
        std::lock_guard lock(mutex_);
        HandleInfo info = handles_[connection];
        const bool secure = (flags & inet::INTERNET_FLAG_SECURE) != 0;
        if (info.port == 0)
            info.port = secure ? 443 : 80;
        info.url = std::string(secure ? "https://" : "http://") + info.host + ":" + std::to_string(info.port) + path;
        handles_[handle] = info;
    }
    return handle;
}

// Called with mutex_ held. Unset limits take the layer's defaults, then the total and connect
// times are clipped to the run: a 20000 ms total with 5000 ms left becomes 5000 with
// shortenedByRun set, and connect becomes min(60000, 5000). An unset total always counts as
// shortened and takes all the time left. With nothing left, connect is floored at 1 and the
// exchange is still recorded, with started false.
bool ExchangeRecorder::begin(HandleInfo& info, const std::string& url, const std::string& host, int port,
                             FetchBudget& budget)
{
    Exchange exchange;
    exchange.url = url;
    exchange.host = host;
    exchange.port = port;
    budget = info.budget;
    if (budget.connectMilliseconds <= 0)
        budget.connectMilliseconds = defaultConnectMilliseconds;
    if (budget.stallMilliseconds <= 0)
        budget.stallMilliseconds = defaultStallMilliseconds;
    if (budget.bodyCap == 0)
        budget.bodyCap = defaultBodyCap;
    const long left = remainingMilliseconds();
    exchange.shortenedByRun = budget.totalMilliseconds <= 0 || left < budget.totalMilliseconds;
    budget.totalMilliseconds = budget.totalMilliseconds <= 0 ? left : std::min(budget.totalMilliseconds, left);
    budget.connectMilliseconds = std::min(budget.connectMilliseconds, std::max(left, 1L));
    exchange.budget = budget;
    exchange.started = left > 0;
    // The index stored in the handle's record lets finish and internetReadFile find this exchange;
    // the index stays valid because exchanges_ never shrinks.
    info.exchange = static_cast<int>(exchanges_.size());
    exchanges_.push_back(exchange);
    return exchange.started;
}

void ExchangeRecorder::finish(int exchange, bool answered, long long startedAt, inet::Handle request)
{
    int status = 0;
    // The status is queried before the lock is taken, because this call goes down to the next
    // layer; a zero handle from a failed open leaves status 0.
    const bool hasStatus = request != 0 && next_.httpQueryStatusCode(request, status);
    std::lock_guard lock(mutex_);
    Exchange& e = exchanges_[static_cast<std::size_t>(exchange)];
    e.answered = answered;
    e.status = hasStatus ? status : 0;
    e.elapsedMilliseconds = static_cast<long>(nowMilliseconds() - startedAt);
}

bool ExchangeRecorder::httpSendRequest(inet::Handle request, const std::string& headers, const Bytes& body)
{
    FetchBudget budget;
    int exchange = -1;
    {
        std::lock_guard lock(mutex_);
        HandleInfo& info = handles_[request];
        // When the run has no time left, the send is not forwarded at all; its exchange is still
        // on record with started false.
        if (!begin(info, info.url, info.host, info.port, budget))
            return false;
        exchange = info.exchange;
    }
    // The options go straight to next_, not through this object's internetSetOption, so the
    // clipped values do not overwrite the budget recorded for the handle.
    inet::setBudgetOptions(next_, request, budget);
    const long long startedAt = nowMilliseconds();
    const bool answered = next_.httpSendRequest(request, headers, body);
    finish(exchange, answered, startedAt, request);
    return answered;
}

inet::Handle ExchangeRecorder::internetOpenUrl(inet::Handle internet, const std::string& url,
                                               const std::string& headers, std::uint32_t flags)
{
    FetchBudget budget;
    std::string agent;
    HandleInfo request;
    {
        std::lock_guard lock(mutex_);
        // A copy of the internet handle's record, so begin stores the exchange index in this copy
        // and the shared internet handle is left unchanged.
        request = handles_[internet];
        agent = request.agent;
        if (!begin(request, url, urlHost(url), urlPort(url), budget))
            return 0;
    }
    // The layer takes a whole-URL fetch's budget from its internet handle: a handle of its own
    // carries the shortened one.
    const inet::Handle own = next_.internetOpen(agent, inet::INTERNET_OPEN_TYPE_DIRECT, "", "");
    inet::setBudgetOptions(next_, own, budget);
    const long long startedAt = nowMilliseconds();
    // If the private internet handle could not be opened, no fetch is made and the exchange is
    // finished as unanswered with a zero handle.
    const inet::Handle handle = own == 0 ? 0 : next_.internetOpenUrl(own, url, headers, flags);
    finish(request.exchange, handle != 0, startedAt, handle);
    if (own != 0)
        next_.internetCloseHandle(own);
    if (handle != 0) {
        std::lock_guard lock(mutex_);
        // The URL handle gets the copy holding the exchange index, so later reads on it are
        // counted toward this exchange.
        handles_[handle] = request;
    }
    return handle;
}

bool ExchangeRecorder::internetReadFile(inet::Handle request, std::uint8_t* buffer, std::size_t size,
                                        std::size_t& bytesRead)
{
    // The read is forwarded first; bytes are counted only for handles tied to an exchange, and a
    // successful read of zero bytes marks the body as complete.
    const bool read = next_.internetReadFile(request, buffer, size, bytesRead);
    std::lock_guard lock(mutex_);
    const auto found = handles_.find(request);
    if (found != handles_.end() && found->second.exchange >= 0) {
        Exchange& e = exchanges_[static_cast<std::size_t>(found->second.exchange)];
        e.bytes += read ? bytesRead : 0;
        if (read && bytesRead == 0)
            e.complete = true;
    }
    return read;
}

bool ExchangeRecorder::internetQueryDataAvailable(inet::Handle request, std::size_t& bytes)
{
    return next_.internetQueryDataAvailable(request, bytes);
}

bool ExchangeRecorder::httpQueryRawHeaders(inet::Handle request, char* buffer, std::size_t& length)
{
    return next_.httpQueryRawHeaders(request, buffer, length);
}

bool ExchangeRecorder::httpQueryStatusCode(inet::Handle request, int& status)
{
    return next_.httpQueryStatusCode(request, status);
}

bool ExchangeRecorder::internetSetOption(inet::Handle handle, int option, std::uint64_t value)
{
    const bool known = next_.internetSetOption(handle, option, value);
    std::lock_guard lock(mutex_);
    // operator[] creates a record for a handle not seen before, and the budget is recorded even
    // when the layer below rejected the option.
    FetchBudget& budget = handles_[handle].budget;
    // Values above 0x7FFFFFFF are capped before narrowing to long, so the largest 64-bit value
    // becomes 2147483647 ms; the body cap keeps the full value.
    const long milliseconds = static_cast<long>(std::min<std::uint64_t>(value, 0x7FFFFFFF));
    switch (option) {
    case inet::INTERNET_OPTION_CONNECT_TIMEOUT:
        budget.connectMilliseconds = milliseconds;
        break;
    case inet::INTERNET_OPTION_RECEIVE_TIMEOUT:
        budget.stallMilliseconds = milliseconds;
        break;
    case inet::INTERNET_OPTION_TOTAL_TIMEOUT:
        budget.totalMilliseconds = milliseconds;
        break;
    case inet::INTERNET_OPTION_MAX_BODY_SIZE:
        budget.bodyCap = static_cast<std::size_t>(value);
        break;
    default:
        break;
    }
    return known;
}

void ExchangeRecorder::internetCloseHandle(inet::Handle handle)
{
    next_.internetCloseHandle(handle);
    std::lock_guard lock(mutex_);
    // Only the handle's record goes; an exchange it started stays in exchanges_.
    handles_.erase(handle);
}
