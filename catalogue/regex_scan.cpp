#include "catalogue/regex_scan.h"

#include <cstring>
#include <exception>
#include <limits>

#include <boost/regex.hpp>

namespace {

constexpr std::size_t notFound = std::numeric_limits<std::size_t>::max();

std::size_t findLiteral(std::string_view text, std::string_view literal, std::size_t from)
{
    if (from > text.size())
        return notFound;
    const void* found = memmem(text.data() + from, text.size() - from, literal.data(), literal.size());
    if (found == nullptr)
        return notFound;
    return static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

// Answers "does the chain occur in order from here?" for positions that only move forward, as
// they do in a find-all loop. Each literal remembers where it was last found, so the text is
// scanned about once per literal over the whole loop, whatever the number of searches.
class ChainCursor {
public:
    ChainCursor(std::string_view text, const LiteralChain& chain) : text_(text), chain_(chain)
    {
        for (const LiteralStep& step : chain)
            found_.emplace_back(step.size());
    }

    // Where the chain's first literal begins when the whole chain occurs in order from
    // `position`; notFound otherwise.
    std::size_t firstLiteralFrom(std::size_t position)
    {
        std::size_t firstStart = notFound;
        for (std::size_t alternative = 0; alternative < chain_.front().size(); ++alternative)
            firstStart = std::min(firstStart, occurrence(0, alternative, position));
        return occursFrom(position) ? firstStart : notFound;
    }

private:
    bool occursFrom(std::size_t position)
    {
        for (std::size_t step = 0; step < chain_.size(); ++step) {
            // The earliest end over the step's alternatives leaves the most room for the rest.
            std::size_t earliestEnd = notFound;
            for (std::size_t alternative = 0; alternative < chain_[step].size(); ++alternative) {
                std::size_t at = occurrence(step, alternative, position);
                if (at != notFound)
                    earliestEnd = std::min(earliestEnd, at + chain_[step][alternative].size());
            }
            if (earliestEnd == notFound)
                return false;
            position = earliestEnd;
        }
        return true;
    }

    struct Found {
        std::size_t searchedFrom = notFound;
        std::size_t at = notFound;
    };

    std::size_t occurrence(std::size_t step, std::size_t alternative, std::size_t from)
    {
        Found& known = found_[step][alternative];
        bool stillValid = known.searchedFrom != notFound && from >= known.searchedFrom
                          && (known.at == notFound || known.at >= from);
        if (!stillValid)
            known = Found{from, findLiteral(text_, chain_[step][alternative], from)};
        return known.at;
    }

    std::string_view text_;
    const LiteralChain& chain_;
    std::vector<std::vector<Found>> found_;
};

RegexMatch matchOf(const boost::match_results<const char*>& result)
{
    RegexMatch match;
    for (std::size_t k = 0; k < result.size(); ++k)
        match.groups.emplace_back(result[k].matched ? std::string(result[k].first, result[k].second) : std::string());
    return match;
}

} // namespace

class CompiledPattern {
public:
    explicit CompiledPattern(const std::string& text) : expression(text, boost::regex::perl) {}
    const boost::regex expression;
};

namespace {

const boost::regex& compiledOf(const ScanPattern& pattern)
{
    std::call_once(pattern.compileOnce,
                   [&pattern] { pattern.compiled = std::make_shared<const CompiledPattern>(pattern.text); });
    return pattern.compiled->expression;
}

} // namespace

std::string groupText(const RegexMatch& match, std::size_t k)
{
    return k < match.groups.size() ? match.groups[k] : std::string();
}

std::vector<RegexMatch> findAllMatches(const ScanPattern& pattern, std::string_view text, ScanGuard guard,
                                       std::size_t limit)
{
    std::vector<RegexMatch> matches;
    try {
        const boost::regex& expression = compiledOf(pattern);
        const char* begin = text.data();
        const char* end = begin + text.size();
        const char* position = begin;
        ChainCursor cursor(text, pattern.chain);
        const bool guarded = guard == ScanGuard::on && !pattern.chain.empty();
        const bool leadingLazyDot = pattern.text.starts_with(".*?");
        boost::match_results<const char*> result;
        while (position <= end && matches.size() < limit) {
            const char* searchFrom = position;
            if (guarded) {
                std::size_t first = cursor.firstLiteralFrom(static_cast<std::size_t>(position - begin));
                if (first == notFound)
                    break;
                // No match can take its first literal before this point, so nothing is lost by
                // starting the engine there instead of walking it over the bytes in between.
                searchFrom = begin + first;
            }
            auto flags = boost::match_default;
            if (searchFrom != begin)
                flags |= boost::match_prev_avail;
            if (!boost::regex_search(searchFrom, end, result, expression, flags))
                break;
            matches.push_back(matchOf(result));
            if (leadingLazyDot)
                matches.back().groups[0].assign(position, result[0].second);
            // None of the scrapers' patterns can match an empty stretch; step over one if it did.
            if (result[0].first != result[0].second)
                position = result[0].second;
            else if (result[0].second != end)
                position = result[0].second + 1;
            else
                break;
        }
    } catch (const std::exception&) {
        // The engine gave up (too complex, out of memory): the matches so far are the result.
    }
    return matches;
}
