#include "views/search_page.h"

#include <algorithm>

#include "catalogue/load_outcome.h"
#include "catalogue/suggestions.h"
#include "platform/ui/window.h"
#include "views/failure_notice.h"
#include "views/form_names.h"
#include "views/poster_pictures.h"
#include "views/shared_state.h"
#include "views/tile_grid.h"

namespace {

constexpr int searchRows = 3;
constexpr int searchColumns = 8;
constexpr int tileGap = 20;    // between two columns, added to the template's width
constexpr int rowGap = 30;
constexpr int captionGap = 10; // between a later row's picture and its caption
constexpr std::size_t keywordShown = 24; // bytes of the keyword that the failure notice repeats

void hideResultTiles()
{
    const SharedState& state = sharedState();
    for (std::size_t j = 0; j < searchTileCount; ++j) {
        if (ui::Control* tile = cloneOf(state.searchTiles[j]))
            tile->setVisible(false);
        if (ui::Control* label = cloneOf(state.searchLabels[j]))
            label->setVisible(false);
    }
}

} // namespace

void buildSearchGrid()
{
    ui::Window& window = mainWindow();
    SharedState& state = sharedState();
    const TileGridShape shape{searchRows, searchColumns, tileGap, rowGap, captionGap};
    // The result tiles stay hidden until a search shows them.
    cloneTileGrid(window.control(form::resultTile), window.control(form::resultTitle), shape,
                  [&state](int j, ui::Control& tile, ui::Control& label) {
                      state.searchTiles[j - 1] = tile.handle();
                      state.searchLabels[j - 1] = label.handle();
                  });
}

void refreshSuggestions()
{
    const std::string text = formControl(form::searchBox).properties().text;
    // Deleting the last character leaves the list as it is.
    if (text.empty())
        return;
    std::vector<std::string> suggestions;
    fetchSuggestions(text, suggestions);
    ui::Control& list = formControl(form::suggestions);
    list.setVisible(true);
    list.setItems(suggestions);
}

void chooseSuggestion()
{
    ui::Control& list = formControl(form::suggestions);
    const ui::ControlProperties& p = list.properties();
    const std::string chosen =
        p.selection >= 0 && p.selection < static_cast<int>(p.items.size()) ? p.items[p.selection] : std::string();
    // Setting the text asks for suggestions for the chosen text, as typing would.
    formControl(form::searchBox).setText(chosen);
    list.setVisible(false);
}

void scrollSuggestions(int notches)
{
    ui::Control& list = formControl(form::suggestions);
    // The list clamps: past the last item it keeps the last, below the first it selects nothing.
    list.setSelection(list.properties().selection + notches);
}

void searchKeyPressed(int key)
{
    if (key == ui::KeyEnter)
        formControl(form::suggestions).setVisible(false);
}

void runSearch()
{
    SharedState& state = sharedState();
    const std::string keyword = formControl(form::searchBox).properties().text;
    setLastLoadOutcome({});
    state.catalogue.searchTitles(keyword, state.searchResults);
    hideResultTiles();
    const LoadOutcome outcome = lastLoadOutcome();
    if (outcome.failed()) {
        // The results kept from an earlier search do not answer this keyword: the tiles stay
        // hidden, the page shown stays, and the notice says the search failed and why.
        showFailureNotice("搜索“" + shortened(keyword, keywordShown) + "”", "完成", outcome);
        return;
    }
    // Results past the 24th have no tile.
    const std::size_t count = std::min(state.searchResults.size(), searchTileCount);
    std::vector<std::string> posterUrls;
    for (std::size_t j = 0; j < count; ++j)
        posterUrls.push_back(state.searchResults[j].posterUrl);
    const std::vector<PosterPicture> posters = fetchPostersTogether(posterUrls, searchPosterSize);
    for (std::size_t j = 0; j < count; ++j) {
        ui::Control* tile = cloneOf(state.searchTiles[j]);
        ui::Control* label = cloneOf(state.searchLabels[j]);
        if (tile == nullptr || label == nullptr)
            continue;
        tile->setDecodedPicture(posters[j]);
        label->setCaption(state.searchResults[j].title);
        tile->setVisible(true);
        label->setVisible(true);
    }
    clearFailureNotice();
    formControl(form::pages).setCurrentPage(form::searchPage);
}
