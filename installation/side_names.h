// The four briefing side names in JF18's wrapper.dll: the entries that follow
// the "Briefing Summary Text%0" entry of its message table, and the two blocks
// that go there. The swapper writes them; the undo and the status read them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace installation {

// Message-table entries (MESSAGE_RESOURCE_ENTRY): 16-bit length of the whole
// entry, 16-bit flags (0: 8-bit text), the text, NUL bytes up to the length.
constexpr std::size_t kKeyEntryBytes = 32;
constexpr std::size_t kSideNameTableBytes = 64;

// The entry after which the side names stand.
constexpr uint8_t BriefingKeyEntry[kKeyEntryBytes] = {
    0x20, 0x00, 0x00, 0x00, 'B', 'r', 'i', 'e', 'f', 'i', 'n', 'g',  ' ',  'S',  'u',  'm',
    'm',  'a',  'r',  'y',  ' ', 'T', 'e', 'x', 't', '%', '0', '\r', '\n', 0x00, 0x00, 0x00};

using SideNameTable = uint8_t[kSideNameTableBytes];

// Kuwait, Saudi Arabia, Iran, Iraq: entries of 12, 20, 16 and 16 bytes.
constexpr SideNameTable kIraqSideNameTable = {
    0x0c, 0x00, 0x00, 0x00, 'K', 'u', 'w', 'a', 'i',  't',  0x00, 0x00, 0x14, 0x00, 0x00, 0x00,
    'S',  'a',  'u',  'd',  'i', ' ', 'A', 'r', 'a',  'b',  'i',  'a',  0x00, 0x00, 0x00, 0x00,
    0x10, 0x00, 0x00, 0x00, 'I', 'r', 'a', 'n', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x10, 0x00, 0x00, 0x00, 'I', 'r', 'a', 'q', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Norway, Sweden, Finland, Russia: four entries of 16 bytes.
constexpr SideNameTable kNcapeSideNameTable = {
    0x10, 0x00, 0x00, 0x00, 'N', 'o', 'r', 'w', 'a', 'y', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x10, 0x00, 0x00, 0x00, 'S', 'w', 'e', 'd', 'e', 'n', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x10, 0x00, 0x00, 0x00, 'F', 'i', 'n', 'l', 'a', 'n', 'd',  0x00, 0x00, 0x00, 0x00, 0x00,
    0x10, 0x00, 0x00, 0x00, 'R', 'u', 's', 's', 'i', 'a', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

constexpr std::size_t kKeyNotFound = static_cast<std::size_t>(-1);

// The first position of BriefingKeyEntry in `data` that has a whole side-name
// table after it, else kKeyNotFound. A key nearer the end than that counts as
// absent, so that patching never writes past the end of the file.
std::size_t FindBriefingKey(const uint8_t* data, std::size_t size);

enum class SideNames {
    Iraq,   // the Gulf names follow the key entry
    Ncape,  // the northern names follow it
    Other,  // something else follows it
    NoKey,  // no key entry with a whole table after it
};

// Which block follows the key in `data`.
SideNames SideNamesIn(const uint8_t* data, std::size_t size);

}  // namespace installation
