/*
 * Converts text between the ANSI code page, UTF-16 and UTF-8, and compares UTF-8 names without
 * regard to case. The converters pass Convert a pair of iconv names, one of them built from the
 * code page kept in g_codePage, so SetAnsiCodePage affects the calls that follow it. Convert opens
 * and closes its own iconv descriptor, so no conversion state passes from one call to the next.
 * The name comparison decodes UTF-8 itself and does not depend on the code page.
 */
#include "platform/posix/ansi_text.h"

#include <iconv.h>
#include <locale.h>
#include <strings.h>
#include <wctype.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace platform::posix {
namespace {

unsigned g_codePage = kDefaultCodePage;

std::string IconvName(unsigned codePage) {
    // 65001 is the number Windows gives UTF-8; other pages go by number, so 1252 becomes "CP1252".
    return codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
}

// Converts all of `in` or nothing; false on a character `to` cannot hold or
// a sequence `from` does not define.
bool Convert(const std::string& to, const std::string& from, const char* data, std::size_t size,
             std::string* out) {
    iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out->clear();
    char* inPtr = const_cast<char*>(data);
    std::size_t inLeft = size;
    // Four output bytes per input byte usually suffice for one pass, and the extra 16 keep the
    // block from being empty when `size` is 0.
    std::vector<char> block(4 * size + 16);
    bool ok = true;
    while (ok) {
        char* outPtr = block.data();
        std::size_t outLeft = block.size();
        // With no input left, as for an empty text, the null pointer asks iconv only to reset its
        // state, so an empty text converts to an empty one.
        const std::size_t r =
            ::iconv(cd, inLeft > 0 ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
        out->append(block.data(), outPtr);
        if (r == static_cast<std::size_t>(-1)) {
            // E2BIG means only that the block is full: its bytes are already appended and inPtr
            // has moved on, so the loop continues from there. An invalid or cut-off sequence ends
            // it with failure, and `out` may then hold the part before it, which the callers drop.
            ok = errno == E2BIG;
        } else {
            // A count of irreversible conversions: something was lost.
            ok = r == 0;
            break;
        }
    }
    ::iconv_close(cd);
    return ok;
}

// One code point from UTF-8 at `at`, or -1 for a malformed sequence.
long NextCodePoint(std::string_view s, std::size_t* at) {
    const unsigned char lead = static_cast<unsigned char>(s[*at]);
    int extra;
    if (lead < 0x80)
        extra = 0;
    else if ((lead & 0xE0) == 0xC0)
        extra = 1;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3;
    else
        return -1;
    if (s.size() - *at <= static_cast<std::size_t>(extra)) return -1;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes. E2
    // 82 AC gives 2, then 130, then 0x20AC.
    long code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[*at + i]);
        if ((c & 0xC0) != 0x80) return -1;
        code = (code << 6) | (c & 0x3F);
    }
    *at += static_cast<std::size_t>(extra) + 1;
    return code;
}

bool FoldAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

bool SetAnsiCodePage(unsigned codePage) {
    // Opened only to learn whether iconv knows the page; on failure the previous one stays in
    // force.
    iconv_t cd = ::iconv_open("UTF-16LE", IconvName(codePage).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    ::iconv_close(cd);
    g_codePage = codePage;
    return true;
}

unsigned CurrentAnsiCodePage() { return g_codePage; }

std::optional<std::u16string> AnsiToUtf16(std::string_view ansi) {
    std::string bytes;
    if (!Convert("UTF-16LE", IconvName(g_codePage), ansi.data(), ansi.size(), &bytes))
        return std::nullopt;
    std::u16string units(bytes.size() / 2, u'\0');
    // Units are put together low byte first whatever the host's order: in code page 1252 byte 0x80
    // becomes AC 20, which is 0x20AC.
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return units;
}

std::optional<std::string> Utf16ToAnsi(std::u16string_view units) {
    std::string bytes(units.size() * 2, '\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    std::string ansi;
    if (!Convert(IconvName(g_codePage), "UTF-16LE", bytes.data(), bytes.size(), &ansi))
        return std::nullopt;
    return ansi;
}

std::optional<std::string> AnsiToUtf8(std::string_view ansi) {
    std::string utf8;
    if (!Convert("UTF-8", IconvName(g_codePage), ansi.data(), ansi.size(), &utf8))
        return std::nullopt;
    return utf8;
}

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) {
    std::string ansi;
    if (!Convert(IconvName(g_codePage), "UTF-8", utf8.data(), utf8.size(), &ansi))
        return std::nullopt;
    return ansi;
}

std::string AnsiForTerminal(std::string_view ansi) {
    if (std::optional<std::string> whole = AnsiToUtf8(ansi)) return *whole;
    // Byte by byte, so one stray byte does not hide the rest of the line.
    std::string out;
    // A lead byte fails alone as incomplete, so it is tried again with its successor, and ++i then
    // skips that second byte. If the pair fails too, only one byte is replaced and the next gets
    // its own try.
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        std::optional<std::string> one = AnsiToUtf8(ansi.substr(i, 1));
        if (one) {
            out += *one;
            continue;
        }
        // A multi-byte character of a double-byte code page.
        std::optional<std::string> two =
            i + 1 < ansi.size() ? AnsiToUtf8(ansi.substr(i, 2)) : std::nullopt;
        if (two) {
            out += *two;
            ++i;
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (unicode == nullptr) return FoldAscii(a, b);
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const long x = NextCodePoint(a, &i);
        const long y = NextCodePoint(b, &j);
        // Starts again from the beginning of both names, so that one rule covers them whole.
        if (x < 0 || y < 0) return FoldAscii(a, b);
        if (x != y && ::towupper_l(static_cast<wint_t>(x), unicode) !=
                          ::towupper_l(static_cast<wint_t>(y), unicode))
            return false;
    }
    // If one name ends first, the other has characters left and they differ.
    return i == a.size() && j == b.size();
}

}  // namespace platform::posix
