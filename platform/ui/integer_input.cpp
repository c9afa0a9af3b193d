/*
 * Checks and rewrites the text of integer-only edit boxes, and counts code page 936 characters
 * against a box's maximum length.
 */
#include "platform/ui/integer_input.h"

#include <cctype>

namespace ui {

bool isIntegerInputAllowed(const std::string& typed)
{
    for (char c : typed) {
        // Only the characters are checked, not their order: "5-3" and the empty string pass.
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-')
            return false;
    }
    return true;
}

std::string normaliseIntegerText(const std::string& text)
{
    std::size_t position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
        negative = text[position] == '-';
        ++position;
    }
    long long value = 0;
    bool anyDigit = false;
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]))) {
        anyDigit = true;
        if (value < 1000000000LL)
            value = value * 10 + (text[position] - '0');
        ++position;
    }
    // Example: "-007x" gives "-7" and "+12" gives "12", while "0", "-" and "abc" give an empty
    // box. Text after the digits is dropped.
    if (!anyDigit || value == 0)
        return "";
    std::string digits = std::to_string(value);
    return negative ? digits.insert(0, 1, '-') : digits;
}

bool fitsMaxLength(const std::string& text, int maxLength)
{
    if (maxLength <= 0)
        return true;
    int characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte of 0x81 or more is counted together with the byte after it, unless it is the last
        // byte.
        if (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size())
            ++i;
        ++characters;
    }
    return characters <= maxLength;
}

} // namespace ui
