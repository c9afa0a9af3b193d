/*
 * Builds the main window from the form table and binds its events to the free handler functions of
 * the window frame and the pages. The loader first sets the window's own properties, then creates
 * the controls in table order, then sets the properties that only a few controls take. It binds
 * the window's events next and the controls' events last. Those later steps look controls up by
 * name, so they run only once every control exists. The window comes back unshown, and the
 * created, moved and size-changed handlers bound here fire when the start-up raises those events.
 */
#include "app/main_form.h"

#include "app/form_table.h"
#include "app/main_window_created.h"
#include "app/resources/form_pictures.h"
#include "app/window_frame.h"
#include "views/browse_page.h"
#include "views/form_names.h"
#include "views/player_page.h"
#include "views/search_page.h"

using ui::Control;
using ui::ControlKind;
using ui::Window;

namespace {

// Given to every hyperlink label that has no text colour of its own; none in the table sets one,
// so all six links take it.
constexpr ui::Color linkColor = 0xD0D0D8;

const Bytes& pictureFor(FormPicture picture)
{
    // Function-local static, so a control with no picture still gets a reference that outlives the
    // call.
    static const Bytes none;
    switch (picture) {
    case FormPicture::PageBackground: return pageBackgroundPicture();
    case FormPicture::Placeholder: return placeholderPicture();
    case FormPicture::None: break;
    }
    return none;
}

// A borderless window; its size comes from the form table's constants, 1359 by 685.
void setUpWindow(Window& window)
{
    window.setCaption("Zorvane");
    window.setBorder(ui::WindowBorder::None);
    window.setControlButtons(true);
    window.setMinMaxBoxes(true, true);
    window.setEscCloses(true);
    window.setBackColor(0x000000);
    window.setBackgroundPicture(windowBackgroundJpeg());
    window.setIcon(programIcon());
    window.setWidth(mainWindowWidth);
    window.setHeight(mainWindowHeight);
}

void createControl(Window& window, const ControlSpec& spec)
{
    // The container is looked up by name and must already exist, which the table's order provides.
    Control* container = spec.container != nullptr ? &window.control(spec.container) : nullptr;
    Control& control = window.addControl(spec.kind, spec.name, container);
    control.setTabPage(spec.tabPage);
    control.setBounds(spec.left, spec.top, spec.width, spec.height);
    // An edit box's caption field holds its content, so it goes in as text rather than as a
    // caption.
    if (spec.kind == ControlKind::EditBox)
        control.setText(spec.caption);
    else
        control.setCaption(spec.caption);
    std::optional<ui::Color> textColor = spec.textColor;
    // For example, the jump link sets no text colour and so ends up with linkColor; a label with
    // its own colour keeps it.
    if (!textColor && spec.kind == ControlKind::HyperlinkLabel)
        textColor = linkColor;
    control.setTextColor(textColor);
    control.setBackColor(spec.backColor);
    control.setFont(spec.font);
    control.setBorder(spec.border);
    control.setPicture(pictureFor(spec.picture));
    control.setVisible(!spec.hidden);
    control.setDisabled(spec.disabled);
    if (spec.accessibleName != nullptr)
        control.setAccessibleName(spec.accessibleName);
}

// Properties that only a few controls have.
void setUpSpecialControls(Window& window)
{
    window.control(form::jumpBox).setEditStyle(false, false, true, 2, ui::Alignment::Center);
    window.control(form::synopsis).setEditStyle(true, true, false, 0, ui::Alignment::Left);
    window.control(form::episodes).setColumns({{"播放列表：", 180}, {"", 0}});
    Control& tabs = window.control(form::pages);
    tabs.setPageCaptions({"片库", "播放", "搜索"});
    // Starts on the library page, the first of the three captions given above.
    tabs.setCurrentPage(form::libraryPage);
    // Enter in the jump box does what a press on 跳转 beside it does.
    window.control(form::jumpBox).setEnterActivates(form::jumpLink);
    window.control(form::notice).setAnnounces(true);
    std::vector<Control*> stops;
    // The stops are collected in formTabOrder's order, which becomes the order Tab moves in.
    for (const char* name : formTabOrder())
        stops.push_back(&window.control(name));
    window.keyboardFocus().setTabOrder(stops);
}

void onPress(Window& window, const char* name, std::function<void(Control&, int, int)> handler)
{
    // The adapter drops the press event's fourth argument, which none of these handlers uses.
    window.control(name).events.onLeftPress = [handler](Control& sender, int x, int y, int) { handler(sender, x, y); };
}

void onClick(Window& window, const char* name, void (*handler)())
{
    // Clicks call a plain function with no arguments, since these handlers need nothing from the
    // sender.
    window.control(name).events.onClicked = [handler](Control&) { handler(); };
}

void bindWindowEvents(Window& window)
{
    // Fires when the start-up raises the created event after loading, not when the window object
    // is made here.
    window.events.onCreated = [](Window&) { onMainWindowCreated(); };
    // Press, move and release on the window itself drive a drag; a move does nothing unless a
    // press has begun one.
    window.events.onLeftPress = [](Window&, int x, int y, int) { beginWindowDrag(x, y); };
    window.events.onMouseMove = [](Window&, int, int, int) { followWindowDrag(); };
    window.events.onLeftRelease = [](Window&, int, int, int) { endWindowDrag(); };
    // A double-click on the window enters the compact player, as a press on the "—" mark does.
    window.events.onDoubleClick = [](Window&, int, int, int) { enterCompactPlayer(); };
    window.events.onMoved = [](Window&) { onWindowMoved(); };
    window.events.onSizeChanged = [](Window&) { onWindowResized(); };
    window.events.onCanClose = [](Window&) { return confirmClose(); };
}

void bindCategoryLink(Window& window, const char* name, const char* slug)
{
    // The slug is copied into the handler, so each link carries its own category.
    std::string category = slug;
    onPress(window, name, [category](Control&, int, int) { selectCategory(category); });
}

void bindControlEvents(Window& window)
{
    onPress(window, form::minimizeMark, [](Control&, int, int) { enterCompactPlayer(); });
    onPress(window, form::exitMark, [](Control&, int, int) { confirmExit(); });
    window.control(form::exitMark).setAsksToClose(true);
    onClick(window, form::libraryButton, showLibraryPage);
    onClick(window, form::playerButton, showPlayerPage);
    onClick(window, form::searchPageButton, showSearchPage);
    bindCategoryLink(window, form::seriesLink, "dianshi");
    bindCategoryLink(window, form::filmsLink, "dianying");
    bindCategoryLink(window, form::animationLink, "dongman");
    bindCategoryLink(window, form::varietyLink, "zongyi");
    onPress(window, form::previousLink, [](Control&, int, int) { showPreviousPage(); });
    onPress(window, form::nextLink, [](Control&, int, int) { showNextPage(); });
    onPress(window, form::jumpLink, [](Control&, int, int) { jumpToPage(); });
    // openTitle receives the pressed control itself rather than its name.
    onPress(window, form::tile, [](Control& tile, int, int) { openTitle(tile); });
    window.control(form::sources).events.onItemSelected = [](Control&) { selectSource(); };
    onClick(window, form::episodes, playSelectedEpisode);
    Control& searchBox = window.control(form::searchBox);
    // Each edit of the search box refreshes the suggestions, and each key press goes to
    // searchKeyPressed with its key code.
    searchBox.events.onTextChanged = [](Control&) { refreshSuggestions(); };
    searchBox.events.onKeyPress = [](Control&, int key, int) { searchKeyPressed(key); };
    Control& suggestions = window.control(form::suggestions);
    suggestions.events.onItemSelected = [](Control&) { chooseSuggestion(); };
    suggestions.events.onWheel = [](Control&, int notches, int) { scrollSuggestions(notches); };
    onClick(window, form::searchButton, runSearch);
}

} // namespace

// The window is returned to the caller as its owner.
std::unique_ptr<Window> loadMainWindow()
{
    auto window = std::make_unique<Window>();
    setUpWindow(*window);
    for (const ControlSpec& spec : formControls())
        createControl(*window, spec);
    setUpSpecialControls(*window);
    bindWindowEvents(*window);
    bindControlEvents(*window);
    return window;
}
