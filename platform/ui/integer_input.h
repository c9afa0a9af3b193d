#pragma once

#include <string>

namespace ui {

// Rules of an integer-only edit box: only digits and "-" can be typed, and leaving the box rewrites
// its content as the integer it denotes, 0 as an empty box.
bool isIntegerInputAllowed(const std::string& typed);
std::string normaliseIntegerText(const std::string& text);
// Whether `text` may become the content of an edit box with that maximum length (0: unlimited),
// counting characters of code page 936 (a double-byte character is one character).
bool fitsMaxLength(const std::string& text, int maxLength);

} // namespace ui
