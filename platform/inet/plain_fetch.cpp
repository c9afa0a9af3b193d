#include "platform/inet/plain_fetch.h"

#include <string>

#include "platform/inet/body_reader.h"
#include "platform/inet/inet_api.h"
#include "platform/inet/inet_handle.h"

namespace {

const char plainAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr std::size_t readSize = 16 * 1024;

// The internet handle that fetches with `budget` share. The budget's options are set on the
// handle, so fetches with different budgets must not share one; the handles belong to the
// implementation in use, and a test's stand-in web gets handles of its own.
inet::Handle sharedInternet(inet::InetApi& api, const FetchBudget& budget)
{
    const std::string key = "plain " + std::to_string(budget.connectMilliseconds) + " " +
                            std::to_string(budget.stallMilliseconds) + " " +
                            std::to_string(budget.totalMilliseconds) + " " + std::to_string(budget.bodyCap);
    return api.sharedInternet(key, [&] {
        const inet::Handle handle = api.internetOpen(plainAgent, inet::INTERNET_OPEN_TYPE_DIRECT, "", "");
        if (handle != 0)
            inet::setBudgetOptions(api, handle, budget);
        return handle;
    });
}

} // namespace

Bytes fetchUrlBytes(const std::string& url)
{
    FetchOutcome outcome;
    return fetchUrlBytes(url, posterBudget(), outcome);
}

Bytes fetchUrlBytes(const std::string& url, const FetchBudget& budget, FetchOutcome& outcome)
{
    outcome = FetchOutcome{};
    const std::string address = url.substr(0, url.find('#'));
    inet::InetApi& api = inet::inetApi();
    inet::Handle internet = sharedInternet(api, budget);
    if (internet == 0)
        return {};
    // Nothing is read from or written to a cache.
    inet::Handle opened = 0;
    inet::waitForTransfer([&] {
        opened = api.internetOpenUrl(internet, address, "Accept: */*",
                                     inet::INTERNET_FLAG_RELOAD | inet::INTERNET_FLAG_NO_CACHE_WRITE);
    });
    const inet::OwnedHandle request(api, opened);
    if (!request)
        return {};
    Bytes body;
    inet::BytesSink sink(body);
    outcome.complete = inet::readBody(api, request.get(), sink, readSize);
    int status = 0;
    if (api.httpQueryStatusCode(request.get(), status))
        outcome.status = status;
    return body;
}
