#pragma once

// Checks that look at every pixel of a decoded frame, for the picture fuzz targets. fuzz/build.sh
// compiles them without instrumentation, neither the fuzzer's coverage nor the sanitizers: their
// branches teach the fuzzer nothing about the decoders, they only read a frame's own buffer within
// its size, and instrumented, a walk over tens of millions of pixels costs more than decoding them.

#include "platform/picture/picture.h"

namespace fuzz {

// Every pixel's alpha is 255.
bool everyPixelOpaque(const PictureFrame& frame);

// Every pixel is opaque or transparent black (all four bytes 0).
bool everyPixelOpaqueOrClear(const PictureFrame& frame);

// Some pixel's alpha is not 0.
bool anyPixelAlpha(const PictureFrame& frame);

} // namespace fuzz
