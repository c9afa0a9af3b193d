#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The one regular-expression helper of the scrapers: a pattern compiled in Perl syntax with no
// option, all matches found one after the other from where the previous one ended, with the
// default match flags (so "." matches every byte, CR and LF included), and the text of each group.

// One match: the text of group 0 (the whole match) and of every capturing group, in order of
// their opening parentheses. A group that matched nothing or did not take part is empty.
struct RegexMatch {
    std::vector<std::string> groups;
};

// The text of group k of a match; empty when the match has no such group.
std::string groupText(const RegexMatch& match, std::size_t k);

// The literals a pattern needs in order: step i is met by any one of its alternatives, which
// must begin at or after the end of what met step i - 1. For a pattern built only of literals
// joined by lazy ".*?" over a "." that matches every byte, a match starting at or after a
// position exists exactly when its chain occurs in order from there.
using LiteralStep = std::vector<std::string>;
using LiteralChain = std::vector<LiteralStep>;

class CompiledPattern;

// A scraper pattern and the literal chain that guards its searches. An empty chain means the
// pattern is searched without a guard. The pattern is compiled on its first use; the compiled
// form is never changed afterwards, so every later scan, on any thread, shares it.
struct ScanPattern {
    std::string text;
    LiteralChain chain;
    mutable std::once_flag compileOnce{};
    mutable std::shared_ptr<const CompiledPattern> compiled{};
};

enum class ScanGuard { on, off };

// Every match of `pattern` in `text`, in text order. When the engine gives up part-way (its
// complexity or memory limits), the matches found so far are the result.
// With the guard on, a search is made only while the pattern's literal chain still occurs after
// the current position, and it starts at the chain's first literal. That keeps the time linear on
// pages that never complete the pattern and changes no result (for a pattern that begins with
// ".*?", group 0 still begins where the previous match ended).
// `limit` stops the search after that many matches, for callers that use only the first ones.
std::vector<RegexMatch> findAllMatches(const ScanPattern& pattern, std::string_view text,
                                       ScanGuard guard = ScanGuard::on, std::size_t limit = SIZE_MAX);
