#include "views/poster_pictures.h"

#include <system_error>
#include <thread>

#include "platform/inet/inet_api.h"
#include "platform/inet/plain_fetch.h"
#include "platform/inet/transfer_abandon.h"
#include "platform/inet/memory_return.h"

namespace {

// A poster body this large leaves freed memory worth handing back to the system.
constexpr std::size_t largeBody = mebibytes(1);

} // namespace

PosterPicture fetchPoster(const std::string& url, const DecodeLimit& size, const FetchBudget& budget)
{
    FetchOutcome outcome;
    Bytes bytes = fetchUrlBytes(url, budget, outcome);
    const bool large = bytes.size() >= largeBody;
    auto picture = std::make_shared<const Picture>(decodePicture(bytes, size));
    if (large) {
        Bytes().swap(bytes);
        inet::returnFreedMemory();
    }
    return picture;
}

std::vector<PosterPicture> fetchPostersTogether(const std::vector<std::string>& urls, const DecodeLimit& size)
{
    std::vector<PosterPicture> pictures(urls.size());
    // The caller waits for all of them as for one transfer: on the user-interface thread the
    // window goes on painting meanwhile.
    const FetchBudget budget = waitedPosterBudget();
    inet::waitForTransfer([&] {
        // Each fetch joins the wait's group, so that a close request breaks them all off.
        const std::shared_ptr<inet::TransferAbandon> group = inet::currentAbandon();
        std::vector<std::thread> fetches;
        fetches.reserve(urls.size());
        for (std::size_t i = 0; i < urls.size(); ++i) {
            try {
                fetches.emplace_back([&pictures, &urls, &size, &budget, group, i] {
                    inet::AbandonScope scope(group);
                    pictures[i] = fetchPoster(urls[i], size, budget);
                });
            } catch (const std::system_error&) {
                pictures[i] = fetchPoster(urls[i], size, budget); // no thread to be had: fetch this one here
            }
        }
        for (std::thread& fetch : fetches)
            fetch.join();
    });
    return pictures;
}
