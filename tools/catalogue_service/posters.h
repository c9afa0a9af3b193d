#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Posters drawn by the service itself: a coloured card with the title's rank in large digits.
// `format` is "png", "jpg" or "gif"; empty bytes for any other format.
std::vector<std::uint8_t> makePoster(const std::string& format, int number, std::uint32_t seed);

inline constexpr int posterWidth = 150;
inline constexpr int posterHeight = 210;
