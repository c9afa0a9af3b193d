/*
 * Builds every HTML page and the suggestion script the catalogue service returns, as plain strings
 * with CR LF line ends. Detail, list and search pages reproduce the class names and text markers
 * that the scrapers look for. Addresses are formed from the service's base and a title's id, and
 * findVideo parses them back, so videoAddress and findVideo must agree on the
 * "/v/<id>/<number>.html" shape. Titles, synopses and labels go through htmlEscape before they
 * enter markup.
 */
#include "html_pages.h"

#include <algorithm>
#include <cstdio>
#include <regex>

namespace {

// The scrapers' patterns need a carriage return at some line ends; every line ends in CR LF.
constexpr const char* crlf = "\r\n";

// The title is escaped and the body is left open; the caller closes it with foot.
std::string head(const std::string& pageTitle)
{
    return std::string("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>") + htmlEscape(pageTitle) +
           "</title></head>\r\n<body>\r\n";
}

const char* foot = "</body></html>\r\n";

// Anything other than the three named categories is labelled 综艺.
std::string categoryName(const std::string& category)
{
    if (category == "dianying")
        return "电影";
    if (category == "dianshi")
        return "电视剧";
    if (category == "dongman")
        return "动漫";
    return "综艺";
}

// One decimal place, e.g. 7 gives "7.0".
std::string scoreText(double score)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", score);
    return text;
}

// number is 1-based, so episode 1 reads sites[0] for a film or varietyEpisodes[0] for a variety
// show; callers pass 1 to videoCount(). Series and animation get "第N集".
std::string episodeLabel(const CatalogueTitle& title, int number)
{
    if (title.category == "dianying")
        return title.sites[static_cast<std::size_t>(number - 1)];
    if (title.category == "zongyi")
        return title.varietyEpisodes[static_cast<std::size_t>(number - 1)].name;
    return "第" + std::to_string(number) + "集";
}

// The head block: big poster linking the play address, the heading with a CR right after </h1>,
// and the synopsis after "简介：</span>".
std::string detailHead(const std::string& base, const CatalogueTitle& t)
{
    // A title without videos gets an empty href on its big poster.
    const std::string playUrl = t.videoCount() > 0 ? videoAddress(base, t, 1) : std::string();
    std::string page;
    page += "<div class=\"s-top g-clear\">\r\n<div class=\"s-top-left\">\r\n<!-- 大海报 -->\r\n";
    page += "<a class=\"g-playicon s-cover-img\" href=\"" + htmlEscape(playUrl) + "\"><img src=\"" +
            posterAddress(base, t) + "\" alt=\"" + htmlEscape(t.title) + "\"></a>\r\n</div>\r\n";
    page += "<div class=\"s-top-info\">\r\n<div class=\"title-left g-clear\"><h1>" + htmlEscape(t.title) + "</h1>\r\n";
    page += "<span class=\"tag\">" + categoryName(t.category) + "</span><span class=\"s\">" + scoreText(t.score) +
            "</span></div>\r\n";
    page += "<p class=\"item-desc\"><span>简介：</span>" + htmlEscape(t.synopsis) + "</p>\r\n</div>\r\n</div>\r\n";
    return page;
}

// Films: one link per play site between "站点排序" and "p-body-wrap".
std::string filmSources(const std::string& base, const CatalogueTitle& t)
{
    std::string page = "<div class=\"top-list-zd g-clear\"><span class=\"txt\">站点排序</span>\r\n";
    for (int k = 1; k <= t.videoCount(); ++k)
        page += "<a data-daochu=\"to=site" + std::to_string(k) + "\" class=\"ea-site\" href=\"" +
                htmlEscape(videoAddress(base, t, k)) + "\">" + htmlEscape(episodeLabel(t, k)) + "</a>\r\n";
    return page + "</div>\r\n";
}

// Series and animation: one link per episode between "num-tab-main g-clear js-tab" and "p-body-wrap".
std::string seriesEpisodes(const std::string& base, const CatalogueTitle& t)
{
    std::string page = "<div class=\"num-tab-main g-clear js-tab\">\r\n";
    for (int k = 1; k <= t.videoCount(); ++k)
        page += "<a data-daochu=\"to=ep" + std::to_string(k) + "\" class=\"num\" href=\"" +
                htmlEscape(videoAddress(base, t, k)) + "\">" + std::to_string(k) + "</a>\r\n";
    return page + "</div>\r\n";
}

