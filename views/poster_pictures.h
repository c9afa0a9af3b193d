#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/inet/fetch_budget.h"
#include "platform/picture/picture.h"
#include "views/form_names.h"

// A poster decoded into pixels, shared between the thread that decoded it and the tile that shows
// it. A failed fetch or bytes that are no image give an empty picture: the tile then shows none.
using PosterPicture = std::shared_ptr<const Picture>;

// The sizes of the picture boxes that show posters (the window does not grow past them): a poster
// is decoded no larger than needed for its box, so that no poster, however large it claims to be,
// takes more memory than its box needs.
inline constexpr DecodeLimit browsePosterSize{form::tileSize.width, form::tileSize.height};
inline constexpr DecodeLimit searchPosterSize{form::resultTileSize.width, form::resultTileSize.height};
inline constexpr DecodeLimit playerPosterSize{form::posterSize.width, form::posterSize.height};

// Fetches one poster within `budget` and decodes it on the calling thread, for a box of `size`.
PosterPicture fetchPoster(const std::string& url, const DecodeLimit& size, const FetchBudget& budget);

// Fetches and decodes every poster at once, one thread each, and returns when the last has
// arrived: the wait is that of the slowest poster, not the sum of all of them, and no longer than
// the waited poster budget (a poster is decoration). The pictures come back in the order of
// `urls`, each decoded for a box of `size`.
std::vector<PosterPicture> fetchPostersTogether(const std::vector<std::string>& urls, const DecodeLimit& size);
