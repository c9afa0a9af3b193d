#include "platform/codepage/codepage.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

namespace codepage {
namespace {

// The halves through UTF-16 and the straight conversions between the byte code pages.
enum class Direction {
    gbkToWide,
    utf8ToWide,
    wideToGbk,
    wideToUtf8,
    gbkToGbk,
    gbkToUtf8,
    utf8ToGbk,
    utf8ToUtf8,
    count
};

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
        // Straight from one byte code page to the other: iconv decodes each character and encodes it
        // again exactly as the two halves do, with the same transliteration into GBK.
        case Direction::gbkToGbk:
            return iconv_open("CP936//TRANSLIT", "CP936");
        case Direction::gbkToUtf8:
            return iconv_open("UTF-8", "CP936");
        case Direction::utf8ToGbk:
            return iconv_open("CP936//TRANSLIT", "UTF-8");
        case Direction::utf8ToUtf8:
            return iconv_open("UTF-8", "UTF-8");
        case Direction::count:
            break;
        }
        return invalid();
    }

    iconv_t descriptors_[static_cast<int>(Direction::count)] = {invalid(), invalid(), invalid(), invalid(),
                                                                invalid(), invalid(), invalid(), invalid()};
};

iconv_t converter(Direction direction)
{
    thread_local Converters converters;
    return converters.get(direction);
}

bool isGbk(unsigned codePage) { return codePage == CP_GBK || codePage == CP_ACP; }