// Variety shows: dated episodes between "list w-newfigure-list g-clear js-year-page" and the first
// "content" after it, so nothing in the list may spell that word.
std::string varietyEpisodes(const std::string& base, const CatalogueTitle& t)
{
    std::string page = "<ul class=\"list w-newfigure-list g-clear js-year-page\">\r\n";
    for (int k = 1; k <= t.videoCount(); ++k)
        page += "<li class='w-newfigure' title='" + htmlEscape(episodeLabel(t, k)) + "'><a href='" +
                htmlEscape(videoAddress(base, t, k)) + "' class='js-link'><span class='w-newfigure-hint'>" +
                htmlEscape(t.varietyEpisodes[static_cast<std::size_t>(k - 1)].date) + "</span></a></li>\r\n";
    return page + "</ul>\r\n";
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Main results link to the detail page and carry the synopsis in m-info.
std::string mainSearchEntry(const std::string& base, const CatalogueTitle& t)
{
    const std::string detail = base + "/m/" + t.id + ".html";
    return "<div class=\"result-figure index-" + t.category + " g-clear\">\r\n<div class=\"b-mainpic\"><a href=\"" +
           detail + "\" class=\"g-playicon js-playicon\"><img src=\"" + posterAddress(base, t) + "\" alt=\"" +
           htmlEscape(t.title) + "\"></a></div>\r\n<div class=\"m-info\"><h3>" + htmlEscape(t.title) +
           "</h3>\r\n<p>" + htmlEscape(t.synopsis) + "</p></div>\r\n</div>\r\n";
}

// Fallback entries put the poster in data-src and leave alt empty.
std::string fallbackSearchEntry(const std::string& base, const CatalogueTitle& t)
{
    return "<li class='b-sfigure'><a href='" + base + "/m/" + t.id + ".html' class='js-link'><img data-src='" +
           posterAddress(base, t) + "' alt=''></a><p title='" + htmlEscape(t.title) + "'>" + htmlEscape(t.title) +
           "</p></li>\r\n";
}

} // namespace

// Escapes the five markup characters; every other byte, UTF-8 included, passes unchanged.
std::string htmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string videoAddress(const std::string& base, const CatalogueTitle& title, int number)
{
    return base + "/v/" + title.id + "/" + std::to_string(number) + ".html";
}

std::string posterAddress(const std::string& base, const CatalogueTitle& title)
{
    // The extension is the title's poster format, which the service's poster route accepts only as
    // png, jpg or gif.
    return base + "/poster/" + title.id + "." + title.posterFormat;
}

std::string indexPage(const Catalogue& catalogue)
{
    std::string page = head("本地片库");
    page += "<h1>本地片库</h1>\r\n<ul>\r\n";
    // Links are relative and carry the filter parameters with "&" written as "&amp;"; the number
    // shown is the category's title count.
    for (const auto& category : Catalogue::categories())
        page += "<li><a href=\"/" + category + "/list?rank=rankhot&amp;cat=all&amp;area=all&amp;act=all&amp;year=all&amp;pageno=1\">" +
                categoryName(category) + "</a> (" + std::to_string(catalogue.titles(category).size()) + ")</li>\r\n";
    return page + "</ul>\r\n" + foot;
}

std::string listPage(const Catalogue& catalogue, const std::string& base, const std::string& category, int page)
{
    const auto& titles = catalogue.titles(category);
    // Pages round up: one title past a full page makes one more page, and an empty category has
    // zero pages.
    const int pages = static_cast<int>((titles.size() + listPageSize - 1) / listPageSize);
    std::string html = head(categoryName(category) + " 第" + std::to_string(page) + "页");
    html += "<div class=\"b-listtab-main\">\r\n<ul class=\"list g-clear\">\r\n";
    // A page outside 1..pages gives an empty list, while the footer still reports the requested
    // page and the total.
    if (page >= 1 && page <= pages) {
        const std::size_t first = static_cast<std::size_t>(page - 1) * listPageSize;
        const std::size_t last = std::min(titles.size(), first + listPageSize);
        for (std::size_t i = first; i < last; ++i) {
            const auto& t = titles[i];
            html += "<li class=\"item\"><a class=\"js-tongjic\" href=\"/m/" + t.id + ".html\"><div class=\"cover g-playicon\">"
                    "<img src=\"" + posterAddress(base, t) + "\"></div><div class=\"detail\"><p class=\"title g-clear\">"
                    "<span class=\"s1\">" + htmlEscape(t.title) + "</span>\r\n<span class=\"s2\">" + scoreText(t.score) +
                    "</span></p></div></a></li>\r\n";
        }
    }
    html += "</ul>\r\n</div>\r\n<div class=\"ew-page\">分页：第" + std::to_string(page) + "页，共" + std::to_string(pages) +
            "页</div>\r\n";
    return html + foot;
}

std::string detailPage(const std::string& base, const CatalogueTitle& t)
{
    std::string page = head(t.title);
    page += detailHead(base, t);
    if (t.category == "dianying")
        page += filmSources(base, t);
    else if (t.category == "zongyi")
        page += varietyEpisodes(base, t);
    else
        page += seriesEpisodes(base, t);
    // This block follows every episode list, giving the end marker "p-body-wrap" and, for variety
    // shows, the "content" that closes their list.
    page += "<div class=\"p-body-wrap\">\r\n<div class=\"content\"><p>" + categoryName(t.category) + " · 评分 " +
            scoreText(t.score) + "</p></div>\r\n</div>\r\n";
    return page + foot;
}

