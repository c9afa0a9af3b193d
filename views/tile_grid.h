#pragma once

#include <functional>

namespace ui {
class Control;
}

// How the clones of a picture template and its caption template are laid out.
struct TileGridShape {
    int rows = 0;
    int columns = 0;
    int columnGap = 0;  // between two columns, added to a template's width
    int rowGap = 0;     // between a row's captions and the next row's pictures
    int captionGap = 0; // between a later row's picture and its caption
};

// Clones the templates into rows x columns tiles, row by row. Each clone lies at its template's
// current top, one column pitch further right per column; after each row (the last included) the
// templates move down: the picture below the row's captions, the caption below the new picture.
// The first row's captions thus keep the caption template's own top. Each picture is labelled by
// its caption, which names it to assistive technology. `made` gets each tile's number (from 1) and
// its two clones, which start hidden.
void cloneTileGrid(ui::Control& picture, ui::Control& caption, const TileGridShape& shape,
                   const std::function<void(int n, ui::Control& tile, ui::Control& label)>& made);
