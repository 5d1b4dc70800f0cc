// Wine's registry file (system.reg, "WINE REGISTRY Version 2"): finding a key,
// reading a value, and rewriting one value line while every other byte stays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::posix {

constexpr const char* kWineRegistryHeader = "WINE REGISTRY Version 2";

bool IsWineRegistryHeader(const std::string& firstLine);

// One key's stretch of the file: its header line and the lines up to the next key.
struct RegSection {
    std::size_t bodyBegin = 0;  // first byte after the header line
    std::size_t bodyEnd = 0;    // first byte of the next key's header, or the end
};

// One value line (with its continuation lines) inside a section.
struct RegValueLine {
    std::size_t begin = 0;
    std::size_t end = 0;        // one past its last newline
    std::u16string text;        // a string's UTF-16 code units, without its NUL
    std::vector<uint8_t> data;  // dword and hex data as bytes
    bool isString = false;
    bool valid = false;  // false: the data after '=' is not in a form Wine writes
};

// `path` in the 32-bit view that a 32-bit program sees in this file's prefix:
// Software\X is Software\Wow6432Node\X in a win64 prefix.
std::string ThirtyTwoBitView(const std::string& text, const std::string& path);

std::optional<RegSection> FindKey(const std::string& text, const std::string& path);
std::optional<RegValueLine> FindValue(const std::string& text, const RegSection& section,
                                      const std::string& name);

// A string inside quotes as Wine's registry save writes it, so that Wine
// reads back the same code units.
std::string EscapeRegString(const std::u16string& units);
std::string EscapeRegName(const std::string& ascii);

// The file's text with value `name` of the section set to REG_SZ `value`.
std::string WithStringValue(const std::string& text, const RegSection& section,
                            const std::string& name, const std::u16string& value);

// The prefix's ANSI code page, value "ACP" of the key
// System\CurrentControlSet\Control\Nls\CodePage where Wine keeps it; 0 when the file has none.
unsigned AnsiCodePageOf(const std::string& text);

// The whole of `path` when it is a regular file of at most `limit` bytes.
// Prefixes hold what their players and launchers put there: a FIFO in a
// file's place would block the open or the read for good, a device never end.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::string* text);

// The whole of a registry file (Wine's are a few MB; 256 MiB bounds it).
constexpr std::size_t kRegistryFileLimit = std::size_t{256} << 20;
bool ReadWholeFile(const std::string& path, std::string* text);
// Temporary file in the same folder, flushed to disk, renamed over `path`.
bool ReplaceFileAtomically(const std::string& path, const std::string& text);

}  // namespace platform::posix
