#include "catalogue/scraper_patterns.h"

// Each chain lists the pattern's literals in order. A lazy group followed by a literal, as in
// href="(.*?)", is ".*?" followed by that literal, so the closing quote is a literal of its own;
// an alternation is one step with one alternative per branch. The groups name, for capturing
// groups 1, 2, ... in order, the step after which each lies.

namespace {

constexpr ChainGroup after(std::size_t step)
{
    return {ChainGroup::Kind::between, step, 0};
}

} // namespace

const ScanPattern& listEntryPattern()
{
    static const ScanPattern pattern{
        ".*?item.*?href=\"(.*?)\".*?src=\"(.*?)\".*?s1\">(.*?)</span>\r",
        {{"item"}, {"href=\""}, {"\""}, {"src=\""}, {"\""}, {"s1\">"}, {"</span>\r"}},
        {after(1), after(3), after(5)},
    };
    return pattern;
}

const ScanPattern& searchMainPattern()
{
    static const ScanPattern pattern{
        ".*?index-(dianying|dianshi|dongman|zongyi).*?g-clear.*?b-mainpic.*?href=\"(.*?)\""
        ".*?g-playicon js-playicon.*?src=\"(.*?)\".*?alt=\"(.*?)\"",
        {{"index-dianying", "index-dianshi", "index-dongman", "index-zongyi"},
         {"g-clear"},
         {"b-mainpic"},
         {"href=\""},
         {"\""},
         {"g-playicon js-playicon"},
         {"src=\""},
         {"\""},
         {"alt=\""},
         {"\""}},
        // Group 1 is the category word of the first step, after "index-".
        {{ChainGroup::Kind::alternative, 0, 6}, after(3), after(6), after(8)},
    };
    return pattern;
}

const ScanPattern& searchFallbackPattern()
{
    static const ScanPattern pattern{
        "href='(.*?)'.*?data-src='(.*?)'.*?title='(.*?)'",
        {{"href='"}, {"'"}, {"data-src='"}, {"'"}, {"title='"}, {"'"}},
        {after(0), after(2), after(4)},
    };
    return pattern;
}

const ScanPattern& detailHeadPattern()
{
    static const ScanPattern pattern{
        "大海报.*?href=\"(.*?)\".*?src=\"(.*?)\".*?<h1>(.*?)</h1>\r.*?简介：</span>(.*?)(?:</a>|<a|</p>)",
        {{"大海报"},
         {"href=\""},
         {"\""},
         {"src=\""},
         {"\""},
         {"<h1>"},
         {"</h1>\r"},
         {"简介：</span>"},
         {"</a>", "<a", "</p>"}},
        {after(1), after(3), after(5), after(7)},
    };
    return pattern;
}

const ScanPattern& detailFilmPattern()
{
    static const ScanPattern pattern{
        "data-daochu.*?href=\"(.*?)\">(.*?)<",
        {{"data-daochu"}, {"href=\""}, {"\">"}, {"<"}},
        {after(1), after(2)},
    };
    return pattern;
}

const ScanPattern& detailSeriesPattern()
{
    static const ScanPattern pattern{
        ".*?data-daochu.*?href=\"(.*?)\">",
        {{"data-daochu"}, {"href=\""}, {"\">"}},
        {after(1)},
    };
    return pattern;
}

const ScanPattern& detailVarietyPattern()
{
    static const ScanPattern pattern{
        " title='(.*?)'.*?href='(.*?)'.*?w-newfigure-hint'>(.*?)<",
        {{" title='"}, {"'"}, {"href='"}, {"'"}, {"w-newfigure-hint'>"}, {"<"}},
        {after(0), after(2), after(4)},
    };
    return pattern;
}

// "[^\"]*" cannot run past the next quote, so this pattern never backtracks far: no guard.
const ScanPattern& suggestionPattern()
{
    static const ScanPattern pattern{"(?:\"([^\"]*)\",?)", {}};
    return pattern;
}
