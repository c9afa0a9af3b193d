/*
 * Declares three functions that each read a URL given as a std::string.
 */
#pragma once

#include <string>

/* Both flags default to false when a caller passes only the URL. */
std::string urlHost(const std::string& url, bool lastTwoLabels = false, bool keepPort = false);
int urlPort(const std::string& url);
std::string urlPath(const std::string& url);
