#pragma once

#include <cstddef>
#include <string>

// Code-page conversion shaped like the operating system calls MultiByteToWideChar and
// WideCharToMultiByte, carried out with iconv. Known code pages: 936 (GBK), 65001 (UTF-8) and
// 0, the system's ANSI code page, which is 936 here.
//
// A length of -1 means "up to and including the terminating zero", which is then converted and
// counted too. With an output size of 0 the result is the size needed; otherwise it is the size
// written, or 0 when the output is too small, the code page unknown or the input missing.
//
// Nothing is ever dropped silently: an invalid UTF-8 or GBK sequence becomes U+FFFD and the
// conversion goes on behind it; a character that GBK lacks becomes a close substitute where one
// exists, otherwise "?", and only that character is replaced.
namespace codepage {

inline constexpr unsigned CP_ACP = 0;
inline constexpr unsigned CP_GBK = 936;
inline constexpr unsigned CP_UTF8 = 65001;

int multiByteToWideChar(unsigned codePage, unsigned flags, const char* text, int textLength, char16_t* wide,
                        int wideUnits);

int wideCharToMultiByte(unsigned codePage, unsigned flags, const char16_t* wide, int wideLength, char* text,
                        int textBytes);

// Converts `size` bytes of text from one code page straight into another, in one pass and without a
// UTF-16 copy between them, and appends the result to `out`. The bytes are exactly those that
// wideCharToMultiByte(toCodePage) writes for what multiByteToWideChar(fromCodePage) makes of the
// same bytes: an invalid sequence comes out as U+FFFD does in the target, a character the target
// lacks as its substitute or "?" there, and a zero byte as a zero byte. False, with `out` as it
// was, for an unknown code page or when the conversion cannot run.
bool convertText(unsigned fromCodePage, unsigned toCodePage, const char* text, std::size_t size, std::string& out);

} // namespace codepage
