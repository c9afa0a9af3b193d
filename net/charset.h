#pragma once

#include <string>

#include "platform/bytes.h"

// Wide text is UTF-16 little-endian units with a terminating zero unit.
Bytes toWide(const std::string& text, int codePage = 65001);
std::string fromWide(const Bytes& wide, int codePage = 0);
// The text up to its first zero byte, from one code page into the other: the same bytes as
// fromWide(toWide(text, from), to), made in one pass without a UTF-16 copy.
std::string gbkToUtf8(const std::string& text);
std::string utf8ToGbk(const std::string& text);
std::string urlEncode(const std::string& text, bool keepAlphanumerics = false, bool toUtf8 = false);
