// libFuzzer target for the picture decoders: any bytes must decode to a well-formed picture or to none.
// Build and run: fuzz/picture_fuzz.sh BUILD_DIR [-max_total_time=SECONDS]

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
