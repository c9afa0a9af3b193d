#pragma once

// What the pages and the main form share of the main window's form: its controls' names (the
// form's own), the tab control's pages, the paging limit and the sizes of the pictures that show
// posters. Written here once; code names a control by its constant, so a wrong name does not
// compile.
namespace form {

// Directly on the window.
inline constexpr const char* notice = "透明标签_提示";
inline constexpr const char* searchButton = "超级按钮_搜索";
inline constexpr const char* minimizeMark = "标签1";
inline constexpr const char* suggestions = "列表框1";
inline constexpr const char* searchBox = "编辑框_搜索";
inline constexpr const char* pages = "高级选择夹1"; // the tab control that holds the three pages
inline constexpr const char* playerButton = "超级按钮2";
inline constexpr const char* libraryButton = "超级按钮1";
inline constexpr const char* seriesLink = "超级链接框_电视剧";
inline constexpr const char* filmsLink = "超级链接框_电影";
inline constexpr const char* animationLink = "超级链接框_动漫";
inline constexpr const char* varietyLink = "超级链接框_综艺";
inline constexpr const char* exitMark = "透明标签_退出";
inline constexpr const char* logo = "透明标签39";
inline constexpr const char* searchPageButton = "超级按钮3";

// The browse page.
inline constexpr const char* browsePanel = "图片框1";
inline constexpr const char* tileTitle = "标签_剧名"; // the template of the tiles' titles
inline constexpr const char* tile = "画板";           // the template of the tiles
inline constexpr const char* jumpLink = "超级链接框7";
inline constexpr const char* pageLabel = "透明标签26";
inline constexpr const char* jumpBox = "编辑框_跳页";
inline constexpr const char* previousLink = "超级链接框1";
inline constexpr const char* nextLink = "超级链接框2";

// The player page.
inline constexpr const char* playerPanel = "图片框3";
inline constexpr const char* sourcePanel = "图片框5";
inline constexpr const char* sourceLabel = "透明标签2";
inline constexpr const char* sources = "组合框1";
inline constexpr const char* browser = "超文本浏览框1";
inline constexpr const char* episodes = "超级列表框_列表";
inline constexpr const char* synopsis = "简介";
inline constexpr const char* poster = "海报";

// The search page.
inline constexpr const char* searchPanel = "图片框2";
inline constexpr const char* resultTile = "图片_搜索";  // the template of the results' posters
inline constexpr const char* resultTitle = "标签_搜索"; // the template of the results' titles

// The tab control's pages.
inline constexpr int libraryPage = 0;
inline constexpr int playerPage = 1;
inline constexpr int searchPage = 2;

// The paging limit of a category: not read from the page count shown.
inline constexpr int lastPage = 24;

// The sizes of the pictures that show posters.
struct PictureSize {
    int width;
    int height;
};
inline constexpr PictureSize tileSize{95, 128};
inline constexpr PictureSize resultTileSize{135, 85};
inline constexpr PictureSize posterSize{216, 200};

} // namespace form
