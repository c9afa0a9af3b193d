#include "views/poster_pictures.h"

#include <system_error>
#include <thread>

#include "platform/inet/inet_api.h"
#include "platform/inet/plain_fetch.h"

PosterPicture fetchPoster(const std::string& url, const DecodeLimit& size)
{
    return std::make_shared<const Picture>(decodePicture(fetchUrlBytes(url), size));
}

std::vector<PosterPicture> fetchPostersTogether(const std::vector<std::string>& urls, const DecodeLimit& size)
{
    std::vector<PosterPicture> pictures(urls.size());
    // The caller waits for all of them as for one transfer: on the user-interface thread the
    // window goes on painting meanwhile.
    inet::waitForTransfer([&] {
        std::vector<std::thread> fetches;
        fetches.reserve(urls.size());
        for (std::size_t i = 0; i < urls.size(); ++i) {
            try {
                fetches.emplace_back([&pictures, &urls, &size, i] { pictures[i] = fetchPoster(urls[i], size); });
            } catch (const std::system_error&) {
                pictures[i] = fetchPoster(urls[i], size); // no thread to be had: fetch this one here
            }
        }
        for (std::thread& fetch : fetches)
            fetch.join();
    });
    return pictures;
}
