// Text as a Wine prefix has it: the registry holds UTF-16, the programs'
// buffers hold ANSI text in the prefix's code page, host file names are
// UTF-8. Every conversion goes through iconv and fails rather than lose a
// character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::posix {

constexpr unsigned kDefaultCodePage = 1252;

// Makes `codePage` the ANSI code page of every later conversion. False when
// iconv cannot convert it.
bool SetAnsiCodePage(unsigned codePage);
unsigned CurrentAnsiCodePage();

std::optional<std::u16string> AnsiToUtf16(std::string_view ansi);
// nullopt when a character has no form in the code page (or is a lone
// surrogate): never a '?' in its place.
std::optional<std::string> Utf16ToAnsi(std::u16string_view units);
std::optional<std::string> AnsiToUtf8(std::string_view ansi);
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);

// `ansi` for a UTF-8 terminal: bytes that do not convert show as U+FFFD.
std::string AnsiForTerminal(std::string_view ansi);

// Whether two UTF-8 names are equal ignoring case as Windows compares file
// names (each character upper-cased, non-ASCII letters too). Names that are
// not valid UTF-8 compare with ASCII letters folded only.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform::posix
