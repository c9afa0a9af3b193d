#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue_client.h"
#include "catalogue/records.h"
#include "platform/ui/handle.h"

namespace ui {
class Control;
class Window;
}

// A control's place: left and top relative to its container's client area, then its size.
struct ControlRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The window size and the places of three controls, kept while the compact player is on.
struct SavedLayout {
    std::int32_t windowWidth = 0;
    std::int32_t windowHeight = 0;
    ControlRect tabRect;
    ControlRect playerPanelRect;
    ControlRect browserRect;
};

inline constexpr std::size_t browseTileCount = 30;
inline constexpr std::size_t searchTileCount = 24;

// Every program-wide variable, in its initial state when constructed. The start-up creates it
// before the main window exists and releases it after the window is gone.
struct SharedState {
    bool dragActive = false;
    int dragOffsetX = 0;
    int dragOffsetY = 0;
    int currentPage = 0;
    std::string currentCategory;
    std::string totalPagesText;
    std::vector<ListItem> listItems;
    CatalogueClient catalogue;
    std::array<ui::Handle, browseTileCount> browseTiles{};
    std::array<ui::Handle, browseTileCount> browseLabels{};
    SavedLayout savedLayout;
    std::vector<ListItem> searchResults;
    std::array<ui::Handle, searchTileCount> searchTiles{};
    std::array<ui::Handle, searchTileCount> searchLabels{};
    std::string parsePrefix;
    TitleDetail currentDetail;
};

// The program-wide state; only valid between its creation and its release.
SharedState& sharedState();
bool hasSharedState();
// Used by the start-up alone.
void installSharedState(SharedState* state);

// The main window, while it exists; handlers reach the form's controls through it.
ui::Window& mainWindow();
void setMainWindow(ui::Window* window);
// True while the main window exists and has not been destroyed; results that workers post later
// find it gone and are dropped.
bool hasMainWindow();
// A control of the main window by its form name (a constant of views/form_names.h).
ui::Control& formControl(const char* name);
// A clone of the main window by its handle; nullptr once it is gone.
ui::Control* cloneOf(ui::Handle handle);
