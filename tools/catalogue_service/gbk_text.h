#pragma once

#include <string>

// UTF-8 to code page 936 (GBK) with iconv; a character GBK lacks becomes "?".
std::string utf8ToGbkText(const std::string& utf8);
