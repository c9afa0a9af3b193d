#include "views/player_page.h"

#include "catalogue/load_outcome.h"
#include "net/text.h"
#include "platform/ui/window.h"
#include "views/failure_notice.h"
#include "views/form_names.h"
#include "views/poster_pictures.h"
#include "views/shared_state.h"

namespace {

constexpr int addressColumn = 1; // the list view's hidden column holding an episode's address
constexpr std::size_t titleShown = 30; // bytes of the title that the failure notice repeats

void listSources(ui::Control& sources, const TitleDetail& detail)
{
    sources.setDisabled(false);
    for (const PlaySource& source : detail.sources)
        sources.addItem(source.name);
}

// Series and animation rows are numbered; a variety show's rows carry the episode's own name.
void listEpisodes(ui::Control& sources, ui::Control& episodes, const TitleDetail& detail, bool named)
{
    sources.addItem("默认");
    sources.setDisabled(true);
    // A film page without sources leaves none behind; then there is no episode to list.
    if (detail.sources.empty())
        return;
    const std::vector<Episode>& list = detail.sources.front().episodes;
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        const int row = episodes.addRow(named ? list[i].name : intToText(static_cast<int>(i + 1)));
        episodes.setCell(row, addressColumn, list[i].url);
    }
}

} // namespace

std::string playAddress(const std::string& address) { return sharedState().parsePrefix + address; }

void openTitle(ui::Control& tile)
{
    SharedState& state = sharedState();
    const int n = textToInt(tile.properties().tag);
    // A tile past the entries of the list shown (a shorter list than the last) opens nothing.
    if (n < 1 || n > static_cast<int>(state.listItems.size()))
        return;
    const ListItem pressed = state.listItems[n - 1];
    setLastLoadOutcome({});
    state.catalogue.loadDetail(state.currentCategory, pressed.detailUrl, state.currentDetail);
    const LoadOutcome outcome = lastLoadOutcome();
    if (outcome.failed()) {
        // The detail kept from the title opened before is not the pressed title's: the player page
        // is left as it was, nothing new plays, and the notice says which title failed and why.
        showFailureNotice("《" + shortened(pressed.title, titleShown) + "》", "打开", outcome);
        return;
    }
    clearFailureNotice();
    const TitleDetail& detail = state.currentDetail;
    formControl(form::synopsis).setText("    简介：" + detail.synopsis);
    formControl(form::poster).setDecodedPicture(fetchPostersTogether({detail.posterUrl}, playerPosterSize).front());

    ui::Control& sources = formControl(form::sources);
    ui::Control& episodes = formControl(form::episodes);
    episodes.clearRows();
    sources.clearItems();
    if (state.currentCategory == "dianying")
        listSources(sources, detail);
    else
        listEpisodes(sources, episodes, detail, state.currentCategory == "zongyi");

    formControl(form::browser).navigate(playAddress(detail.playUrl));
    sources.setSelection(0);
    formControl(form::pages).setCurrentPage(form::playerPage);
}

void selectSource()
{
    const TitleDetail& detail = sharedState().currentDetail;
    ui::Control& episodes = formControl(form::episodes);
    episodes.clearRows();
    const int row = episodes.addRow("1");
    const int k = formControl(form::sources).properties().selection + 1;
    // A source without an episode leaves the row without an address.
    if (k >= 1 && k <= static_cast<int>(detail.sources.size()) && !detail.sources[k - 1].episodes.empty())
        episodes.setCell(row, addressColumn, detail.sources[k - 1].episodes.front().url);
    formControl(form::browser).navigate(playAddress(episodes.cell(0, addressColumn)));
}

void playSelectedEpisode()
{
    ui::Control& episodes = formControl(form::episodes);
    const int row = episodes.properties().selectedRow;
    // No row selected reads as an empty address: the browser gets the prefix alone.
    const std::string address = row >= 0 ? episodes.cell(row, addressColumn) : std::string();
    formControl(form::browser).navigate(playAddress(address));
}
