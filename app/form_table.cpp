/*
 * Describes the main window's controls as a constant table that the window loader walks in order,
 * creating each control and then applying its place, texts, colours, picture and visibility. A
 * control inside a container names that container, and the loader looks it up by name, so each
 * container comes before the controls inside it: the tab control before its three page panels, and
 * each panel before its contents. A second table names the Tab stops, and the loader looks each
 * one up among the created controls. Both tables are handed out as spans over these
 * namespace-scope arrays, which live for the whole run.
 */
#include "app/form_table.h"

#include <array>

#include "views/form_names.h"

using ui::BorderStyle;
using ui::ControlKind;

namespace {

// Shared by the failure notice and the tab control, so their text matches.
const ui::Font pageFont{"SimSun", 12, false};
// Used only by the logo label.
const ui::Font logoFont{"Brush Script", 16, true};
// Used only by the synopsis edit box on the player page.
const ui::Font synopsisFont{"Microsoft YaHei", 12, false};

// Text colour of both edit boxes in the table. One is the search box. The other is the jump box,
// in the browse page's bottom row between the page label (584 to 730) and the 跳转 link (812 to
// 844).
constexpr ui::Color searchTextColor = 0xC06000;
// Text colour of the two hidden title labels, one on the browse page and one on the search page.
constexpr ui::Color titleColor = 0x8080C0;
// Text colour of the failure notice alone.
constexpr ui::Color noticeColor = 0xFFB347;

// The numbers line controls up edge to edge. The page buttons start at 107, 224 and 342 and are
// each 112 wide, and the tab control also starts at 107. The notice spans 462 to 986, between the
// last page button's right edge at 454 and the search box at 994. The suggestion list starts at
// 61, where the search box (37 plus 24) ends. On the player page the browser ends at 825, where
// poster and synopsis begin. The synopsis ends at 1041, where the episode list begins, and at 583,
// where the source panel begins.
const std::array controls{
    // Directly on the window.
    // The failure notice: in the free stretch of the top strip, between the page buttons and the
    // search box, so it covers no control; hidden until a load fails.
    ControlSpec{.name = form::notice, .kind = ControlKind::TransparentLabel, .left = 462, .top = 33, .width = 524,
                .height = 28, .hidden = true, .textColor = noticeColor, .font = pageFont},
    ControlSpec{.name = form::searchButton, .kind = ControlKind::Button, .left = 1288, .top = 38, .width = 48,
                .height = 24, .caption = "搜索"},
    ControlSpec{.name = form::minimizeMark, .kind = ControlKind::Label, .left = 1304, .top = 2, .width = 17,
                .height = 22, .caption = "—", .textColor = 0xFFFFFF, .accessibleName = "最小化"},
    ControlSpec{.name = form::suggestions, .kind = ControlKind::ListBox, .left = 993, .top = 61, .width = 280,
                .height = 147, .hidden = true, .accessibleName = "搜索建议"},
    ControlSpec{.name = form::searchBox, .kind = ControlKind::EditBox, .left = 994, .top = 37, .width = 280,
                .height = 24, .textColor = searchTextColor, .backColor = 0x231D23, .border = BorderStyle::Single,
                .accessibleName = "搜索"},
    ControlSpec{.name = form::pages, .kind = ControlKind::TabControl, .left = 107, .top = 68, .width = 1250,
                .height = 622, .font = pageFont},
    ControlSpec{.name = form::playerButton, .kind = ControlKind::Button, .left = 224, .top = 25, .width = 112,
                .height = 40, .caption = "播放器"},
    ControlSpec{.name = form::libraryButton, .kind = ControlKind::Button, .left = 107, .top = 25, .width = 112,
                .height = 40, .caption = "片库"},
    ControlSpec{.name = form::seriesLink, .kind = ControlKind::HyperlinkLabel, .left = 20, .top = 72, .width = 71,
                .height = 36, .caption = "电视剧"},
    ControlSpec{.name = form::filmsLink, .kind = ControlKind::HyperlinkLabel, .left = 20, .top = 110, .width = 71,
                .height = 36, .caption = "电影"},
    ControlSpec{.name = form::animationLink, .kind = ControlKind::HyperlinkLabel, .left = 20, .top = 148, .width = 71,
                .height = 36, .caption = "动漫"},
    ControlSpec{.name = form::varietyLink, .kind = ControlKind::HyperlinkLabel, .left = 20, .top = 186, .width = 71,
                .height = 36, .caption = "综艺"},
    ControlSpec{.name = form::exitMark, .kind = ControlKind::TransparentLabel, .left = 1304, .top = 3, .width = 53,
                .height = 21, .accessibleName = "退出"},
    ControlSpec{.name = form::logo, .kind = ControlKind::TransparentLabel, .left = 21, .top = 27, .width = 80,
                .height = 40, .caption = "Zorvane", .textColor = 0xFFFFFF, .font = logoFont},
    ControlSpec{.name = form::searchPageButton, .kind = ControlKind::Button, .left = 342, .top = 25, .width = 112,
                .height = 40, .caption = "搜索"},

    // Page 0, the browse page.
    ControlSpec{.name = form::browsePanel, .kind = ControlKind::PictureBox, .container = form::pages, .tabPage = 0,
                .left = 0, .top = 0, .width = 1256, .height = 620, .picture = FormPicture::PageBackground},
    ControlSpec{.name = form::tileTitle, .kind = ControlKind::TransparentLabel, .container = form::browsePanel,
                .left = 9, .top = 167, .width = 95, .height = 32, .caption = "暂无", .hidden = true,
                .textColor = titleColor},
    ControlSpec{.name = form::tile, .kind = ControlKind::PictureBox, .container = form::browsePanel, .left = 13,
                .top = 27, .width = form::tileSize.width, .height = form::tileSize.height, .hidden = true,
                .picture = FormPicture::Placeholder},
    ControlSpec{.name = form::jumpLink, .kind = ControlKind::HyperlinkLabel, .container = form::browsePanel,
                .left = 812, .top = 568, .width = 32, .height = 24, .caption = "跳转"},
    ControlSpec{.name = form::pageLabel, .kind = ControlKind::TransparentLabel, .container = form::browsePanel,
                .left = 584, .top = 572, .width = 146, .height = 24, .textColor = 0xFF8000},
    ControlSpec{.name = form::jumpBox, .kind = ControlKind::EditBox, .container = form::browsePanel, .left = 742,
                .top = 568, .width = 56, .height = 24, .textColor = searchTextColor, .backColor = 0x413C44,
                .border = BorderStyle::Single, .accessibleName = "跳转页码"},
    ControlSpec{.name = form::previousLink, .kind = ControlKind::HyperlinkLabel, .container = form::browsePanel,
                .left = 408, .top = 568, .width = 72, .height = 24, .caption = "上一页"},
    ControlSpec{.name = form::nextLink, .kind = ControlKind::HyperlinkLabel, .container = form::browsePanel,
                .left = 480, .top = 568, .width = 88, .height = 24, .caption = "下一页"},

    // Page 1, the player page.
    ControlSpec{.name = form::playerPanel, .kind = ControlKind::PictureBox, .container = form::pages, .tabPage = 1,
                .left = 0, .top = -3, .width = 1300, .height = 627, .picture = FormPicture::PageBackground},
    ControlSpec{.name = form::sourcePanel, .kind = ControlKind::PictureBox, .container = form::playerPanel, .left = 826,
                .top = 583, .width = 216, .height = 37, .backColor = 0xFFFFFF, .border = BorderStyle::Single},
    ControlSpec{.name = form::sourceLabel, .kind = ControlKind::TransparentLabel, .container = form::sourcePanel,
                .left = 8, .top = -1, .width = 42, .height = 32, .caption = "播放源：", .textColor = 0x000000},
    ControlSpec{.name = form::sources, .kind = ControlKind::ComboBox, .container = form::sourcePanel, .left = 60,
                .top = 6, .width = 150, .height = 20, .accessibleName = "播放源"},
    ControlSpec{.name = form::browser, .kind = ControlKind::WebBrowser, .container = form::playerPanel, .left = 3,
                .top = 9, .width = 822, .height = 611, .accessibleName = "播放器"},
    ControlSpec{.name = form::episodes, .kind = ControlKind::ListView, .container = form::playerPanel, .left = 1041,
                .top = 8, .width = 211, .height = 612, .accessibleName = "播放列表"},
    ControlSpec{.name = form::synopsis, .kind = ControlKind::EditBox, .container = form::playerPanel, .left = 825,
                .top = 176, .width = 216, .height = 407, .caption = "暂无", .disabled = true, .textColor = 0x000000,
                .backColor = 0xFFFFFF, .font = synopsisFont, .border = BorderStyle::Sunken, .accessibleName = "简介"},
    ControlSpec{.name = form::poster, .kind = ControlKind::PictureBox, .container = form::playerPanel, .left = 825,
                .top = 8, .width = form::posterSize.width, .height = form::posterSize.height,
                .border = BorderStyle::Sunken, .picture = FormPicture::Placeholder, .accessibleName = "海报"},

    // Page 2, the search page.
    ControlSpec{.name = form::searchPanel, .kind = ControlKind::PictureBox, .container = form::pages, .tabPage = 2,
                .left = 0, .top = 1, .width = 1256, .height = 620, .picture = FormPicture::PageBackground},
    ControlSpec{.name = form::resultTile, .kind = ControlKind::PictureBox, .container = form::searchPanel, .left = 11,
                .top = 8, .width = form::resultTileSize.width, .height = form::resultTileSize.height, .hidden = true,
                .picture = FormPicture::Placeholder},
    ControlSpec{.name = form::resultTitle, .kind = ControlKind::TransparentLabel, .container = form::searchPanel,
                .left = 14, .top = 102, .width = 135, .height = 51, .caption = "剧名", .hidden = true,
                .textColor = titleColor},
};

// The left strip's categories, the page buttons, the search box and its button, the tile grid, the
// paging links and the jump box, the player page's source box and episode list, then the two marks
// in the top right corner. Tab skips what is hidden or disabled.
const std::array tabOrder{
    form::seriesLink, form::filmsLink, form::animationLink, form::varietyLink,
    form::libraryButton, form::playerButton, form::searchPageButton,
    form::searchBox, form::searchButton,
    form::tile,
    form::previousLink, form::nextLink, form::jumpBox, form::jumpLink,
    form::sources, form::episodes,
    form::minimizeMark, form::exitMark,
};

} // namespace

// The span covers the whole array in written order, which is the order the loader creates the
// controls in. Only the three page panels set tabPage, to 0, 1 and 2; every other control keeps
// -1. The category links stand 38 apart (72, 110, 148, 186) with height 36, leaving a gap of 2.
std::span<const ControlSpec> formControls() { return controls; }

// Each name here must also be an entry of the control table, since the loader looks every stop up
// by name.
std::span<const char* const> formTabOrder() { return tabOrder; }
