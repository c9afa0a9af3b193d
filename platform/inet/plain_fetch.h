#pragma once

#include <string>

#include "platform/bytes.h"
#include "platform/inet/fetch_budget.h"

// The plain HTTP fetch: a URL in, the response body's bytes out.
// Everything from the first "#" is dropped; a GET with HTTP/1.0, the agent
// "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)" and "Accept: */*" goes through an internet
// handle that every call with the same budget shares; redirects are followed and cookies kept in
// the program-wide store. The body is returned whatever the status; empty bytes when no request
// could be made; the bytes received so far when the transfer breaks off. Safe to call from many
// threads at once.
//
// This form fetches within the poster budget (posterBudget()).
Bytes fetchUrlBytes(const std::string& url);

// The same fetch within `budget`; `outcome` tells the status and whether the body came whole.
Bytes fetchUrlBytes(const std::string& url, const FetchBudget& budget, FetchOutcome& outcome);
