#pragma once

#include <string>

#include "platform/bytes.h"
#include "platform/inet/fetch_budget.h"

// The system's own HTTP request routine over the WinINet-shaped layer (platform/inet).
// Only `url` is required. `cookies` is a pointer so that "left out" (nullptr) differs from
// "passed empty"; the other pointer arguments are optional outputs (or in/out) and may be null.
Bytes httpRequest(const std::string& url, int method = 0, const std::string& postText = {},
                  std::string* cookies = nullptr, std::string* returnedCookies = nullptr,
                  std::string* extraHeaders = nullptr, std::string* responseHeaders = nullptr,
                  bool noRedirect = false, Bytes* postBytes = nullptr, const std::string& proxy = {});

// A GET of `url` with every other argument left out; the body up to its first zero byte, as text.
std::string httpGetText(const std::string& url);
// The same GET within `budget`. `outcome` tells what the text alone cannot: the status, and whether
// the body came whole. The text is what arrived, whatever the outcome.
std::string httpGetText(const std::string& url, const FetchBudget& budget, FetchOutcome& outcome);
