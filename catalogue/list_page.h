#pragma once

#include <string>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/regex_scan.h"

// Replaces `items` with the entries of one page of a category's ranked list; leaves it untouched
// when the page text is empty.
void loadListPage(const std::string& category, int page, std::vector<ListItem>& items);

// The entries of a list page's text (already converted to code page 936): the stretch between
// "b-listtab-main" and "分页", one record a match of the list pattern.
std::vector<ListItem> parseListPage(const std::string& pageText, ScanGuard guard = ScanGuard::on);
