/*
 * Lays out clones of a picture template and its caption template in a grid. After each row it
 * moves the templates themselves down, so they end up below the grid and a second call would start
 * there.
 */
#include "views/tile_grid.h"

#include "platform/ui/window.h"

void cloneTileGrid(ui::Control& picture, ui::Control& caption, const TileGridShape& shape,
                   const std::function<void(int n, ui::Control& tile, ui::Control& label)>& made)
{
    ui::Window& window = picture.window();
    const ui::ControlProperties& t = picture.properties();
    const ui::ControlProperties& l = caption.properties();
    for (int r = 1; r <= shape.rows; ++r) {
        for (int c = 1; c <= shape.columns; ++c) {
            ui::Control& tile = window.clone(picture);
            tile.setTop(t.top);
            // With a left of 10, a width of 95 and a gap of 20, column 3 sits at 10 + 115 × 2 =
            // 240.
            tile.setLeft(t.left + (t.width + shape.columnGap) * (c - 1));
            ui::Control& label = window.clone(caption);
            label.setLeft(l.left + (c - 1) * (l.width + shape.columnGap));
            label.setTop(l.top);
            // The tile is called by the title shown under it.
            tile.setLabelledBy(&label);
            // Numbers run row by row: with 8 columns, row 2 column 3 is tile 11.
            made((r - 1) * shape.columns + c, tile, label);
        }
        picture.setTop(t.top + t.height + l.height + shape.rowGap);
        caption.setTop(t.top + t.height + shape.captionGap);
    }
}
