#include "catalogue/scraper_patterns.h"

// Each chain lists the pattern's literals in order. A lazy group followed by a literal, as in
// href="(.*?)", is ".*?" followed by that literal, so the closing quote is a literal of its own;
// an alternation is one step with one alternative per branch.

const ScanPattern& listEntryPattern()
{
    static const ScanPattern pattern{
        ".*?item.*?href=\"(.*?)\".*?src=\"(.*?)\".*?s1\">(.*?)</span>\r",
        {{"item"}, {"href=\""}, {"\""}, {"src=\""}, {"\""}, {"s1\">"}, {"</span>\r"}},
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
    };
    return pattern;
}

const ScanPattern& searchFallbackPattern()
{
    static const ScanPattern pattern{
        "href='(.*?)'.*?data-src='(.*?)'.*?title='(.*?)'",
        {{"href='"}, {"'"}, {"data-src='"}, {"'"}, {"title='"}, {"'"}},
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
    };
    return pattern;
}

const ScanPattern& detailFilmPattern()
{
    static const ScanPattern pattern{
        "data-daochu.*?href=\"(.*?)\">(.*?)<",
        {{"data-daochu"}, {"href=\""}, {"\">"}, {"<"}},
    };
    return pattern;
}

const ScanPattern& detailSeriesPattern()
{
    static const ScanPattern pattern{
        ".*?data-daochu.*?href=\"(.*?)\">",
        {{"data-daochu"}, {"href=\""}, {"\">"}},
    };
    return pattern;
}

const ScanPattern& detailVarietyPattern()
{
    static const ScanPattern pattern{
        " title='(.*?)'.*?href='(.*?)'.*?w-newfigure-hint'>(.*?)<",
        {{" title='"}, {"'"}, {"href='"}, {"'"}, {"w-newfigure-hint'>"}, {"<"}},
    };
    return pattern;
}

// "[^\"]*" cannot run past the next quote, so this pattern never backtracks far: no guard.
const ScanPattern& suggestionPattern()
{
    static const ScanPattern pattern{"(?:\"([^\"]*)\",?)", {}};
    return pattern;
}
