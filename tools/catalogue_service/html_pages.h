#pragma once

#include <string>
#include <vector>

#include "catalogue_model.h"

// The pages of the catalogue site, in UTF-8 with CR LF line ends. `base` is the service's own
// address ("http://127.0.0.1:8470"); posters, detail pages found by search and video addresses are
// absolute under it, list entries link their detail pages relative to it.

inline constexpr int listPageSize = 30;

std::string videoAddress(const std::string& base, const CatalogueTitle& title, int number);
std::string posterAddress(const std::string& base, const CatalogueTitle& title);

std::string indexPage(const Catalogue& catalogue);
// An out-of-range page number gives a page with the list markers and no entries.
std::string listPage(const Catalogue& catalogue, const std::string& base, const std::string& category, int page);
std::string detailPage(const std::string& base, const CatalogueTitle& title);

// Titles whose name holds the keyword come in the main layout; when none does, titles whose
// synopsis holds it come in the fallback layout; when neither, a page with no entries. At most 30
// entries, best ranked first.
std::string searchPage(const Catalogue& catalogue, const std::string& base, const std::string& keyword);

// Up to ten titles: those that begin with the keyword first, then those that contain it.
std::vector<std::string> suggestionsFor(const Catalogue& catalogue, const std::string& keyword);
// The suggestion answer (still UTF-8): only the suggestions are in double quotes.
std::string suggestionAnswer(const std::vector<std::string>& suggestions);

// The parse service: plays the sample video for a video address of this catalogue, otherwise names
// the address. Also the video page itself (/v/ID/N.html).
std::string parsePage(const Catalogue& catalogue, const std::string& address);
std::string videoPage(const CatalogueTitle& title, int number);

std::string errorPage(int status, const std::string& message);

// The title and 1-based video number named by a video address, or nullptr.
const CatalogueTitle* findVideo(const Catalogue& catalogue, const std::string& address, int& number);

std::string htmlEscape(const std::string& text);