std::string searchPage(const Catalogue& catalogue, const std::string& base, const std::string& keyword)
{
    std::vector<const CatalogueTitle*> byTitle, bySynopsis;
    for (const auto* t : catalogue.all()) {
        // A title matching in both title and synopsis counts once, as a title match; an empty
        // keyword matches every title.
        if (contains(t->title, keyword))
            byTitle.push_back(t);
        else if (contains(t->synopsis, keyword))
            bySynopsis.push_back(t);
    }
    // Best ranked first, so that every category shows among the first results.
    const auto byRank = [](const CatalogueTitle* a, const CatalogueTitle* b) { return a->rank < b->rank; };
    // stable_sort keeps catalogue order among equal ranks.
    std::stable_sort(byTitle.begin(), byTitle.end(), byRank);
    std::stable_sort(bySynopsis.begin(), bySynopsis.end(), byRank);
    std::string page = head("搜索 " + keyword);
    page += "<form action=\"/index.php\"><input name=\"kw\" value=\"" + htmlEscape(keyword) + "\"></form>\r\n";
    // Synopsis-only matches are shown only when no title matches, and each list is cut to
    // listPageSize entries.
    if (!byTitle.empty()) {
        page += "<div class=\"m-search-result\">\r\n";
        for (std::size_t i = 0; i < byTitle.size() && i < listPageSize; ++i)
            page += mainSearchEntry(base, *byTitle[i]);
        page += "</div>\r\n";
    } else if (!bySynopsis.empty()) {
        page += "<p>相关视频</p>\r\n<ul class=\"b-sfigure-list js-sfigure-ul g-clear\">\r\n";
        for (std::size_t i = 0; i < bySynopsis.size() && i < listPageSize; ++i)
            page += fallbackSearchEntry(base, *bySynopsis[i]);
        page += "</ul>\r\n<div class=\"ew-page\">分页</div>\r\n";
    } else {
        page += "<p class=\"no-result\">没有找到与“" + htmlEscape(keyword) + "”相关的视频</p>\r\n";
    }
    return page + foot;
}

std::vector<std::string> suggestionsFor(const Catalogue& catalogue, const std::string& keyword)
{
    std::vector<std::string> starting, containing;
    // Unlike search, an empty keyword gives no suggestions.
    if (keyword.empty())
        return {};
    for (const auto* t : catalogue.all()) {
        if (t->title.rfind(keyword, 0) == 0)
            starting.push_back(t->title);
        else if (contains(t->title, keyword))
            containing.push_back(t->title);
    }
    // Prefix matches come first, then other containing titles, at most ten in all; equal titles
    // are not merged.
    starting.insert(starting.end(), containing.begin(), containing.end());
    if (starting.size() > 10)
        starting.resize(10);
    return starting;
}

std::string suggestionAnswer(const std::vector<std::string>& suggestions)
{
    // E.g. {"A", "B"} gives window.sug({s:["A","B"]});.
    std::string answer = "window.sug({s:[";
    for (std::size_t i = 0; i < suggestions.size(); ++i) {
        std::string s = suggestions[i];
        // A quote inside a suggestion would split it in two on the client.
        s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
        if (i != 0)
            answer += ',';
        answer += '"';
        answer += s;
        answer += '"';
    }
    return answer + "]});";
}

const CatalogueTitle* findVideo(const Catalogue& catalogue, const std::string& address, int& number)
{
    // regex_search rather than a full match, so the shape is found inside a full address with host
    // and query, as the parse page passes it.
    static const std::regex shape(R"(/v/([a-z]{2}[0-9]+)/([0-9]{1,6})\.html)");
    std::smatch m;
    if (!std::regex_search(address, m, shape))
        return nullptr;
    const CatalogueTitle* t = catalogue.find(m[1].str());
    // At most six digits, so stoi cannot overflow; number is set even when the title is unknown or
    // the number is out of range, but nullptr is returned then.
    number = std::stoi(m[2].str());
    if (t == nullptr || number < 1 || number > t->videoCount())
        return nullptr;
    return t;
}

std::string videoPage(const CatalogueTitle& title, int number)
{
    const std::string caption = title.title + " · " + episodeLabel(title, number);
    std::string page = head(caption);
    page += "<style>body{margin:0;background:#000;color:#eee;font-family:sans-serif}"
            "video{display:block;width:100%;height:90vh;object-fit:contain}p{margin:4px 8px}</style>\r\n";
    // Every episode plays the same sample file, served by the service's /media/sample.webm route.
    page += "<video src=\"/media/sample.webm\" autoplay muted loop playsinline></video>\r\n";
    page += "<p class=\"caption\">" + htmlEscape(caption) + "</p>\r\n";
    return page + foot;
}

std::string parsePage(const Catalogue& catalogue, const std::string& address)
{
    int number = 0;
    // An address with no known video gives a page naming it, still sent by the service with status
    // 200.
    if (const CatalogueTitle* t = findVideo(catalogue, address, number))
        return videoPage(*t, number);
    std::string page = head("解析");
    page += "<p class=\"no-video\">没有这个地址的视频：" + htmlEscape(address) + "</p>\r\n";
    return page + foot;
}

std::string errorPage(int status, const std::string& message)
{
    // errorPage(404, "x") uses "404" as both the title and the heading, with the escaped message
    // below.
    return head(std::to_string(status)) + "<h1>" + std::to_string(status) + "</h1>\r\n<p>" + htmlEscape(message) +
           "</p>\r\n" + foot;
}
