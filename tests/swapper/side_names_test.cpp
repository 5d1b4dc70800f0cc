// The side-name patch on its own: where the key entry is found, what is
// written, and what each failure leaves behind.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/recording_dialog.h"
#include "swapper/SideNames.h"
#include "tests/swapper/installation.h"

using swappertest::IraqTable;
using swappertest::KeyEntry;
using swappertest::NcapeTable;
using testsupport::Bytes;
using testsupport::Scratch;

namespace {

using Messages = std::vector<std::string>;

// Neighbouring bytes differ by 13 modulo 256, so no filler holds the key entry's run of zero
// bytes; the seed makes one block differ from another.
std::vector<uint8_t> Filler(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
    return bytes;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Runs the patch on the scratch folder's wrapper.dll and returns what it showed; an empty list
// means it reported no trouble.
Messages Patch(Scratch& s, const char* theatre) {
    testsupport::RecordingDialog dialog;
    swapper::PatchSideNames(dialog, theatre, (s.Root() + "wrapper.dll").c_str());
    return dialog.Messages();
}

struct PatchCase {
    const char* label;
    std::vector<uint8_t> before;
    const char* theatre;
    std::vector<uint8_t> after;  // empty: unchanged, with "couldn't file keyphrase"
};

// The test library calls this to print a parameter, so a failure shows the label instead of the
// raw bytes of both files.
void PrintTo(const PatchCase& c, std::ostream* os) { *os << c.label; }

class SideNamePatch : public ::testing::TestWithParam<PatchCase> {};

TEST_P(SideNamePatch, WritesTheBlockAfterTheFirstWholeKeyEntry) {
    const PatchCase& c = GetParam();
    Scratch s;
    s.Write("wrapper.dll", c.before);
    // The file starts read-only, so the patch has to clear the attribute before it can write. The
    // plain write at the end would fail if the attribute were still set, also in the cases where
    // no key is found.
    s.SetReadOnly("wrapper.dll", true);
    const Messages messages = Patch(s, c.theatre);
    if (c.after.empty()) {
        EXPECT_EQ(messages, Messages{"couldn't file keyphrase"});
        EXPECT_EQ(s.Read("wrapper.dll"), c.before);
    } else {
        EXPECT_EQ(messages, Messages{});
        EXPECT_EQ(s.Read("wrapper.dll"), c.after);
    }
    // Cleared once found, whatever followed.
    s.Write("wrapper.dll", "writable");
    EXPECT_EQ(s.Read("wrapper.dll"), Bytes("writable"));
}

const std::vector<uint8_t> kTail = Filler(40, 5);
// Its 77 bytes put the key at an odd offset, where a search that moved in steps of 2 or 4 would
// miss it.
const std::vector<uint8_t> kHead = Filler(77, 9);
// Bytes a text-mode stream would translate or stop at.
// The key entry without its last NUL byte.
const std::vector<uint8_t> kKeyCutShort = [] {
    // The cut leaves 31 of 32 bytes. In the case that uses it the next byte is 6, the first of its
    // filler, so the missing NUL is not supplied by accident.
    std::vector<uint8_t> key = KeyEntry();
    key.pop_back();
    return key;
}();
// In the case below this opens the file, with 0x1A at offset 2: a read that stopped there would
// never reach the key.
const std::vector<uint8_t> kAwkward = {0x0d, 0x0a, 0x1a, 0x0d, 0x0d, 0x0a, 0x0a, 0x1a, 0x1a};

// After kHead the key takes bytes 77 to 108 and the block 109 to 172, so the file needs at least
// 173 bytes. With 63 bytes after the key it has 172 and is refused; with 64 it just fits. "Iraq"
// with a capital counts as another name, because the comparison heeds case. In the case with two
// keys the second starts at 173, right after the block, and must stay as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, SideNamePatch,
    ::testing::Values(
        PatchCase{"keyAtZero", Join({KeyEntry(), NcapeTable()}), "iraq",
                  Join({KeyEntry(), IraqTable()})},
        PatchCase{"ncapeOverIraq", Join({kHead, KeyEntry(), IraqTable(), kTail}), "ncape",
                  Join({kHead, KeyEntry(), NcapeTable(), kTail})},
        PatchCase{"sameTheatreAgain", Join({kHead, KeyEntry(), IraqTable(), kTail}), "iraq",
                  Join({kHead, KeyEntry(), IraqTable(), kTail})},
        PatchCase{"anyOtherNameIsNcape", Join({KeyEntry(), IraqTable()}), "Iraq",
                  Join({KeyEntry(), NcapeTable()})},
        PatchCase{"onlyTheFirstOfTwo",
                  Join({kHead, KeyEntry(), Filler(64, 1), KeyEntry(), Filler(64, 2)}), "iraq",
                  Join({kHead, KeyEntry(), IraqTable(), KeyEntry(), Filler(64, 2)})},
        PatchCase{"awkwardBytesAround",
                  Join({kAwkward, kHead, kAwkward, KeyEntry(), Filler(64, 3), kAwkward}), "iraq",
                  Join({kAwkward, kHead, kAwkward, KeyEntry(), IraqTable(), kAwkward})},
        PatchCase{"shorterThanTheKey", Filler(31, 4), "iraq", {}},
        PatchCase{"empty", {}, "iraq", {}},
        PatchCase{"noKey", Join({kHead, Filler(500, 6)}), "iraq", {}},
        PatchCase{"keyCutShort", Join({kHead, kKeyCutShort, Filler(64, 6)}), "iraq", {}},
        // The block would pass the end of the file: never grown.
        PatchCase{"keyAtTheEnd", Join({kHead, KeyEntry()}), "iraq", {}},
        PatchCase{"keyWith63BytesAfter", Join({kHead, KeyEntry(), Filler(63, 7)}), "iraq", {}},
        PatchCase{"keyWith64BytesAfter", Join({kHead, KeyEntry(), Filler(64, 8)}), "iraq",
                  Join({kHead, KeyEntry(), IraqTable()})}),
    [](const auto& info) { return std::string(info.param.label); });

// A folder named wrapper.dll is found but cannot be opened as a file, which separates the two
// messages.
TEST(SideNamePatch, ReportsAMissingOrUnopenableFile) {
    Scratch s;
    EXPECT_EQ(Patch(s, "iraq"), Messages{"Trouble finding wrapper.dll"});
    s.MakeDirs("wrapper.dll");
    EXPECT_EQ(Patch(s, "iraq"), Messages{"Trouble opening wrapper.dll"});
}

// Reads two digits at a time and steps over one space if it follows: in "20 00" the step is 3, and
// after the last pair it is 2, onto the NUL. A single digit left at the end is dropped.
std::vector<uint8_t> Hex(const char* text) {
    std::vector<uint8_t> bytes;
    for (const char* p = text; p[0] != '\0' && p[1] != '\0'; p += p[2] == ' ' ? 3 : 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    return bytes;
}

// The other tests take their expected bytes from the swapper's own arrays, so a wrong byte there
// could pass them all. Here the bytes are spelled out independently.
TEST(SideNameTables, AreTheMessageTableEntriesByteForByte) {
    EXPECT_EQ(KeyEntry(), Hex("20 00 00 00 42 72 69 65 66 69 6e 67 20 53 75 6d 6d 61 72 79 20 54 "
                              "65 78 74 25 30 0d 0a 00 00 00"));
    EXPECT_EQ(IraqTable(),
              Hex("0c 00 00 00 4b 75 77 61 69 74 00 00 14 00 00 00 53 61 75 64 69 20 41 72 61 "
                  "62 69 61 00 00 00 00 10 00 00 00 49 72 61 6e 00 00 00 00 00 00 00 00 10 00 "
                  "00 00 49 72 61 71 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(NcapeTable(),
              Hex("10 00 00 00 4e 6f 72 77 61 79 00 00 00 00 00 00 10 00 00 00 53 77 65 64 65 "
                  "6e 00 00 00 00 00 00 10 00 00 00 46 69 6e 6c 61 6e 64 00 00 00 00 00 10 00 "
                  "00 00 52 75 73 73 69 61 00 00 00 00 00 00"));
}

}  // namespace
