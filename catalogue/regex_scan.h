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
// their opening parentheses. A group that matched nothing or did not take part is empty. The
// texts are views into the scanned text, valid while it lives.
struct RegexMatch {
    std::vector<std::string_view> groups;
};

// The text of group k of a match; empty when the match has no such group.
std::string groupText(const RegexMatch& match, std::size_t k);

// The literals a pattern needs in order: step i is met by any one of its alternatives, which
// must begin at or after the end of what met step i - 1. For a pattern built only of literals
// joined by lazy ".*?" over a "." that matches every byte, a match starting at or after a
// position exists exactly when its chain occurs in order from there.
using LiteralStep = std::vector<std::string>;
using LiteralChain = std::vector<LiteralStep>;

// Where a capturing group lies among the chain's literals, so that a match can also be read off
// the literals' positions: the stretch between the end of step `step` and the start of the next
// step, or the alternative met at step `step` less its first `skip` bytes.
struct ChainGroup {
    enum class Kind { between, alternative };
    Kind kind = Kind::between;
    std::size_t step = 0;
    std::size_t skip = 0;
};

class CompiledPattern;

// A scraper pattern and the literal chain that guards its searches. An empty chain means the
// pattern is searched without a guard. `groups` places capturing groups 1, 2, ... among the
// chain's literals; a pattern without them is always searched by the engine. The pattern is
// compiled on its first use; the compiled form is never changed afterwards, so every later scan,
// on any thread, shares it.
struct ScanPattern {
    std::string text;
    LiteralChain chain;
    std::vector<ChainGroup> groups{};
    mutable std::once_flag compileOnce{};
    mutable std::shared_ptr<const CompiledPattern> compiled{};
};

// on: guarded, as below. off: the engine alone, from every position. literalsFirst: guarded, and
// every match that the literals settle is read off them, however short (for tests that compare
// that reading with the engine's).
enum class ScanGuard { on, off, literalsFirst };

// Every match of `pattern` in `text`, in text order. When the engine gives up part-way (its
// complexity or memory limits), the matches found so far are the result.
// With the guard on, a search is made only while the pattern's literal chain still occurs after
// the current position, and it starts at the chain's first literal. That keeps the time linear on
// pages that never complete the pattern and changes no result (for a pattern that begins with
// ".*?", group 0 still begins where the previous match ended).
// A match whose literals lie far apart (a lazy group running over kilobytes, as on a page whose
// entries are cut short) is read off the literals' positions instead of walking the engine over
// every byte between them. For patterns made only of literals joined by lazy ".*?", the literal
// that begins first after the previous one is where the engine stops too, whenever that literal
// also ends first and the rest of the chain follows it; when that is not so, the engine decides.
// `limit` stops the search after that many matches, for callers that use only the first ones.
std::vector<RegexMatch> findAllMatches(const ScanPattern& pattern, std::string_view text,
                                       ScanGuard guard = ScanGuard::on, std::size_t limit = SIZE_MAX);
