#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// A command line the inspector cannot run; the message is for the user.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs one inspector command (arguments in UTF-8, command name first) through the system's own
// catalogue client and returns the result with every text converted back to UTF-8.
nlohmann::ordered_json runInspectCommand(const std::vector<std::string>& args);

std::string inspectUsage();

struct CatalogueSite;
// Takes the site options (--base, --search, --suggest) off the front of the arguments; the site
// they name, the built-in addresses filling in what they leave out.
CatalogueSite siteFromOptions(std::vector<std::string>& args);
