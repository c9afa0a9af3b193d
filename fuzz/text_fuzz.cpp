// libFuzzer target for the text routines (net/text, net/text_extract): findText, trimText,
// splitText, replaceAll, textToInt, textBetween, dedupeList and mergeCookies against the promises
// of their headers, with the plain readings of those promises in fuzz_support.h as references.
// The input is cut at 0xFF 0x00 pairs: text, needle (also separator and returned cookies), start
// marker, end marker. Build and run: fuzz/run_all.sh.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "net/text.h"
#include "net/text_extract.h"

using fuzz::check;

namespace {

// "#引号" in code page 936: a marker's stand-in for one double quote.
const std::string quoteToken = "#\xD2\xFD\xBA\xC5";

std::string withQuotes(const std::string& marker)
{
    std::string result;
    for (std::size_t at = 0; at < marker.size();) {
        int found = fuzz::referenceFind(marker, quoteToken, static_cast<int>(at) + 1, false);
        if (found == -1) {
            result += marker.substr(at);
            break;
        }
        result += marker.substr(at, static_cast<std::size_t>(found - 1) - at) + "\"";
        at = static_cast<std::size_t>(found - 1) + quoteToken.size();
    }
    return result;
}

std::string referenceBetween(const std::string& text, const std::string& startMarker, const std::string& endMarker,
                             int startPosition, bool ignoreCase)
{
    const std::string start = withQuotes(startMarker);
    const std::string end = withQuotes(endMarker);
    int startFound = fuzz::referenceFind(text, start, std::max(startPosition, 1), ignoreCase);
    if (startFound == -1)
        return {};
    int from = startFound + static_cast<int>(start.size());
    int endFound = fuzz::referenceFind(text, end, from, ignoreCase);
    if (endFound == -1)
        return {};
    return text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(endFound - from));
}

bool isSpaceAt(const std::string& text, std::size_t index, const std::vector<bool>& starts)
{
    if (!starts[index])
        return false;
    if (text[index] == ' ' && starts[index + 1])
        return true;
    return index + 2 <= text.size() && text.compare(index, 2, "\xA1\xA1") == 0;
}

// Decimal reading with the full-width forms, clamped, as textToInt promises.
int referenceInt(const std::string& text)
{
    std::size_t at = 0;
    auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    auto wide = [&](std::size_t k, unsigned second) { return byte(k) == 0xA3 && k + 1 < text.size() && byte(k + 1) == second; };
    for (;;) {
        if (byte(at) == ' ' || (byte(at) >= 9 && byte(at) <= 13))
            at += 1;
        else if (byte(at) == 0xA1 && at + 1 < text.size() && byte(at + 1) == 0xA1)
            at += 2;
        else
            break;
    }
    bool negative = false;
    if (byte(at) == '-' || byte(at) == '+') {
        negative = byte(at) == '-';
        ++at;
    } else if (wide(at, 0xAD) || wide(at, 0xAB)) {
        negative = wide(at, 0xAD);
        at += 2;
    }
    long long value = 0;
    for (;;) {
        int digit = -1;
        if (byte(at) >= '0' && byte(at) <= '9') {
            digit = static_cast<int>(byte(at) - '0');
            at += 1;
        } else {
            for (unsigned d = 0; d < 10; ++d) {
                if (wide(at, 0xB0 + d)) {
                    digit = static_cast<int>(d);
                    at += 2;
                    break;
                }
            }
        }
        if (digit < 0)
            break;
        value = std::min(value * 10 + digit, static_cast<long long>(INT_MAX) + 1);
    }
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(std::min(value, static_cast<long long>(INT_MAX)));
}

std::vector<std::string> piecesOf(const std::string& text, const std::string& separator)
{
    return splitText(text, separator);
}

void checkDedupe(const std::string& text, const std::string& separator)
{
    const std::string deduped = dedupeList(text, separator);
    // Every piece once, in the order of its first appearance, joined by the separator.
    std::vector<std::string> expected;
    for (const std::string& piece : piecesOf(text, separator)) {
        if (std::find(expected.begin(), expected.end(), piece) == expected.end())
            expected.push_back(piece);
    }
    std::string joined;
    for (std::size_t k = 0; k < expected.size(); ++k)
        joined += (k ? separator : "") + expected[k];
    check(deduped == joined, "dedupeList keeps each piece once, first appearances in order");
    // A last empty piece is no piece when the list is split again, so only lists without empty
    // pieces are stable.
    if (std::find(expected.begin(), expected.end(), std::string()) == expected.end())
        check(dedupeList(deduped, separator) == deduped, "dedupeList of a deduplicated list changes nothing");
}

std::string withoutSpaces(const std::string& text)
{
    return replaceAll(replaceAll(text, " ", ""), "\xA1\xA1", "");
}