// Runs iconv over the whole input, writing straight into `output` (appended). At a sequence it
// cannot convert, `replace` appends the stand-in to the text it is given and returns how many input
// bytes to step over; the conversion then goes on. On failure `output` is left as it was.
template <typename Replace>
bool convertAll(iconv_t descriptor, const char* input, std::size_t inputSize, std::string& output, Replace replace)
{
    if (descriptor == Converters::invalid())
        return false;
    const std::size_t start = output.size();
    std::size_t used = start;
    // A first guess at the room, enough for most text; a conversion that needs more gets more. The
    // room is made once, not at every stand-in, so many stand-ins cost no more than many characters.
    output.resize(used + inputSize + inputSize / 2 + 16);
    char* in = const_cast<char*>(input);
    std::size_t inLeft = inputSize;
    std::string standIn;
    while (inLeft > 0) {
        char* out = output.data() + used;
        std::size_t outLeft = output.size() - used;
        std::size_t result = iconv(descriptor, &in, &inLeft, &out, &outLeft);
        int error = errno;
        used = static_cast<std::size_t>(out - output.data());
        if (result != static_cast<std::size_t>(-1))
            break;
        if (error == E2BIG) {
            output.resize(output.size() + inLeft * 2 + 64);
            continue;
        }
        if (error != EILSEQ && error != EINVAL) {
            output.resize(start);
            return false;
        }
        standIn.clear();
        std::size_t skip = replace(standIn, in, inLeft);
        in += skip;
        inLeft -= skip;
        if (output.size() - used < standIn.size())
            output.resize(used + standIn.size() + inLeft * 2 + 64);
        std::memcpy(output.data() + used, standIn.data(), standIn.size());
        used += standIn.size();
        iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    }
    output.resize(used);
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

// The length of the well-formed UTF-8 character at `in` (1 to 4 bytes), or 0 when the bytes there
// are ill-formed or cut short.
std::size_t wellFormedUtf8Length(const char* in, std::size_t left)
{
    const unsigned char lead = static_cast<unsigned char>(in[0]);
    if (lead < 0x80)
        return 1;
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return badUtf8Length(in, left) == length && lead >= 0xC2 && lead <= 0xF4 ? length : 0;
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

// The stand-in for a character that the code page written lacks.
const char* standInFor(Direction wideToTarget) { return wideToTarget == Direction::wideToGbk ? "?" : "\xEF\xBF\xBD"; }

bool fromWideUnits(unsigned codePage, const char16_t* wide, std::size_t units, std::string& text)
{
    Direction direction;
    if (isGbk(codePage))
        direction = Direction::wideToGbk;
    else if (codePage == CP_UTF8)
        direction = Direction::wideToUtf8;
    else
        return false;
    const char* stand = standInFor(direction);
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

// How many bytes the character at `in` takes when the half `toWide` reads it as one whole, valid
// character; 0 when it stops there, as at an invalid or cut-short sequence. (iconv's own UTF-8
// reader takes some sequences beyond U+10FFFF that its UTF-16 writer then refuses: those count as
// invalid here, as they do on the way through UTF-16.)
std::size_t validCharacterLength(Direction toWide, const char* in, std::size_t left)
{
    iconv_t descriptor = converter(toWide);
    if (descriptor == Converters::invalid())
        return 0;
    // Room for one unit first: a character outside the Basic Multilingual Plane needs two, and
    // then the room for two cannot take two characters, since the first needed two.
    for (std::size_t room : {std::size_t{2}, std::size_t{4}}) {
        char* from = const_cast<char*>(in);
        std::size_t fromLeft = left < 4 ? left : 4; // no character here is longer than four bytes
        char units[4];
        char* to = units;
        std::size_t toLeft = room;
        std::size_t result = iconv(descriptor, &from, &fromLeft, &to, &toLeft);
        int error = errno;
        if (toLeft == 0)
            return static_cast<std::size_t>(from - in);
        iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
        if (result != static_cast<std::size_t>(-1) || error != E2BIG)
            return 0;
    }
    return 0;
}

// The code page 936 bytes of each character of the Basic Multilingual Plane that iconv writes as a
// character of that code page as it is, without transliteration: two bytes as one number, or the one
// byte 0x80 of the euro sign; 0 for every other character. Made once, from iconv's own tables: each
// character that a code of the code page reads as is written back alone, and what iconv writes is
// kept. (About 22 000 characters, in well under a millisecond.)
const std::vector<std::uint16_t>& gbkOfCharacter()
{
    static const std::vector<std::uint16_t> table = [] {
        std::vector<std::uint16_t> gbk(0x10000, 0);
        iconv_t reader = iconv_open("UTF-16LE", "CP936");
        iconv_t writer = iconv_open("CP936", "UTF-16LE");
        auto read = [&](const char* code, std::size_t size) {
            char* in = const_cast<char*>(code);
            std::size_t inLeft = size;
            unsigned char unit[2];
            char* out = reinterpret_cast<char*>(unit);
            std::size_t outLeft = sizeof unit;
            if (iconv(reader, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 0) {
                iconv(reader, nullptr, nullptr, nullptr, nullptr);
                return;
            }
            const unsigned character = unit[0] | unsigned{unit[1]} << 8;
            if (gbk[character] != 0 || character < 0x80)
                return;
            in = reinterpret_cast<char*>(unit);
            inLeft = sizeof unit;
            unsigned char written[2];
            out = reinterpret_cast<char*>(written);
            outLeft = sizeof written;
            if (iconv(writer, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
                iconv(writer, nullptr, nullptr, nullptr, nullptr);
                return;
            }
            if (outLeft == 0)
                gbk[character] = static_cast<std::uint16_t>(written[0] << 8 | written[1]);
            else if (outLeft == 1 && written[0] >= 0x80)
                gbk[character] = written[0];
        };
        if (reader != Converters::invalid() && writer != Converters::invalid()) {
            for (unsigned first = 0x80; first <= 0xFF; ++first) {
                const char single = static_cast<char>(first);
                read(&single, 1);
                for (unsigned second = 0x40; second <= 0xFE; ++second) {
                    const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
                    read(pair, 2);
                }
            }
        }
        if (reader != Converters::invalid())
            iconv_close(reader);
        if (writer != Converters::invalid())
            iconv_close(writer);
        return gbk;
    }();
    return table;
}

bool byteToByte(unsigned fromCodePage, unsigned toCodePage, Direction& straight, Direction& toWide,
                Direction& wideToTarget)
{
    const bool fromGbk = isGbk(fromCodePage);
    const bool toGbk = isGbk(toCodePage);
    if ((!fromGbk && fromCodePage != CP_UTF8) || (!toGbk && toCodePage != CP_UTF8))
        return false;
    if (fromGbk)
        straight = toGbk ? Direction::gbkToGbk : Direction::gbkToUtf8;
    else
        straight = toGbk ? Direction::utf8ToGbk : Direction::utf8ToUtf8;
    toWide = fromGbk ? Direction::gbkToWide : Direction::utf8ToWide;
    wideToTarget = toGbk ? Direction::wideToGbk : Direction::wideToUtf8;
    return true;
}

} // namespace

bool convertText(unsigned fromCodePage, unsigned toCodePage, const char* text, std::size_t size, std::string& out)
{
    Direction straight;
    Direction toWide;
    Direction wideToTarget;
    if (!byteToByte(fromCodePage, toCodePage, straight, toWide, wideToTarget) || (text == nullptr && size > 0))
        return false;
    const iconv_t descriptor = converter(straight);
    if (descriptor == Converters::invalid())
        return false;
    // What an invalid sequence becomes: U+FFFD as the target writes it, worked out once.
    std::string invalidStandIn;
    bool invalidStandInKnown = false;
    auto appendInvalidStandIn = [&](std::string& output) {
        if (!invalidStandInKnown) {
            const char16_t replacement = u'\uFFFD';
            fromWideUnits(wideToTarget == Direction::wideToGbk ? CP_GBK : CP_UTF8, &replacement, 1, invalidStandIn);
            invalidStandInKnown = true;
        }
        output += invalidStandIn;
    };
    const char* standIn = standInFor(wideToTarget);

    if (toWide == Direction::gbkToWide) {
        // iconv stops at a sequence for one of two reasons, which the halves through UTF-16 treat
        // differently: a valid character that the target lacks becomes the target's stand-in, an
        // invalid byte becomes U+FFFD.
        return convertAll(descriptor, text, size, out, [&](std::string& output, const char* in, std::size_t left) {
            if (std::size_t length = validCharacterLength(toWide, in, left); length > 0) {
                output += standIn;
                return length;
            }
            appendInvalidStandIn(output);
            return std::size_t{1};
        });
    }

    // From UTF-8, one walk over the text. ASCII is copied as it is (both code pages write ASCII as
    // ASCII); into GBK, a character that code page 936 has as one of its own is written from the
    // table made from iconv's; the other well-formed characters go to iconv in runs; each ill-formed
    // sequence becomes one U+FFFD as the target writes it. The walk checks the sequences itself
    // because iconv's UTF-8 reader takes some beyond U+10FFFF, which the way through UTF-16 refuses.
    // (iconv transliterates only a character it cannot write, and none of its transliterations
    // starts with such a character and goes on with ASCII or a character of code page 936, so
    // cutting the runs there changes nothing.)
    const std::uint16_t* gbk = wideToTarget == Direction::wideToGbk ? gbkOfCharacter().data() : nullptr;
    const std::size_t start = out.size();
    out.reserve(start + size);
    auto lacking = [&](std::string& output, const char* in, std::size_t left) {
        output += standIn; // a character the target lacks
        const std::size_t length = wellFormedUtf8Length(in, left);
        return length > 0 ? length : left;
    };
    const char* pending = nullptr; // the start of a run of characters for iconv
    auto flush = [&](const char* upTo) {
        const bool converted =
            pending == nullptr || convertAll(descriptor, pending, static_cast<std::size_t>(upTo - pending), out, lacking);
        pending = nullptr;
        return converted;
    };
    const char* end = text + size;
    const char* at = text;
    bool converted = true;
    while (at < end && converted) {
        const unsigned char lead = static_cast<unsigned char>(*at);
        if (lead < 0x80) {
            converted = flush(at);
            const char* run = at;
            // Eight bytes at a time while none has its top bit set.
            for (std::uint64_t eight = 0; end - at >= 8; at += 8) {
                std::memcpy(&eight, at, 8);
                if ((eight & 0x8080808080808080u) != 0)
                    break;
            }
            while (at < end && static_cast<unsigned char>(*at) < 0x80)
                ++at;
            out.append(run, at);
            continue;
        }
        const std::size_t length = wellFormedUtf8Length(at, static_cast<std::size_t>(end - at));
        if (length == 0) {
            converted = flush(at);
            appendInvalidStandIn(out);
            at += badUtf8Length(at, static_cast<std::size_t>(end - at));
            continue;
        }
        if (gbk != nullptr && length <= 3) {
            auto trail = [at](int index) { return static_cast<unsigned>(static_cast<unsigned char>(at[index]) & 0x3F); };
            const unsigned code =
                length == 2 ? (lead & 0x1Fu) << 6 | trail(1) : (lead & 0x0Fu) << 12 | trail(1) << 6 | trail(2);
            if (const std::uint16_t bytes = gbk[code]; bytes != 0) {
                converted = flush(at);
                if (bytes > 0xFF)
                    out.push_back(static_cast<char>(bytes >> 8));
                out.push_back(static_cast<char>(bytes & 0xFF));
                at += length;
                continue;
            }
        }
        if (pending == nullptr)
            pending = at;
        at += length;
    }
    if (!converted || !flush(end)) {
        out.resize(start);
        return false;
    }
    return true;
}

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
