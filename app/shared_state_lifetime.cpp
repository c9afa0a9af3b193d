#include "app/shared_state_lifetime.h"

#include "views/shared_state.h"

namespace {
int releaseCount = 0;

void releaseItems(std::vector<ListItem>& items)
{
    for (ListItem& item : items)
        item = ListItem{};
    items.clear();
    items.shrink_to_fit();
}

void releaseDetail(TitleDetail& detail)
{
    detail.title.clear();
    detail.playUrl.clear();
    detail.posterUrl.clear();
    detail.synopsis.clear();
    for (PlaySource& source : detail.sources) {
        source.name.clear();
        source.episodes.clear();
    }
    detail.sources.clear();
}
} // namespace

void initSharedState()
{
    if (!hasSharedState())
        installSharedState(new SharedState());
}

// Releases in the order the program's state was designed around: texts first, then lists, client,
// handle arrays, saved layout, search state, prefix, and the open title last.
void releaseSharedState()
{
    if (!hasSharedState())
        return;
    SharedState* state = &sharedState();
    state->currentCategory.clear();
    state->totalPagesText.clear();
    releaseItems(state->listItems);
    state->browseTiles.fill({});
    state->browseLabels.fill({});
    state->savedLayout = SavedLayout{};
    releaseItems(state->searchResults);
    state->searchTiles.fill({});
    state->searchLabels.fill({});
    state->parsePrefix.clear();
    releaseDetail(state->currentDetail);
    installSharedState(nullptr);
    delete state;
    ++releaseCount;
}

int sharedStateReleaseCount() { return releaseCount; }
