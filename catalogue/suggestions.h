#pragma once

#include <string>
#include <vector>

// Clears `suggestions`, then fills it with every double-quoted string of the service's answer.
void fetchSuggestions(const std::string& keyword, std::vector<std::string>& suggestions);

// Every double-quoted run of the service's answer, in order; a backslash escapes nothing.
std::vector<std::string> parseSuggestions(const std::string& response);
