#pragma once

#include <string>

// Where the catalogue lives: the site's address (scheme and host, no trailing slash), the search
// page's prefix and the suggestion service's prefix. Zorvane uses the addresses it was built with;
// the catalogue inspector may point the same client at another site.
struct CatalogueSite {
    std::string baseUrl;
    std::string searchUrl;
    std::string suggestionUrl;
};

// The site the catalogue client reads: the built-in addresses unless a tool chose others.
const CatalogueSite& catalogueSite();
CatalogueSite builtInCatalogueSite();
// For tools, once at start before any fetch.
void useCatalogueSite(const CatalogueSite& site);
