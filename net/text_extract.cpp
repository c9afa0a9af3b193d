/*
 * Pulls pieces out of code page 936 text and builds cookie strings, following the findText and
 * replaceAll rules of net/text. textBetween cuts text between two markers, and cookieName reads
 * the name before an entry's first '='. mergeCookies combines a sent cookie list with a returned
 * one through hasCookieNamed and dedupeList. Positions are 1-based as in findText.
 */
#include "net/text_extract.h"

#include "net/text.h"

namespace {

// Written in a UTF-8 source and compiled to code page 936, so this literal holds the GBK bytes.
const std::string quoteToken = "#引号";
const std::string fullWidthSpace = "\xA1\xA1";

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::string textBetween(const std::string& text, const std::string& startMarker, const std::string& endMarker,
                        int startPosition, bool ignoreCase)
{
    const std::string start = replaceAll(startMarker, quoteToken, "\"");
    const std::string end = replaceAll(endMarker, quoteToken, "\"");
    // A start position below 1, such as the default 0, searches from the first byte.
    int startFound = findText(text, start, startPosition < 1 ? 1 : startPosition, ignoreCase);
    if (startFound == -1)
        return {};
    // From is the 1-based position just past the start marker, and the end marker is looked for
    // from there; for "a[b]c" with markers "[" and "]", startFound is 2, from is 3 and endFound is
    // 4, giving substr(2, 1), which is "b".
    int from = startFound + static_cast<int>(start.size());
    int endFound = findText(text, end, from, ignoreCase);
    if (endFound == -1)
        return {};
    return text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(endFound - from));
}

std::string textAfterColon(const std::string& text)
{
    int colon = findText(text, ":");
    if (colon == -1)
        return {};
    return trimText(text.substr(static_cast<std::size_t>(colon)));
}

std::string cookieName(const std::string& entry)
{
    int equals = findText(entry, "=");
    if (equals == -1)
        return trimText(entry);
    // equals - 1 is the 0-based index of the '=', so "sid=5" gives substr(0, 3), which is "sid".
    return trimText(entry.substr(0, static_cast<std::size_t>(equals - 1)));
}

bool hasCookieNamed(const std::vector<std::string>& list, const std::string& name)
{
    for (const std::string& entry : list) {
        if (cookieName(entry) == name)
            return true;
    }
    return false;
}

int indexOfText(const std::vector<std::string>& list, const std::string& text)
{
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (list[index] == text)
            return static_cast<int>(index) + 1;
    }
    return -1;
}

std::string dedupeList(const std::string& text, const std::string& separator)
{
    std::vector<std::string> kept;
    for (const std::string& piece : splitText(text, separator)) {
        if (indexOfText(kept, piece) == -1)
            kept.push_back(piece);
    }
    if (kept.empty())
        return {};
    std::string joined;
    for (const std::string& piece : kept)
        joined += piece + separator;
    // Kept is not empty here, so joined ends with exactly one separator, which this removes.
    joined.resize(joined.size() - separator.size());
    return joined;
}

std::string mergeCookies(std::string& cookies, std::string& returned)
{
    // Both arguments are rewritten in place with every space and full-width space removed, inside
    // values too.
    for (std::string* text : {&cookies, &returned}) {
        *text = replaceAll(*text, " ", "");
        *text = replaceAll(*text, fullWidthSpace, "");
    }
    std::vector<std::string> oldList = splitText(cookies, ";");
    std::vector<std::string> newList = splitText(returned, ";");
    // A value the response set wins over the one sent; of several sent with one name the first stays.
    for (const std::string& entry : oldList) {
        if (!hasCookieNamed(newList, cookieName(entry)))
            newList.push_back(entry);
    }
    std::string merged;
    for (const std::string& entry : newList) {
        if (!endsWith(entry, "=deleted"))
            merged += entry + "; ";
    }
    if (!merged.empty())
        merged.resize(merged.size() - 2);
    // Exact duplicate entries are removed, and the result is stored back into cookies as well as
    // returned.
    cookies = dedupeList(merged, "; ");
    return cookies;
}
