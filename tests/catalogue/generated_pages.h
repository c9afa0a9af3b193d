#pragma once

// Generated catalogue pages of realistic size, and hostile ones, as page text (code page 936, the
// form the scrapers search). The benchmark times the scrapers on them; the tests compare guarded
// and unguarded scans on smaller ones.

#include <cstddef>
#include <string>

namespace generated {

// Page furniture around the lists: navigation links and script, with the attributes a real page
// carries, so the text is not trivially skipped.
inline std::string furniture(std::size_t bytes, const std::string& lineEnd = "\r\n")
{
    std::string text;
    for (int n = 0; text.size() < bytes; ++n) {
        const std::string k = std::to_string(n);
        text += "<li class=\"nav-li\"><a class=\"nav-link js-nav\" data-tongji=\"nav_" + k
                + "\" href=\"/channel/" + k + ".html\" title=\"频道" + k + "\">频道" + k + "</a></li>" + lineEnd;
        text += "<script type=\"text/javascript\">var conf" + k + " = {\"id\": " + k
                + ", \"src\": \"//s.example/js/m" + k + ".js\", \"async\": true};</script>" + lineEnd;
    }
    return text;
}

inline std::string listEntry(int n, const std::string& lineEnd)
{
    const std::string k = std::to_string(n);
    return "<li class=\"item\"><a class=\"js-tongjic\" data-tongji=\"list_" + k + "\" href=\"/m/gRVmaH7nRH" + k
           + ".html\" target=\"_blank\">" + lineEnd + "<div class=\"cover g-playicon\"><img src=\"http://p1.example/t01"
           + k + "a7b3c.jpg\" data-src=\"http://p1.example/t01" + k + "a7b3c.jpg\" alt=\"影片" + k
           + "\"><span class=\"hint\">2026</span><span class=\"pay\">VIP</span></div>" + lineEnd
           + "<div class=\"detail\"><p class=\"title g-clear\"><span class=\"s1\">影片名称" + k + "</span>" + lineEnd
           + "<span class=\"s2\">8." + std::to_string(n % 10) + "</span></p>" + lineEnd
           + "<p class=\"star\">主演：演员甲 演员乙 演员丙 演员丁</p></div></a></li>" + lineEnd;
}

// A list page of 30 entries between its markers, about 137 KB.
inline std::string listPage(const std::string& lineEnd = "\r\n", std::size_t bytes = 137 * 1024)
{
    std::string entries;
    for (int n = 0; n < 30; ++n)
        entries += listEntry(n, lineEnd);
    const std::string list = "<div class=\"b-listtab-main\"><ul class=\"list g-clear\">" + lineEnd + entries
                             + "</ul></div>" + lineEnd + "<div class=\"ew-page\"><a>分页</a></div>" + lineEnd;
    const std::size_t around = bytes > list.size() ? bytes - list.size() : 0;
    return "<html><head>" + furniture(around * 2 / 3, lineEnd) + "</head><body>" + lineEnd + list
           + furniture(around / 3, lineEnd) + "</body></html>" + lineEnd;
}

enum class DetailKind { film, series, variety };

// A detail page with its head and a film's 4 sites, 60 series episodes or 60 variety episodes,
// about 120 KB.
inline std::string detailPage(DetailKind kind, std::size_t bytes = 120 * 1024)
{
    std::string head = "<div class=\"top-list\"><div>大海报</div><a href=\"http://v.example/play/1.html\" "
                       "class=\"g-playicon\" data-daochu=\"to=a\"><img src=\"http://p.example/big.jpg\"></a></div>\r\n"
                       "<h1>影片名称</h1>\r\n<p class=\"item-desc\"><span>简介：</span>一段很长的简介文字。"
                       "<a class=\"js-open\" href=\"#\">展开</a></p>\r\n";
    std::string list;
    if (kind == DetailKind::film) {
        list = "<div>站点排序</div>\r\n";
        for (int n = 0; n < 4; ++n)
            list += "<a data-daochu=\"to=site" + std::to_string(n) + "\" class=\"ea-site\" href=\"http://v.site" + std::to_string(n)
                    + ".example/play.html\">站点" + std::to_string(n) + "</a>\r\n";
    } else if (kind == DetailKind::series) {
        list = "<div class=\"num-tab-main g-clear js-tab\">\r\n";
        for (int n = 1; n <= 60; ++n)
            list += "<a data-num=\"" + std::to_string(n) + "\" data-daochu=\"to=qq\" href=\"http://v.qq.example/x/cover/e"
                    + std::to_string(n) + ".html\">" + std::to_string(n) + "</a>\r\n";
        list += "</div>\r\n";
    } else {
        list = "<ul class=\"list w-newfigure-list g-clear js-year-page\">\r\n";
        for (int n = 1; n <= 60; ++n)
            list += "<li class=\"w-newfigure\"><a title='第" + std::to_string(n) + "期' data-daochu=\"to=mgtv\" "
                    "href='http://v.mgtv.example/v" + std::to_string(n) + ".html'><img src='http://p.example/v.jpg'>"
                    "<span class='w-newfigure-hint'>2026-07-" + std::to_string(n % 28 + 1) + "</span></a></li>\r\n";
        list += "</ul>\r\n<div class=\"content\"></div>\r\n";
    }
    list += "<div class=\"p-body-wrap\"></div>\r\n";
    const std::size_t around = bytes > head.size() + list.size() ? bytes - head.size() - list.size() : 0;
    return "<html><head>" + furniture(around / 2) + "</head><body>\r\n" + head + list + furniture(around / 2)
           + "</body></html>\r\n";
}

inline std::string searchEntry(int n, bool complete)
{
    static const char* const categories[] = {"dianying", "dianshi", "dongman", "zongyi"};
    const std::string k = std::to_string(n);
    return std::string("<div class=\"result-figure index-") + categories[n % 4]
           + "\" data-tongji=\"s_" + k + "\"><div class=\"m-mainpic g-clear\">\r\n<a class=\"b-mainpic js-tongjic\" href=\"http://www.example/m/"
           + k + ".html\" target=\"_blank\"><i class=\"g-playicon js-playicon\"></i>\r\n<img src=\"http://p.example/s"
           + k + ".jpg\" " + (complete ? "alt=\"结果" + k + "\"" : "data-title=\"结果" + k + "\"")
           + "></a></div>\r\n<div class=\"m-description\"><p>类型：剧情 地区：内地 年代：2026</p></div></div>\r\n";
}

// A search page with 20 main-layout entries, about 130 KB.
inline std::string searchPage(std::size_t bytes = 130 * 1024)
{
    std::string entries;
    for (int n = 0; n < 20; ++n)
        entries += searchEntry(n, true);
    const std::size_t around = bytes > entries.size() ? bytes - entries.size() : 0;
    return "<html><head>" + furniture(around / 2) + "</head><body>\r\n" + entries + furniture(around / 2)
           + "</body></html>\r\n";
}

// A search page of `bytes` made of entries that never complete the main pattern (no alt
// attribute), after `completeFirst` complete ones.
inline std::string hostileSearchPage(std::size_t bytes, int completeFirst = 0)
{
    std::string text = "<html><body>\r\n";
    for (int n = 0; n < completeFirst; ++n)
        text += searchEntry(n, true);
    for (int n = completeFirst; text.size() < bytes; ++n)
        text += searchEntry(n, false);
    return text + "</body></html>\r\n";
}

} // namespace generated
