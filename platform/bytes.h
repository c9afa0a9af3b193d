#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Byte data: response bodies, image data, wide text. Distinct from text (std::string in code page 936).
using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Byte data taken as text ends at its first zero byte, with no character-set conversion.
inline std::string textOfBytes(const Bytes& bytes)
{
    std::string text;
    for (std::uint8_t byte : bytes) {
        if (byte == 0)
            break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}
