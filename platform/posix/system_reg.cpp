/*
 * Edits a registry file held in memory as one string: sections and value lines are byte offsets
 * into that text, so they hold only for the exact string they were found in. FindKey gives the
 * stretch that FindValue searches line by line, and WithStringValue builds a new text with a
 * single value line replaced or added, escaped so that the unescaping here reads the same units
 * back. ReadWholeFile and ReplaceFileAtomically move the text from and to the disk. After an edit
 * the key has to be looked up again in the new text, as later offsets have shifted.
 */
#include "platform/posix/system_reg.h"

#include "platform/posix/whole_file.h"
#include "platform/whole_file.h"
#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform::posix {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads an escaped string from `p` up to the unescaped `terminator`, as
// UTF-16 code units: \x takes one to four hex digits, a backslash and a digit
// one to three octal digits, and a byte that is not escaped stands for itself.
bool Unescape(const char*& p, const char* end, char terminator, std::u16string* out) {
    // On success `p` stands just past the terminator, so the caller can look at what follows a
    // name. On false `out` may already hold part of the string. An escaped terminator does not end
    // the loop, because the backslash and the byte after it are taken together.
    while (p < end && *p != terminator) {
        if (*p != '\\') {
            *out += static_cast<char16_t>(static_cast<unsigned char>(*p++));
            continue;
        }
        // A backslash with nothing after it means the string was cut short.
        if (++p >= end) return false;
        const char c = *p++;
        switch (c) {
        case 'a':
            *out += u'\a';
            break;
        case 'b':
            *out += u'\b';
            break;
        case 'e':
            *out += u'\x1b';
            break;
        case 'f':
            *out += u'\f';
            break;
        case 'n':
            *out += u'\n';
            break;
        case 'r':
            *out += u'\r';
            break;
        case 't':
            *out += u'\t';
            break;
        case 'v':
            *out += u'\v';
            break;
        case 'x': {
            // Stops after four digits, as a code unit holds no more: \x00e9a gives 0x00e9 and then
            // a plain 'a'.
            unsigned code = 0;
            int digits = 0;
            while (digits < 4 && p < end && HexValue(*p) >= 0)
                code = code * 16 + HexValue(*p++), ++digits;
            *out += static_cast<char16_t>(code);
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                // \101 gives 1 * 64 + 0 * 8 + 1 = 65, 'A'. Three octal digits reach at most 511,
                // so the cast loses nothing.
                unsigned code = c - '0';
                for (int i = 0; i < 2 && p < end && *p >= '0' && *p <= '7'; ++i)
                    code = code * 8 + (*p++ - '0');
                *out += static_cast<char16_t>(code);
            } else {
                // \\ \" \[ \] and anything else stand for themselves
                *out += static_cast<char16_t>(static_cast<unsigned char>(c));
            }
        }
    }
    if (p >= end) return false;
    ++p;  // the terminator
    return true;
}

std::size_t LineEnd(const std::string& text, std::size_t at) {
    // The result lies past `at` whenever `at` is inside the text, so loops that step by it come to
    // an end, even on a last line without a newline.
    std::size_t nl = text.find('\n', at);
    return nl == std::string::npos ? text.size() : nl + 1;
}

// Key and value names as Wine matches them; the names asked for are ASCII.
bool EqualsIgnoringCase(const std::u16string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char16_t x = a[i];
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        // Beyond ASCII only identical units match. The test for 127 also has to come first because
        // tolower is undefined for values that do not fit an unsigned char.
        if (x > 127 || std::tolower(static_cast<int>(x)) != std::tolower(y)) return false;
    }
    return true;
}

