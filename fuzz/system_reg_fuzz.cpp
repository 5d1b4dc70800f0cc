// system.reg as found in a player's prefix: any bytes. Reading must never go
// outside the text, and a rewrite must change exactly the one value.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/posix/system_reg.h"

using namespace platform::posix;

namespace {
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the value written; the rest is the file.
    if (size < 1) return 0;
    // Units above 127 and control characters take escapes of their own.
    const std::u16string value =
        u"C:\\Games\\" + std::u16string(1, static_cast<char16_t>(data[0] * 0x0101u)) + u"\\";
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string key = ThirtyTwoBitView(text, "Software\\Jane's Combat Simulations\\F18");

    std::optional<RegSection> section = FindKey(text, key);
    if (!section) return 0;
    if (section->bodyBegin > section->bodyEnd || section->bodyEnd > text.size())
        Fail("section range");
    std::optional<RegValueLine> before = FindValue(text, *section, "mission");
    std::optional<RegValueLine> old = FindValue(text, *section, "WorldPath");
    if (old && (old->begin < section->bodyBegin || old->end > section->bodyEnd))
        Fail("value range");

    // Rewriting a string value as it was read reads back the same.
    if (old && old->valid && old->isString) {
        const std::string unchanged = WithStringValue(text, *section, "WorldPath", old->text);
        std::optional<RegSection> s2 = FindKey(unchanged, key);
        std::optional<RegValueLine> back =
            s2 ? FindValue(unchanged, *s2, "WorldPath") : std::nullopt;
        if (!back || back->text != old->text) Fail("unchanged rewrite reads back differently");
        std::optional<RegValueLine> other = FindValue(unchanged, *s2, "mission");
        if (before.has_value() != other.has_value() ||
            (before && (before->data != other->data || before->text != other->text)))
            Fail("unchanged rewrite changed another value");
    }

    const std::string rewritten = WithStringValue(text, *section, "WorldPath", value);
    std::optional<RegSection> again = FindKey(rewritten, key);
    if (!again) Fail("key lost by the rewrite");
    std::optional<RegValueLine> now = FindValue(rewritten, *again, "WorldPath");
    if (!now || !now->isString || now->text != value) Fail("value not read back as written");
    std::optional<RegValueLine> after = FindValue(rewritten, *again, "mission");
    if (before.has_value() != after.has_value() ||
        (before && (before->valid != after->valid || before->data != after->data ||
                    before->text != after->text)))
        Fail("another value changed");

    // Writing the same value again changes nothing.
    if (WithStringValue(rewritten, *again, "WorldPath", value) != rewritten)
        Fail("rewrite not stable");
    return 0;
}
