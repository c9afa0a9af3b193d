#pragma once

#include <string>
#include <vector>

// Text conventions of the whole system: code page 936 byte strings, 1-based byte positions,
// -1 for "not found", searches that never start a match on the second byte of a double-byte
// character, case-insensitivity and lower-casing on ASCII letters only, trimming of spaces and
// full-width spaces only.

// Position (1-based) of the first occurrence of `needle` at or after `start`, or -1.
int findText(const std::string& text, const std::string& needle, int start = 1, bool ignoreCase = false);
std::string lowerAscii(const std::string& text);
std::string trimText(const std::string& text);
// Keeps empty pieces between adjacent separators; no empty piece after a trailing separator;
// no piece for an empty text.
std::vector<std::string> splitText(const std::string& text, const std::string& separator);
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to,
                       bool ignoreCase = false);
// Leading blanks skipped, optional sign, decimal digits (full-width digits and signs count);
// 0 when there is no number.
int textToInt(const std::string& text);
std::string intToText(int value);
