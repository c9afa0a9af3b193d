#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/picture/picture.h"

// A poster decoded into pixels, shared between the thread that decoded it and the tile that shows
// it. A failed fetch or bytes that are no image give an empty picture: the tile then shows none.
using PosterPicture = std::shared_ptr<const Picture>;

// Fetches one poster and decodes it on the calling thread.
PosterPicture fetchPoster(const std::string& url);

// Fetches and decodes every poster at once, one thread each, and returns when the last has
// arrived: the wait is that of the slowest poster, not the sum of all of them. The pictures come
// back in the order of `urls`.
std::vector<PosterPicture> fetchPostersTogether(const std::vector<std::string>& urls);
