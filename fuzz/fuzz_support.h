#pragma once

// Helpers shared by the fuzz drivers. Drivers are compiled by clang without -fexec-charset, so any
// code page 936 text they need is written as escapes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// A broken promise: says which one, then aborts so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

inline std::string textOf(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input cut at every 0xFF 0x00 pair, padded with empty parts to at least `count`.
inline std::vector<std::string> parts(const std::string& input, std::size_t count)
{
    static const std::string cut("\xFF\0", 2);
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t at = input.find(cut, begin);
        pieces.push_back(input.substr(begin, at == std::string::npos ? std::string::npos : at - begin));
        if (at == std::string::npos)
            break;
        begin = at + cut.size();
    }
    if (pieces.size() < count)
        pieces.resize(count);
    return pieces;
}

// Character starts of code page 936 text, walked here independently of the system's routines: a
// byte from 0x81 to 0xFE opens a double-byte character whatever byte follows, except at the end.
inline std::vector<bool> characterStarts(const std::string& text)
{
    std::vector<bool> starts(text.size() + 1, false);
    for (std::size_t index = 0; index < text.size();) {
        starts[index] = true;
        const auto byte = static_cast<unsigned char>(text[index]);
        index += (byte >= 0x81 && byte <= 0xFE && index + 1 < text.size()) ? 2 : 1;
    }
    starts[text.size()] = true;
    return starts;
}

// Whether every lead byte has a trail byte (0x40 to 0xFE but 0x7F) behind it: then no ASCII byte,
// such as a separator, can be read as the second half of a character.
inline bool wellFormedGbk(const std::string& text)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x81 || byte == 0xFF)
            continue;
        if (index + 1 == text.size())
            return false;
        const auto trail = static_cast<unsigned char>(text[++index]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF)
            return false;
    }
    return true;
}

// ASCII letters lower-cased where they are characters of their own.
inline std::string lowerLetters(const std::string& text)
{
    std::string lowered = text;
    const std::vector<bool> starts = characterStarts(text);
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (starts[index] && (index + 1 == text.size() || starts[index + 1]) && text[index] >= 'A' && text[index] <= 'Z')
            lowered[index] = static_cast<char>(text[index] - 'A' + 'a');
    }
    return lowered;
}

// The plain reading of the system's search promise: the 1-based position of the first character
// start at or after byte `start` - 1 where `needle` begins, or -1.
inline int referenceFind(const std::string& text, const std::string& needle, int start, bool ignoreCase)
{
    if (needle.empty() || text.empty())
        return -1;
    const std::string haystack = ignoreCase ? lowerLetters(text) : text;
    const std::string wanted = ignoreCase ? lowerLetters(needle) : needle;
    const std::vector<bool> starts = characterStarts(text);
    for (std::size_t index = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
         index < text.size() && index + wanted.size() <= text.size(); ++index) {
        if (starts[index] && haystack.compare(index, wanted.size(), wanted) == 0)
            return static_cast<int>(index) + 1;
    }
    return -1;
}

// Count of non-overlapping occurrences of `needle` as bytes.
inline std::size_t occurrences(const std::string& text, const std::string& needle)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

} // namespace fuzz
