#pragma once

#include <string>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/regex_scan.h"

// Runs a keyword search; -1 (results untouched) when the page text is empty, otherwise the number
// of main-pattern matches.
int searchTitles(const std::string& keyword, std::vector<ListItem>& results);

// Fills `results` from a search page's text (already converted to code page 936): the main layout
// over the whole page, else the fallback layout in its marked stretch. Returns the number of
// main-layout matches (0 when the fallback was used).
int parseSearchPage(const std::string& pageText, std::vector<ListItem>& results, ScanGuard guard = ScanGuard::on);
