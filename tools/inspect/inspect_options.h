#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/catalogue_site.h"

// A command line the inspector cannot run; the message is for the user.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The site the inspector reads, and how long the whole run may take.
struct InspectOptions {
    CatalogueSite site;
    std::string parseUrl;           // the parse service's prefix, to which a play address is joined
    long budgetMilliseconds = 60000;
};

// Takes the options (--base, --search, --suggest, --parse, --budget) off the front of the
// arguments. --base moves every endpoint that is not given on its own: each built-in prefix keeps
// its path, on the new site.
InspectOptions inspectOptions(std::vector<std::string>& args);

std::string inspectUsage();
