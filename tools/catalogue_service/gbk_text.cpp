/*
 * Converts UTF-8 text to GBK through iconv in 1 KiB steps, turning each sequence that cannot be
 * converted into "?".
 */
#include "gbk_text.h"

#include <cerrno>

#include <iconv.h>

std::string utf8ToGbkText(const std::string& utf8)
{
    // A converter that cannot be opened yields an empty string.
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out;
    // Copied because iconv advances a non-const pointer.
    std::string in = utf8;
    char* src = in.data();
    std::size_t left = in.size();
    char buffer[1024];
    while (left > 0) {
        char* dst = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        // E2BIG only means the buffer filled, and the loop goes on; any other error, including a
        // sequence cut off at the end, becomes one "?".
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Skip one UTF-8 sequence (lead byte and its continuation bytes) and mark it.
            out += '?';
            ++src;
            --left;
            while (left > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
                ++src;
                --left;
            }
        }
    }
    iconv_close(cd);
    return out;
}
