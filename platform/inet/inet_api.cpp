/*
 * Chooses the interface every fetch goes through, a replacement when one is set and otherwise the
 * libcurl one, and lets an installed wait run each transfer with a way to abandon it. It also
 * turns a FetchBudget into option calls and gives InetApi fallbacks: data available and options
 * fail, and the status code is parsed from the raw headers.
 */
#include "platform/inet/inet_api.h"

#include <atomic>
#include <utility>

#include "platform/inet/curl_inet.h"
#include "platform/inet/transfer_abandon.h"

namespace inet {
namespace {

// Atomic, since setInetApi and inetApi may run on different threads; storing nullptr goes back to
// libcurl.
std::atomic<InetApi*> replacement{nullptr};
// Installed once at start, before any thread fetches; read by every fetch.
TransferWait installedWait;

} // namespace

InetApi& inetApi()
{
    InetApi* api = replacement.load();
    return api != nullptr ? *api : curlInetApi();
}

void setInetApi(InetApi* api) { replacement.store(api); }

void setTransferWait(TransferWait wait) { installedWait = std::move(wait); }

void waitForTransfer(const std::function<void()>& transfer)
{
    if (!installedWait) {
        transfer();
        return;
    }
    // The wait may run the transfer on a thread of its own: the group goes along.
    std::shared_ptr<TransferAbandon> group = currentAbandon();
    // An enclosing group is reused, so abandoning an outer wait also reaches transfers started
    // inside it.
    if (!group)
        group = std::make_shared<TransferAbandon>();
    installedWait(
        [&] {
            AbandonScope scope(group);
            transfer();
        },
        [group] { group->abandon(); });
}

void setBudgetOptions(InetApi& api, Handle handle, const FetchBudget& budget)
{
    const std::pair<int, std::uint64_t> options[] = {
        {INTERNET_OPTION_CONNECT_TIMEOUT, static_cast<std::uint64_t>(budget.connectMilliseconds)},
        {INTERNET_OPTION_RECEIVE_TIMEOUT, static_cast<std::uint64_t>(budget.stallMilliseconds)},
        {INTERNET_OPTION_TOTAL_TIMEOUT, static_cast<std::uint64_t>(budget.totalMilliseconds)},
        {INTERNET_OPTION_MAX_BODY_SIZE, budget.bodyCap},
    };
    // Fields left 0 are skipped, so the handle keeps whatever it had.
    for (const auto& [option, value] : options)
        if (value > 0)
            api.internetSetOption(handle, option, value);
}

bool InetApi::internetQueryDataAvailable(Handle, std::size_t&) { return false; }

bool InetApi::httpQueryStatusCode(Handle request, int& status)
{
    char buffer[512];
    std::size_t length = sizeof buffer;
    std::string line;
    // The first try uses 512 bytes; when that is too small, the reported length sizes a second
    // buffer.
    if (httpQueryRawHeaders(request, buffer, length)) {
        line.assign(buffer, length);
    } else if (length > sizeof buffer) {
        std::string block(length, '\0');
        if (!httpQueryRawHeaders(request, block.data(), length))
            return false;
        line.assign(block.data(), length);
    } else {
        return false;
    }
    line = line.substr(0, line.find("\r\n"));
    // "HTTP/1.1 404 Not Found": the three digits after the first space.
    const std::size_t space = line.find(' ');
    // Example: "HTTP/2 200" has its space at 6, so the digits at 7 to 9 give 200.
    if (line.compare(0, 5, "HTTP/") != 0 || space == std::string::npos || line.size() < space + 4)
        return false;
    int code = 0;
    for (std::size_t index = space + 1; index < space + 4; ++index) {
        if (line[index] < '0' || line[index] > '9')
            return false;
        code = code * 10 + (line[index] - '0');
    }
    status = code;
    return true;
}

bool InetApi::internetSetOption(Handle, int, std::uint64_t) { return false; }

Handle InetApi::sharedInternet(const std::string& key, const std::function<Handle()>& open)
{
    std::lock_guard lock(sharedMutex_);
    // The first caller for a key opens the handle and later ones get the same number; a 0 from
    // open is stored as 0, so the next call tries again. The lock is held while open runs, so
    // other callers wait.
    Handle& handle = sharedHandles_[key];
    if (handle == 0)
        handle = open();
    return handle;
}

} // namespace inet