bool ParseHexBytes(const std::string& s, std::vector<uint8_t>* bytes) {
    // `high` holds the first digit of a pair, or -1 between bytes. In 4e,00 the 4 waits, the e
    // makes 4 * 16 + 14 = 78, and the comma finds no digit waiting. A separator inside a pair or a
    // lone digit at the end fails. The backslash and newline of a continued line count as
    // separators, so the lines need no joining first.
    int high = -1;
    for (char c : s) {
        if (c == ',' || c == ' ' || c == '\\' || c == '\n' || c == '\r' || c == '\t') {
            if (high >= 0) return false;
            continue;
        }
        int v = HexValue(c);
        if (v < 0) return false;
        if (high < 0) {
            high = v;
        } else {
            bytes->push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return high < 0;
}

// Parses the data after '=': "text", str(N):"text", dword:xxxxxxxx, hex:.., hex(N):..
bool ParseData(const char* p, const char* end, RegValueLine* value) {
    if (*p == '"' || std::strncmp(p, "str(", 4) == 0) {
        if (*p != '"') {
            // The type number in str(N) is not kept; the search goes straight to the opening
            // quote.
            p = static_cast<const char*>(std::memchr(p, '"', end - p));
            if (p == nullptr) return false;
        }
        ++p;
        if (!Unescape(p, end, '"', &value->text)) return false;
        value->isString = true;
        return true;
    }
    if (std::strncmp(p, "dword:", 6) == 0) {
        unsigned long v = std::strtoul(p + 6, nullptr, 16);
        // Least significant byte first: dword:000004e4 becomes e4 04 00 00.
        for (int i = 0; i < 4; ++i) value->data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return true;
    }
    if (std::strncmp(p, "hex", 3) == 0) {
        const char* colon = static_cast<const char*>(std::memchr(p, ':', end - p));
        if (colon == nullptr) return false;
        if (!ParseHexBytes(std::string(colon + 1, end), &value->data)) return false;
        // Wine keeps a string it cannot write in quotes (no NUL at its end)
        // as hex(1), hex(2) or hex(7): UTF-16LE bytes, read as the string.
        const std::string type(p, colon);
        // An odd number of bytes cannot be split into code units, so such data stays as bytes and
        // isString stays false. The bytes 41 00 join as 0x41 | 0x00 << 8, which is 'A'.
        if ((type == "hex(1)" || type == "hex(2)" || type == "hex(7)") &&
            value->data.size() % 2 == 0) {
            for (std::size_t i = 0; i < value->data.size(); i += 2)
                value->text += static_cast<char16_t>(value->data[i] | value->data[i + 1] << 8);
            value->data.clear();
            value->isString = true;
        }
        return true;
    }
    return false;
}

}  // namespace

bool IsWineRegistryHeader(const std::string& firstLine) {
    std::string line = firstLine;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line == kWineRegistryHeader;
}

std::string ThirtyTwoBitView(const std::string& text, const std::string& path) {
    const bool win64 = text.find("\n#arch=win64") != std::string::npos;
    if (win64 && strncasecmp(path.c_str(), "Software\\", 9) == 0 &&
        strncasecmp(path.c_str() + 9, "Wow6432Node\\", 12) != 0)
        return "Software\\Wow6432Node\\" + path.substr(9);
    return path;
}

std::optional<RegSection> FindKey(const std::string& text, const std::string& path) {
    // After a match the scan goes on only to find the next line that starts with '[', which ends
    // the body. In [A]\n"x"="1"\n[B] the key A gets bodyBegin 4 and bodyEnd 12. For the last key
    // bodyEnd stays at the size of the text.
    std::optional<RegSection> found;
    for (std::size_t at = 0; at < text.size(); at = LineEnd(text, at)) {
        if (text[at] != '[') continue;
        if (found) {
            found->bodyEnd = at;
            return found;
        }
        const char* p = text.data() + at + 1;
        const char* end = text.data() + LineEnd(text, at);
        std::u16string name;
        // The file has the name escaped, with doubled backslashes, while `path` has single ones,
        // so the name is unescaped before it is compared. Whatever follows the ']' on the line is
        // ignored.
        if (Unescape(p, end, ']', &name) && EqualsIgnoringCase(name, path)) {
            found = RegSection{LineEnd(text, at), text.size()};
        }
    }
    return found;
}

std::optional<RegValueLine> FindValue(const std::string& text, const RegSection& section,
                                      const std::string& name) {
    for (std::size_t at = section.bodyBegin; at < section.bodyEnd;) {
        std::size_t end = LineEnd(text, at);
        const char* p = text.data() + at;
        const char* lineEnd = text.data() + end;
        std::u16string valueName;
        bool named = false;
        // A bare @ names the key's default value. valueName stays empty for it, so an empty `name`
        // finds it.
        if (*p == '@' && p[1] == '=') {
            p += 1;
            named = true;
        } else if (*p == '"') {
            ++p;
            named = Unescape(p, lineEnd, '"', &valueName);
        }
        // Only hex data goes on over lines that end in a backslash.
        if (named && p < lineEnd && *p == '=' && std::strncmp(p + 1, "hex", 3) == 0) {
            // Wine indents its continuation lines; a line that starts a name is never one.
            while (end < section.bodyEnd && end >= 2 && text[end - 2] == '\\' &&
                   (text[end] == ' ' || text[end] == '\t'))
                end = LineEnd(text, end);
            lineEnd = text.data() + end;
        }
        if (named && p < lineEnd && *p == '=' && EqualsIgnoringCase(valueName, name)) {
            RegValueLine value;
            value.begin = at;
            value.end = end;
            std::size_t dataEnd = end;
            while (dataEnd > at && (text[dataEnd - 1] == '\n' || text[dataEnd - 1] == '\r'))
                --dataEnd;
            // A line Wine would not read still names the value: a rewrite replaces it.
            value.valid = ParseData(p + 1, text.data() + dataEnd, &value);
            // Parsing may have stored some data before it failed; an invalid value is handed out
            // with none.
            if (!value.valid) value.data.clear(), value.text.clear();
            return value;
        }
        // `end` already lies past any continuation lines, so a long hex value is skipped as a
        // whole.
        at = end;
    }
    return std::nullopt;
}

std::string EscapeRegString(const std::u16string& units) {
    // Wine's letters for the control characters that have one.
    static const char kLetters[33] = ".......abtnvfr.............e....";
    std::string out;
    char buf[16];
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        // Past the end this is NUL, neither a hex nor an octal digit, so the last unit gets the
        // short form. It is compared with 128 before it is narrowed to char; otherwise U+0141
        // would pass for 'A'.
        const char16_t next = i + 1 < units.size() ? units[i + 1] : u'\0';
        if (c > 127) {
            // Four digits when a hex digit follows, which a reader would take in.
            const bool hexFollows = next < 128 && HexValue(static_cast<char>(next)) >= 0;
            // U+00E9 before an 'a' becomes \x00e9a, since \xe9a would be read as the single unit
            // 0x0e9a. Before a 'z' the short \xe9 is enough.
            std::snprintf(buf, sizeof buf, hexFollows ? "\\x%04x" : "\\x%x", c);
            out += buf;
        } else if (c < 32) {
            // The code itself is the index: 10 finds 'n' and 27 finds 'e'. A dot marks a code
            // without a letter, which is written in octal.
            if (kLetters[c] != '.') {
                out += '\\';
                out += kLetters[c];
            } else {
                // Three digits when an octal digit follows, for the same reason.
                std::snprintf(buf, sizeof buf, next >= u'0' && next <= u'7' ? "\\%03o" : "\\%o",
                              static_cast<unsigned>(c));
                // Code 1 before a '2' becomes \0012 and is read back as two units; \12 would be
                // read as the single unit 10.
                out += buf;
            }
        } else {
            if (c == '\\' || c == '"') out += '\\';
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string EscapeRegName(const std::string& ascii) {
    return EscapeRegString(std::u16string(ascii.begin(), ascii.end()));
}

std::string WithStringValue(const std::string& text, const RegSection& section,
                            const std::string& name, const std::u16string& value) {
    std::optional<RegValueLine> existing = FindValue(text, section, name);
    std::string nameText =
        existing ? text.substr(existing->begin, text.find('=', existing->begin) - existing->begin)
                 : "\"" + EscapeRegName(name) + "\"";
    const std::string line = nameText + "=\"" + EscapeRegString(value) + "\"\n";
    std::string result = text;
    if (existing) {
        // The range runs past the old value's continuation lines and its newline, so a hex value
        // of several lines gives way to the one new line.
        result.replace(existing->begin, existing->end - existing->begin, line);
        return result;
    }
    // A new value goes after the section's last line that is not blank.
    std::size_t insertAt = section.bodyEnd;
    // Steps back over one blank line at a time: a newline is dropped only if another newline, or
    // the start of the body, comes right before it. With a value line and one blank line in the
    // body, the new line lands between them, and the blank line still parts this key from the
    // next.
    while (insertAt > section.bodyBegin && text[insertAt - 1] == '\n' &&
           (insertAt - 1 == section.bodyBegin || text[insertAt - 2] == '\n'))
        --insertAt;
    // The text may end without a newline; the new value must then start a line of its own.
    if (insertAt > 0 && text[insertAt - 1] != '\n') {
        result.insert(insertAt, "\n" + line);
        return result;
    }
    result.insert(insertAt, line);
    return result;
}

unsigned AnsiCodePageOf(const std::string& text) {
    std::optional<RegSection> section =
        FindKey(text, "System\\CurrentControlSet\\Control\\Nls\\CodePage");
    if (!section) return 0;
    std::optional<RegValueLine> acp = FindValue(text, *section, "ACP");
    // Five digits at most keep the result within 99999, so the sum below cannot overflow. An
    // unreadable value, one that is not a string, or one with a character that is not a digit
    // gives 0, just as a missing one does.
    if (!acp || !acp->valid || !acp->isString || acp->text.empty() || acp->text.size() > 5)
        return 0;
    unsigned codePage = 0;
    for (char16_t c : acp->text) {
        if (c < u'0' || c > u'9') return 0;
        codePage = codePage * 10 + (c - u'0');
    }
    return codePage;
}

bool ReadRegularFile(const std::string& path, std::size_t limit, std::string* text) {
    text->clear();
    // Opened first and checked through the descriptor, so that the file checked is the file read.
    // O_NONBLOCK lets the open of a FIFO return at once, and the type check then turns it down.
    const int fd = sys::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && (!S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > limit)) {
        ok = false;
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (ok) text->reserve(static_cast<std::size_t>(st.st_size));
    char block[65536];
    // Reads until the end of the file and not just for st_size bytes, as the size may change
    // meanwhile. After a failure `text` may hold the part read so far, so a caller must go by the
    // result.
    while (ok) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A file that grows while it is read is held to the same bound.
        ok = text->size() + static_cast<std::size_t>(n) <= limit;
        if (ok)
            text->append(block, static_cast<std::size_t>(n));
        else
            errno = EFBIG;
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
    return ReadRegularFile(path, kRegistryFileLimit, text);
}

bool ReplaceFileAtomically(const std::string& path, const std::string& text) {
    struct stat st;
    const bool existed = ::stat(path.c_str(), &st) == 0;
    // What a run killed at this point left behind goes first.
    RemoveTemporaryFilesIn(FolderOf(path));
    mode_t mode = 0666;
    if (existed) {
        // The rename puts a different file under the name, so the old one's permission bits have
        // to be carried over.
        mode = st.st_mode & 07777;
    } else {
        // umask has no call that only reads it, so it is set and put straight back. A mask of 022
        // gives 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    // Begun only after the sweep above, which would otherwise remove this call's own temporary
    // file. If a later step fails, the destructor of `file` removes it and the old file keeps its
    // name and contents.
    WholeFile file;
    return BeginHostFile(&file, path, mode) && file.Write(text.data(), text.size()) &&
           file.Commit(Replace::Yes, Durability::Flushed);
}

}  // namespace platform::posix
