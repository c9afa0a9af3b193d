#pragma once

#include <string>

#include "catalogue/records.h"
#include "catalogue/regex_scan.h"

// Fills `detail` from a title's detail page; leaves it unchanged when the head is not found.
void loadDetail(const std::string& category, const std::string& detailUrl, TitleDetail& detail);

// Applies a detail page's text (already converted to code page 936) to `detail`: the head fields
// from the first head match, then the branch of `category`. Returns false, leaving `detail`
// exactly as it was, when there is no head match.
bool applyDetailPage(const std::string& category, const std::string& pageText, TitleDetail& detail,
                     ScanGuard guard = ScanGuard::on);
