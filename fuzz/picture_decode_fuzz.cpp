// libFuzzer target for the picture decoders: any bytes must decode to a well-formed picture or to none.
// Build: clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. fuzz/picture_decode_fuzz.cpp
//        platform/picture/*.cpp -lpng -ljpeg -lgif -lz -o picture_decode_fuzz

#include "platform/picture/picture.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Picture picture = decodePicture(Bytes(data, data + size));
    for (const PictureFrame& frame : picture.frames) {
        const bool wellFormed = frame.width > 0 && frame.height > 0 &&
                                static_cast<std::int64_t>(frame.width) * frame.height <= kMaxPicturePixels &&
                                frame.rgba.size() == static_cast<std::size_t>(frame.width) * frame.height * 4;
        if (!wellFormed)
            std::abort();
    }
    return 0;
}
