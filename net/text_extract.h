/*
 * Declares the marker extraction, cookie-list and list-search helpers of net/text_extract.cpp;
 * positions and indexes they report are 1-based, with -1 for not found.
 */
#pragma once

#include <string>
#include <vector>

// The marker "#引号" inside a textBetween marker stands for one double quote.
std::string textBetween(const std::string& text, const std::string& startMarker, const std::string& endMarker,
                        int startPosition = 0, bool ignoreCase = false);
std::string textAfterColon(const std::string& text);
std::string cookieName(const std::string& entry);
bool hasCookieNamed(const std::vector<std::string>& list, const std::string& name);
int indexOfText(const std::vector<std::string>& list, const std::string& text);
std::string dedupeList(const std::string& text, const std::string& separator);
// Changes both arguments and returns the merged cookies.
std::string mergeCookies(std::string& cookies, std::string& returned);
