#include "catalogue/regex_scan.h"

#include <cstring>
#include <exception>
#include <limits>

#include <boost/regex.hpp>

namespace {

constexpr std::size_t notFound = std::numeric_limits<std::size_t>::max();

// The engine walks a lazy ".*?" a byte at a time, at some nanoseconds a byte; an ordinary entry
// is a few hundred bytes. A match longer than this is read off its literals.
constexpr std::size_t literalsFarApart = 4096;

// memmem walks two-byte needles a byte at a time; memchr for the second byte, usually the rarer
// in markup ('>' of "\">"), skips ahead far faster.
std::size_t findPair(std::string_view text, std::string_view pair, std::size_t from)
{
    const char* const end = text.data() + text.size();
    for (const char* at = text.data() + from + 1; at < end; ++at) {
        at = static_cast<const char*>(memchr(at, pair[1], static_cast<std::size_t>(end - at)));
        if (at == nullptr)
            return notFound;
        if (at[-1] == pair[0])
            return static_cast<std::size_t>(at - 1 - text.data());
    }
    return notFound;
}

std::size_t findLiteral(std::string_view text, std::string_view literal, std::size_t from)
{
    if (from > text.size() || text.size() - from < literal.size())
        return notFound;
    if (literal.size() == 2)
        return findPair(text, literal, from);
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

    struct Met {
        std::size_t at;
        std::size_t alternative;
        std::size_t end;
    };

    // The literals met from `position` by taking, at each step, the alternative that begins
    // first: where a lazy match stops. Empty when the chain does not occur from there, or when
    // the alternative that begins first is not alone there or does not also end first, which
    // leaves the choice to the engine.
    std::vector<Met> earliestLiterals(std::size_t position)
    {
        std::vector<Met> met;
        for (std::size_t step = 0; step < chain_.size(); ++step) {
            Met first{notFound, 0, notFound};
            std::size_t earliestEnd = notFound;
            bool tied = false;
            for (std::size_t alternative = 0; alternative < chain_[step].size(); ++alternative) {
                std::size_t at = occurrence(step, alternative, position);
                if (at == notFound)
                    continue;
                std::size_t end = at + chain_[step][alternative].size();
                earliestEnd = std::min(earliestEnd, end);
                tied = tied || at == first.at;
                if (at < first.at)
                    first = Met{at, alternative, end};
            }
            if (first.at == notFound || tied || first.end != earliestEnd)
                return {};
            met.push_back(first);
            position = first.end;
        }
        return met;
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

// A lazy match read off its literals: group 0 from `start` to the last literal's end, the other
// groups where the pattern places them.
RegexMatch matchFromLiterals(const ScanPattern& pattern, std::string_view text, std::size_t start,
                             const std::vector<ChainCursor::Met>& met)
{
    RegexMatch match;
    match.groups.emplace_back(text.substr(start, met.back().end - start));
    for (const ChainGroup& group : pattern.groups) {
        const ChainCursor::Met& literal = met[group.step];
        if (group.kind == ChainGroup::Kind::alternative)
            match.groups.emplace_back(text.substr(literal.at + group.skip, literal.end - literal.at - group.skip));
        else
            match.groups.emplace_back(text.substr(literal.end, met[group.step + 1].at - literal.end));
    }
    return match;
}

RegexMatch matchOf(const boost::match_results<const char*>& result)
{
    RegexMatch match;
    for (std::size_t k = 0; k < result.size(); ++k)
        match.groups.push_back(result[k].matched ? std::string_view(result[k].first, result[k].second - result[k].first)
                                                 : std::string_view());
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
    return k < match.groups.size() ? std::string(match.groups[k]) : std::string();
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
        const bool guarded = guard != ScanGuard::off && !pattern.chain.empty();
        const bool readLiterals = guarded && !pattern.groups.empty();
        const std::size_t farApart = guard == ScanGuard::literalsFirst ? 0 : literalsFarApart;
        const bool leadingLazyDot = pattern.text.starts_with(".*?");
        boost::match_results<const char*> result;
        while (position <= end && matches.size() < limit) {
            const char* searchFrom = position;
            if (guarded) {
                const std::size_t from = static_cast<std::size_t>(position - begin);
                std::size_t first = cursor.firstLiteralFrom(from);
                if (first == notFound)
                    break;
                if (readLiterals) {
                    const std::vector<ChainCursor::Met> met = cursor.earliestLiterals(from);
                    const std::size_t start = leadingLazyDot ? from : first;
                    if (!met.empty() && met.back().end - start >= farApart) {
                        matches.push_back(matchFromLiterals(pattern, text, start, met));
                        position = begin + met.back().end;
                        continue;
                    }
                }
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
                matches.back().groups[0] = std::string_view(position, result[0].second - position);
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