void checkCookies(const std::string& sent, const std::string& returnedText)
{
    std::string cookies = sent;
    std::string returned = returnedText;
    const std::string merged = mergeCookies(cookies, returned);
    check(merged == cookies, "mergeCookies leaves the merged list in its first argument");

    const std::vector<std::string> sentEntries = splitText(withoutSpaces(sent), ";");
    const std::vector<std::string> returnedEntries = splitText(withoutSpaces(returnedText), ";");
    // Names already listed: every returned entry's, then each sent entry's as it joins.
    std::set<std::string> names;
    for (const std::string& entry : returnedEntries)
        names.insert(cookieName(entry));
    auto deleted = [](const std::string& entry) {
        const std::string mark = "=deleted";
        return entry.size() >= mark.size() && entry.compare(entry.size() - mark.size(), mark.size(), mark) == 0;
    };

    // The expected list: what came back, then what was sent under names not listed yet (so of
    // several sent with one name the first stays), without deleted entries, each entry once.
    std::vector<std::string> expected;
    auto add = [&](const std::string& entry) {
        if (!deleted(entry) && std::find(expected.begin(), expected.end(), entry) == expected.end())
            expected.push_back(entry);
    };
    for (const std::string& entry : returnedEntries)
        add(entry);
    for (const std::string& entry : sentEntries) {
        if (names.insert(cookieName(entry)).second)
            add(entry);
    }
    std::string joined;
    for (std::size_t k = 0; k < expected.size(); ++k)
        joined += (k ? "; " : "") + expected[k];
    // An entry that ends in a lone lead byte swallows the separator behind it when the list is
    // joined; the plain reading holds for well-formed text.
    // Empty entries (";;") take part in the merge, and how many of them stay depends on how many
    // there were; the plain reading is for lists without them.
    auto hasEmpty = [](const std::vector<std::string>& entries) {
        return std::find(entries.begin(), entries.end(), std::string()) != entries.end();
    };
    if (!fuzz::wellFormedGbk(sent) || !fuzz::wellFormedGbk(returnedText) || hasEmpty(sentEntries) || hasEmpty(returnedEntries))
        return;
    check(merged == joined, "mergeCookies: returned entries win, sent ones under other names follow, once each");

    // Merging the same answer again, or nothing, changes nothing.
    std::string again = merged;
    std::string sameAnswer = returnedText;
    check(mergeCookies(again, sameAnswer) == merged, "mergeCookies is idempotent for the same answer");
    // With nothing returned a merged list stays, unless the answer named one cookie twice: of
    // several sent under one name only the first goes on.
    std::set<std::string> mergedNames;
    bool distinct = true;
    for (const std::string& entry : splitText(merged, "; "))
        distinct = mergedNames.insert(cookieName(entry)).second && distinct;
    std::string kept = merged;
    std::string nothing;
    if (distinct)
        check(mergeCookies(kept, nothing) == merged, "mergeCookies with nothing returned keeps a merged list");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> part = fuzz::parts(fuzz::textOf(data, size), 4);
    const std::string& text = part[0];
    const std::string& needle = part[1];
    const int start = static_cast<int>(size % 9) - 2;

    for (bool ignoreCase : {false, true}) {
        check(findText(text, needle, start, ignoreCase) == fuzz::referenceFind(text, needle, start, ignoreCase),
              "findText: first occurrence at a character start, at or after the start");
        check(textBetween(text, part[2], part[3], start, ignoreCase)
                  == referenceBetween(text, part[2], part[3], start, ignoreCase),
              "textBetween: the text after the start marker up to the next end marker");
    }
    check(lowerAscii(text) == fuzz::lowerLetters(text), "lowerAscii lowers single-byte letters only");

    const std::vector<bool> starts = fuzz::characterStarts(text);
    const std::string trimmed = trimText(text);
    check(trimText(trimmed) == trimmed, "trimText of trimmed text changes nothing");
    if (!trimmed.empty()) {
        std::size_t first = 0;
        while (isSpaceAt(text, first, starts))
            first += text[first] == ' ' ? 1 : 2;
        check(text.compare(first, trimmed.size(), trimmed) == 0, "trimText drops only leading spaces");
        check(!isSpaceAt(trimmed, 0, fuzz::characterStarts(trimmed)), "trimText leaves no leading space");
    } else {
        for (std::size_t at = 0; at < text.size(); at += text[at] == ' ' ? 1 : 2)
            check(isSpaceAt(text, at, starts), "trimText gives nothing only for blank text");
    }

    if (!needle.empty()) {
        const std::vector<std::string> pieces = splitText(text, needle);
        std::string joined;
        for (std::size_t k = 0; k < pieces.size(); ++k)
            joined += (k ? needle : "") + pieces[k];
        check(joined == text || joined + needle == text, "splitText pieces joined give the text back");
        check(text.empty() == pieces.empty(), "splitText gives no piece for an empty text only");
        for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
            check(fuzz::referenceFind(pieces[k], needle, 1, false) == -1, "splitText pieces hold no separator");
        check(replaceAll(text, needle, needle) == text, "replaceAll of a needle by itself changes nothing");
    }

    check(textToInt(text) == referenceInt(text), "textToInt: decimal reading, full-width forms, clamped");
    check(intToText(textToInt(text)) == std::to_string(textToInt(text)), "intToText is decimal");

    checkDedupe(text, needle.empty() ? std::string(";") : needle);
    checkCookies(text, needle);
    return 0;
}
