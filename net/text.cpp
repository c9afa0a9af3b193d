#include "net/text.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// In code page 936 a byte from 0x81 to 0xFE opens a double-byte character; the byte after it
// belongs to that character whatever its value.
bool isLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Length in bytes of the character that starts at `index`.
std::size_t charLength(const std::string& text, std::size_t index)
{
    if (isLeadByte(static_cast<unsigned char>(text[index])) && index + 1 < text.size())
        return 2;
    return 1;
}

// Whether `index` starts a character, given a character start `known` at or before it. A byte
// that cannot open a character always ends one, so the lead-range bytes between the last such byte
// (or `known`) and `index` pair up exactly when their count is even. Looking back no further than
// `known` keeps repeated calls with a growing `known` linear.
bool startsCharacter(const std::string& text, std::size_t index, std::size_t known)
{
    std::size_t from = index;
    while (from > known && isLeadByte(static_cast<unsigned char>(text[from - 1])))
        --from;
    return (index - from) % 2 == 0;
}

// The first character boundary at or after byte offset `offset`.
std::size_t boundaryAtOrAfter(const std::string& text, std::size_t offset)
{
    if (offset >= text.size())
        return text.size();
    return startsCharacter(text, offset, 0) ? offset : offset + 1;
}

// Finds `needle` in `text` from `index` on, which must lie on a character boundary; both are
// compared as given (the caller lower-cases them for case-insensitive searches). Candidates come
// from a plain byte search; one that begins on the second byte of a character is skipped.
std::size_t findFromBoundary(const std::string& text, const std::string& needle, std::size_t index)
{
    if (needle.empty())
        return std::string::npos;
    std::size_t known = index;
    while (index + needle.size() <= text.size()) {
        const void* hit = memmem(text.data() + index, text.size() - index, needle.data(), needle.size());
        if (hit == nullptr)
            return std::string::npos;
        std::size_t candidate = static_cast<const char*>(hit) - text.data();
        if (startsCharacter(text, candidate, known))
            return candidate;
        // The candidate is the second byte of a character, so the next byte starts one.
        known = candidate + 1;
        index = candidate + 1;
    }
    return std::string::npos;
}

bool isFullWidthSpaceAt(const std::string& text, std::size_t index)
{
    return index + 1 < text.size() && static_cast<unsigned char>(text[index]) == 0xA1 &&
           static_cast<unsigned char>(text[index + 1]) == 0xA1;
}

} // namespace

int findText(const std::string& text, const std::string& needle, int start, bool ignoreCase)
{
    if (needle.empty() || text.empty())
        return -1;
    std::size_t from = boundaryAtOrAfter(text, start < 1 ? 0 : static_cast<std::size_t>(start) - 1);
    std::size_t found = ignoreCase ? findFromBoundary(lowerAscii(text), lowerAscii(needle), from)
                                   : findFromBoundary(text, needle, from);
    if (found == std::string::npos || found >= static_cast<std::size_t>(INT_MAX))
        return -1;
    return static_cast<int>(found) + 1;
}

std::string lowerAscii(const std::string& text)
{
    std::string lowered = text;
    for (std::size_t index = 0; index < lowered.size();) {
        std::size_t length = charLength(lowered, index);
        if (length == 1 && lowered[index] >= 'A' && lowered[index] <= 'Z')
            lowered[index] = static_cast<char>(lowered[index] - 'A' + 'a');
        index += length;
    }
    return lowered;
}

std::string trimText(const std::string& text)
{
    // Walk the characters once, remembering where the first and after the last non-space one are.
    std::size_t first = std::string::npos;
    std::size_t end = 0;
    for (std::size_t index = 0; index < text.size();) {
        std::size_t length = charLength(text, index);
        bool space = (length == 1 && text[index] == ' ') || (length == 2 && isFullWidthSpaceAt(text, index));
        if (!space) {
            if (first == std::string::npos)
                first = index;
            end = index + length;
        }
        index += length;
    }
    if (first == std::string::npos)
        return {};
    return text.substr(first, end - first);
}

std::vector<std::string> splitText(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t found = findFromBoundary(text, separator, begin);
        if (found == std::string::npos) {
            pieces.push_back(text.substr(begin));
            break;
        }
        pieces.push_back(text.substr(begin, found - begin));
        begin = found + separator.size();
    }
    return pieces;
}

std::string replaceAll(const std::string& text, const std::string& from, const std::string& to, bool ignoreCase)
{
    if (from.empty() || text.empty())
        return text;
    const std::string lowered = ignoreCase ? lowerAscii(text) : std::string();
    const std::string& haystack = ignoreCase ? lowered : text;
    const std::string needle = ignoreCase ? lowerAscii(from) : from;
    std::string result;
    std::size_t begin = 0;
    for (;;) {
        std::size_t found = findFromBoundary(haystack, needle, begin);
        if (found == std::string::npos)
            break;
        result.append(text, begin, found - begin);
        result.append(to);
        begin = found + needle.size();
    }
    result.append(text, begin, std::string::npos);
    return result;
}

int textToInt(const std::string& text)
{
    std::size_t index = 0;
    auto byteAt = [&](std::size_t at) { return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u; };
    // Blanks: ASCII white space and the full-width space.
    for (;;) {
        unsigned char byte = static_cast<unsigned char>(byteAt(index));
        if (byte == ' ' || (byte >= '\t' && byte <= '\r'))
            ++index;
        else if (isFullWidthSpaceAt(text, index))
            index += 2;
        else
            break;
    }
    // Full-width forms live in row A3: A3AB "＋", A3AD "－", A3B0..A3B9 "０".."９".
    auto fullWidth = [&](std::size_t at) -> int { return byteAt(at) == 0xA3 && at + 1 < text.size() ? byteAt(at + 1) : -1; };
    bool negative = false;
    if (byteAt(index) == '+' || byteAt(index) == '-') {
        negative = byteAt(index) == '-';
        ++index;
    } else if (fullWidth(index) == 0xAB || fullWidth(index) == 0xAD) {
        negative = fullWidth(index) == 0xAD;
        index += 2;
    }
    std::int64_t value = 0;
    for (;;) {
        int digit;
        if (byteAt(index) >= '0' && byteAt(index) <= '9') {
            digit = static_cast<int>(byteAt(index) - '0');
            ++index;
        } else if (fullWidth(index) >= 0xB0 && fullWidth(index) <= 0xB9) {
            digit = fullWidth(index) - 0xB0;
            index += 2;
        } else {
            break;
        }
        // Clamp instead of overflowing: page text may hold arbitrarily long digit runs.
        value = value * 10 + digit;
        if (value > static_cast<std::int64_t>(INT_MAX) + 1)
            value = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string intToText(int value) { return std::to_string(value); }
