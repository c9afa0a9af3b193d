#pragma once

// Small hand-made catalogue pages, written in UTF-8 as the site sends them, and helpers for
// comparing scraped records.

#include <ostream>
#include <string>
#include <vector>

#include "catalogue/records.h"

namespace fixtures {

// The bytes of a UTF-8 literal as a std::string.
inline std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The same page with every line ending in CR LF, as the site's pages end their lines.
inline std::string crlf(const std::string& text)
{
    std::string result;
    for (char byte : text) {
        if (byte == '\n')
            result += '\r';
        result += byte;
    }
    return result;
}

inline std::string crlf(const char8_t* text) { return crlf(utf8(text)); }

// A list page of three entries; a decoy entry before the list's start marker must be ignored.
inline std::string listPage()
{
    return crlf(u8R"(<html><head><title>电影排行</title></head>
<body>
<li class="item"><a href="/m/decoy.html"><img src="http://img.example/decoy.jpg"></a><span class="s1">不该出现</span>
</li>
<div class="b-listtab-main"><ul class="list g-clear">
<li class="item"><a href="/m/gRVmaH7nRHPBTR.html" class="js-tongjic"><div class="cover g-playicon"><img src="http://p1.example/t1.jpg" alt=""></div>
<div class="detail"><p class="title g-clear"><span class="s1">霸王别姬</span>
<span class="s2">9.5</span></p></div></a></li>
<li class="item"><a href="/tv/QbFtbH7nRHPBTR.html" class="js-tongjic"><div class="cover g-playicon"><img src="http://p1.example/t2.png" alt=""></div>
<div class="detail"><p class="title g-clear"><span class="s1">Moon &amp; Sun</span>
<span class="s2">8.1</span></p></div></a></li>
<li class="item"><a href="/ct/Q4Rwb07nRHPBTR.html" class="js-tongjic"><div class="cover g-playicon"><img src="http://p1.example/t3.gif" alt=""></div>
<div class="detail"><p class="title g-clear"><span class="s1">千与千寻</span>
<span class="s2">9.3</span></p></div></a></li>
</ul></div>
<div class="ew-page"><span>分页</span></div>
</body></html>
)");
}

// A detail page: the head, then whatever `body` holds (a film's sources, an episode list).
inline std::string detailPage(const std::string& head, const std::string& body)
{
    return crlf(u8"<html><body>\n") + head + body + crlf(u8"<div class=\"p-body-wrap\">footer</div>\n</body></html>\n");
}

inline std::string detailHead(const char8_t* play = u8"http://v.example/play/1.html",
                              const char8_t* poster = u8"http://p.example/big.jpg",
                              const char8_t* title = u8"霸王别姬",
                              const char8_t* synopsis = u8"段小楼与程蝶衣的故事。")
{
    return crlf(utf8(u8"<div class=\"top-list\"><!-- 大海报 --><a href=\"") + utf8(play)
                + utf8(u8"\" class=\"g-playicon\"><img src=\"") + utf8(poster) + utf8(u8"\"></a></div>\n<h1>")
                + utf8(title) + utf8(u8"</h1>\n<p class=\"item-desc\"><span>简介：</span>") + utf8(synopsis)
                + utf8(u8"<a class=\"js-close\" href=\"#\">收起</a></p>\n"));
}

inline std::string filmSources()
{
    return crlf(u8R"(<div class="sites">站点排序</div>
<div class="list">
<a data-daochu="to=youku" class="ea-site" href="http://v.youku.example/f1.html">优酷视频<span></span></a>
<a data-daochu="to=qq" class="ea-site" href="http://v.qq.example/f1.html">腾讯视频</a>
<a data-daochu="to=iqiyi" class="ea-site" href="http://www.iqiyi.example/f1.html">爱奇艺</a>
</div>
)");
}

inline std::string seriesEpisodes()
{
    return crlf(u8R"(<div class="num-tab-main g-clear js-tab">
<a data-num="1" data-daochu="to=qq" href="http://v.qq.example/e1.html">1</a>
<a data-num="2" data-daochu="to=qq" href="http://v.qq.example/e2.html">2</a>
</div>
)");
}

inline std::string varietyEpisodes()
{
    return crlf(u8R"(<ul class="list w-newfigure-list g-clear js-year-page">
<li class="w-newfigure"><a title='第1期 开场' data-daochu="to=mgtv" href='http://v.mgtv.example/v1.html'><img><span class='w-newfigure-hint'>2026-07-01</span></a></li>
<li class="w-newfigure"><a title='第2期' data-daochu="to=mgtv" href='http://v.mgtv.example/v2.html'><img><span class='w-newfigure-hint'></span></a></li>
</ul>
<div class="content">more</div>
)");
}

// A search page in the main layout: two entries of different categories.
inline std::string searchMainPage()
{
    return crlf(u8R"(<html><body>
<div class="result-figure index-dianying"><div class="m-mainpic g-clear">
<a class="b-mainpic" href="http://www.example/m/abc.html"><i class="g-playicon js-playicon"></i>
<img src="http://p.example/s1.jpg" alt="霸王别姬"></a></div></div>
<div class="result-figure index-zongyi"><div class="m-mainpic g-clear">
<a class="b-mainpic" href="/va/xyz.html"><i class="g-playicon js-playicon"></i>
<img src="http://p.example/s2.jpg" alt="快乐大本营"></a></div></div>
<div class="b-sfigure-list js-sfigure-ul g-clear"><a href='/never.html' data-src='x' title='not used'></a></div>分页
</body></html>
)");
}

// A search page in the fallback layout only; an entry outside the marked stretch is ignored.
inline std::string searchFallbackPage()
{
    return crlf(u8R"(<html><body>
<a href='/outside.html' data-src='http://p.example/o.jpg' title='外面'></a>
<ul class="b-sfigure-list js-sfigure-ul g-clear">
<li><a href='http://www.example/tv/1.html' class='js-link'><img data-src='http://p.example/f1.jpg'></a><p title='琅琊榜'>琅琊榜</p></li>
<li><a href='' class='js-link'><img data-src=''></a><p title=''></p></li>
</ul>
<div class="page">分页</div>
</body></html>
)");
}

} // namespace fixtures

// Printing of the records, for readable test failures.
inline void PrintTo(const ListItem& item, std::ostream* out)
{
    *out << "{category=" << item.category << " title=" << item.title << " poster=" << item.posterUrl
         << " detail=" << item.detailUrl << "}";
}
inline void PrintTo(const Episode& episode, std::ostream* out)
{
    *out << "{name=" << episode.name << " url=" << episode.url << "}";
}
