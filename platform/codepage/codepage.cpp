#include "platform/codepage/codepage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>

namespace codepage {
namespace {

enum class Direction { gbkToWide, utf8ToWide, wideToGbk, wideToUtf8 };

// One iconv descriptor per direction and thread: descriptors keep shift state, so threads must
// not share them, and opening one for every call would cost more than most conversions.
class Converters {
public:
    ~Converters()
    {
        for (iconv_t& descriptor : descriptors_) {
            if (descriptor != invalid())
                iconv_close(descriptor);
        }
    }

    iconv_t get(Direction direction)
    {
        iconv_t& descriptor = descriptors_[static_cast<int>(direction)];
        if (descriptor == invalid())
            descriptor = open(direction);
        if (descriptor != invalid())
            iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
        return descriptor;
    }

    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    static iconv_t open(Direction direction)
    {
        switch (direction) {
        case Direction::gbkToWide:
            return iconv_open("UTF-16LE", "CP936");
        case Direction::utf8ToWide:
            return iconv_open("UTF-16LE", "UTF-8");
        case Direction::wideToGbk:
            // Transliteration gives a close substitute where GBK has one.
            return iconv_open("CP936//TRANSLIT", "UTF-16LE");
        case Direction::wideToUtf8:
            return iconv_open("UTF-8", "UTF-16LE");
        }
        return invalid();
    }

    iconv_t descriptors_[4] = {invalid(), invalid(), invalid(), invalid()};
};

iconv_t converter(Direction direction)
{
    thread_local Converters converters;
    return converters.get(direction);
}

bool isGbk(unsigned codePage) { return codePage == CP_GBK || codePage == CP_ACP; }

// Runs iconv over the whole input. At a sequence it cannot convert, `replace` appends the
// stand-in and returns how many input bytes to step over; the conversion then goes on.
template <typename Replace>
bool convertAll(iconv_t descriptor, const char* input, std::size_t inputSize, std::string& output, Replace replace)
{
    if (descriptor == Converters::invalid())
        return false;
    char* in = const_cast<char*>(input);
    std::size_t inLeft = inputSize;
    char buffer[4096];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t result = iconv(descriptor, &in, &inLeft, &out, &outLeft);
        int error = errno;
        output.append(buffer, static_cast<std::size_t>(out - buffer));
        if (result != static_cast<std::size_t>(-1))
            break;
        if (error == E2BIG)
            continue;
        if (error != EILSEQ && error != EINVAL)
            return false;
        std::size_t skip = replace(output, in, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

const char replacementUnit[] = {'\xFD', '\xFF'}; // U+FFFD in UTF-16LE

// How many bytes of an ill-formed UTF-8 sequence one U+FFFD stands for: the longest start of a
// well-formed sequence (at least one byte), as Unicode recommends, so a sequence cut short counts
// once and a stray byte never swallows a good one after it.
std::size_t badUtf8Length(const char* in, std::size_t left)
{
    auto byte = [in](std::size_t index) { return static_cast<unsigned char>(in[index]); };
    unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    std::size_t index = 1;
    for (; index < length && index < left; ++index) {
        unsigned char next = byte(index);
        if (next < low || next > high)
            break;
        low = 0x80;
        high = 0xBF;
    }
    return index;
}

bool toWideUnits(unsigned codePage, const char* text, std::size_t size, std::string& wideBytes)
{
    Direction direction;
    if (isGbk(codePage))
        direction = Direction::gbkToWide;
    else if (codePage == CP_UTF8)
        direction = Direction::utf8ToWide;
    else
        return false;
    // A bad sequence becomes U+FFFD and the conversion starts afresh behind it, so one bad byte
    // never costs the rest of a page.
    const bool utf8 = direction == Direction::utf8ToWide;
    return convertAll(converter(direction), text, size, wideBytes, [utf8](std::string& out, const char* in, std::size_t left) {
        out.append(replacementUnit, 2);
        return utf8 ? badUtf8Length(in, left) : std::size_t{1};
    });
}

bool isHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

unsigned unitAt(const char* in, std::size_t left, std::size_t index)
{
    if (2 * index + 1 >= left)
        return 0;
    return static_cast<unsigned char>(in[2 * index]) | static_cast<unsigned>(static_cast<unsigned char>(in[2 * index + 1])) << 8;
}

bool fromWideUnits(unsigned codePage, const char16_t* wide, std::size_t units, std::string& text)
{
    Direction direction;
    if (isGbk(codePage))
        direction = Direction::wideToGbk;
    else if (codePage == CP_UTF8)
        direction = Direction::wideToUtf8;
    else
        return false;
    const char* stand = direction == Direction::wideToGbk ? "?" : "\xEF\xBF\xBD";
    // A character the target lacks (or a lone surrogate) becomes one stand-in; a surrogate pair is
    // one character, so it is stepped over whole.
    auto replace = [stand](std::string& out, const char* in, std::size_t left) {
        out += stand;
        if (left < 2)
            return left;
        if (isHighSurrogate(unitAt(in, left, 0)) && isLowSurrogate(unitAt(in, left, 1)))
            return std::size_t{4};
        return std::size_t{2};
    };
    return convertAll(converter(direction), reinterpret_cast<const char*>(wide), units * 2, text, replace);
}

} // namespace

int multiByteToWideChar(unsigned codePage, unsigned, const char* text, int textLength, char16_t* wide, int wideUnits)
{
    if (text == nullptr || textLength == 0 || textLength < -1 || wideUnits < 0)
        return 0;
    std::size_t size = textLength == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(textLength);
    std::string wideBytes;
    if (!toWideUnits(codePage, text, size, wideBytes))
        return 0;
    std::size_t needed = wideBytes.size() / 2;
    if (wideUnits == 0)
        return static_cast<int>(needed);
    if (wide == nullptr || static_cast<std::size_t>(wideUnits) < needed)
        return 0;
    std::memcpy(wide, wideBytes.data(), needed * 2);
    return static_cast<int>(needed);
}

int wideCharToMultiByte(unsigned codePage, unsigned, const char16_t* wide, int wideLength, char* text, int textBytes)
{
    if (wide == nullptr || wideLength == 0 || wideLength < -1 || textBytes < 0)
        return 0;
    std::size_t units = 0;
    if (wideLength == -1) {
        while (wide[units] != 0)
            ++units;
        ++units;
    } else {
        units = static_cast<std::size_t>(wideLength);
    }
    std::string converted;
    if (!fromWideUnits(codePage, wide, units, converted))
        return 0;
    if (textBytes == 0)
        return static_cast<int>(converted.size());
    if (text == nullptr || static_cast<std::size_t>(textBytes) < converted.size())
        return 0;
    std::memcpy(text, converted.data(), converted.size());
    return static_cast<int>(converted.size());
}

} // namespace codepage
