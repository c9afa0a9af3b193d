#include "platform/picture/picture_codecs.h"

#include <algorithm>
#include <cstring>

namespace {

struct IconEntry {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

bool startsWithPngSignature(ByteSpan bytes)
{
    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes.size() >= sizeof signature && std::memcmp(bytes.data(), signature, sizeof signature) == 0;
}

bool decodeEntry(ByteSpan bytes, const IconEntry& entry, Picture& out, const DecodeLimit& limit)
{
    if (entry.offset >= bytes.size())
        return false;
    // The stored size is often wrong by a few bytes; the data may run to the end of the file.
    const ByteSpan image = bytes.subspan(entry.offset, std::min<std::size_t>(entry.size, bytes.size() - entry.offset));
    if (startsWithPngSignature(image))
        return decodePng(image, out, limit);
    PictureFrame frame;
    if (!decodeDib(image, 0, true, frame, limit))
        return false;
    out.frames.push_back(std::move(frame));
    return true;
}

} // namespace

// An icon holds the same picture in several sizes; the largest (then the deepest) is shown, since the
// picture box stretches it anyway. An entry that does not decode gives way to the next best.
bool decodeIcon(ByteSpan bytes, Picture& out, const DecodeLimit& limit)
{
    const std::uint32_t count = readLe16(bytes, 4);
    std::vector<IconEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * static_cast<std::size_t>(i);
        if (at + 16 > bytes.size())
            break;
        IconEntry entry;
        entry.width = bytes[at] == 0 ? 256 : bytes[at];
        entry.height = bytes[at + 1] == 0 ? 256 : bytes[at + 1];
        entry.bitsPerPixel = static_cast<int>(readLe16(bytes, at + 6));
        entry.size = readLe32(bytes, at + 8);
        entry.offset = readLe32(bytes, at + 12);
        entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const IconEntry& a, const IconEntry& b) {
        if (a.width * a.height != b.width * b.height)
            return a.width * a.height > b.width * b.height;
        return a.bitsPerPixel > b.bitsPerPixel;
    });
    // A hostile directory may list thousands of entries pointing at one costly image: try only a few.
    constexpr std::size_t kMaxAttempts = 4;
    std::vector<std::uint32_t> triedOffsets;
    for (const IconEntry& entry : entries) {
        if (triedOffsets.size() == kMaxAttempts)
            break;
        if (std::find(triedOffsets.begin(), triedOffsets.end(), entry.offset) != triedOffsets.end())
            continue;
        triedOffsets.push_back(entry.offset);
        Picture candidate;
        if (decodeEntry(bytes, entry, candidate, limit)) {
            out = std::move(candidate);
            return true;
        }
    }
    return false;
}
