// Where a browse poster's time goes: decoding its bytes, which the poster worker does, against
// handing the decoded picture to the tile, which is all that is left on the user-interface thread
// (converting the pixels into the form the screen draws). Needs a display: run it under
// tests/support/with_xvfb.sh.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include "picture/picture_builders.h"
#include "platform/gtk/picture_painter.h"
#include "platform/picture/picture.h"

namespace {

Bytes posterJpeg(int width, int height) { return jpegOf(patternFrame(width, height), JpegStorage::colour); }

// The worker decodes for the browse tile, 95 x 128.
constexpr DecodeLimit browseTile{95, 128};

void decodeOnTheWorker(benchmark::State& state)
{
    const Bytes bytes = posterJpeg(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodePicture(bytes, browseTile));
}

void handToTheTile(benchmark::State& state)
{
    const Picture picture =
        decodePicture(posterJpeg(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), browseTile);
    GtkWidget* tile = gtk_drawing_area_new();
    g_object_ref_sink(tile);
    {
        ui::gtkview::PicturePainter painter(tile);
        for (auto _ : state)
            painter.show(picture);
    }
    g_object_unref(tile);
}

// The demo service's posters are 150 x 210; a large poster for comparison.
BENCHMARK(decodeOnTheWorker)->Args({150, 210})->Args({1000, 1400})->Unit(benchmark::kMicrosecond);
BENCHMARK(handToTheTile)->Args({150, 210})->Args({1000, 1400})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    gtk_init(nullptr, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
