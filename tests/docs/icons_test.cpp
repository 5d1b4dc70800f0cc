// The programs' icons as Explorer reads them: 16, 32, 48 and 256 pixels,
// the three small ones as bitmaps that every Windows reads and the large one
// as PNG, as Windows Vista and later expect it (scripts/make-icons.sh).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path SourceDir() {
    const char* dir = std::getenv("ZRV_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path(".");
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le(const std::vector<uint8_t>& bytes, std::size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes.at(at + i);
    return value;
}
uint32_t Be32(const std::vector<uint8_t>& bytes, std::size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | bytes.at(at + i);
    return value;
}

class Icon : public ::testing::TestWithParam<const char*> {};

TEST_P(Icon, HasEachSizeExplorerShows) {
    const std::vector<uint8_t> icon = ReadBytes(SourceDir() / GetParam());
    ASSERT_GE(icon.size(), 6u) << GetParam();
    EXPECT_EQ(Le(icon, 0, 2), 0u);
    EXPECT_EQ(Le(icon, 2, 2), 1u) << "not an icon";
    const uint32_t count = Le(icon, 4, 2);
    ASSERT_GE(icon.size(), 6 + 16 * count);

    std::map<uint32_t, bool> sides;  // the side in pixels -> stored as PNG
    uint32_t end = 6 + 16 * count;   // images follow the directory, one after the other
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const uint32_t width = icon[entry] == 0 ? 256 : icon[entry];
        const uint32_t height = icon[entry + 1] == 0 ? 256 : icon[entry + 1];
        const uint32_t size = Le(icon, entry + 8, 4), offset = Le(icon, entry + 12, 4);
        SCOPED_TRACE(std::to_string(width) + " pixels");
        EXPECT_EQ(width, height);
        EXPECT_EQ(Le(icon, entry + 6, 2), 32u) << "bits a pixel";
        ASSERT_EQ(offset, end);
        ASSERT_LE(uint64_t{offset} + size, icon.size());
        end = offset + size;
        const bool png = Be32(icon, offset) == 0x89504e47;
        if (png) {
            // The PNG's own header: IHDR, then its width and height.
            EXPECT_EQ(Be32(icon, offset + 12), 0x49484452u);
            EXPECT_EQ(Be32(icon, offset + 16), width);
            EXPECT_EQ(Be32(icon, offset + 20), height);
        } else {
            // A bitmap's header: its height counts the mask below the image.
            EXPECT_EQ(Le(icon, offset, 4), 40u);
            EXPECT_EQ(Le(icon, offset + 4, 4), width);
            EXPECT_EQ(Le(icon, offset + 8, 4), 2 * height);
            EXPECT_EQ(Le(icon, offset + 14, 2), 32u);
        }
        EXPECT_TRUE(sides.emplace(width, png).second) << "twice";
    }
    EXPECT_EQ(end, icon.size());
    EXPECT_EQ(sides,
              (std::map<uint32_t, bool>{{16, false}, {32, false}, {48, false}, {256, true}}));
}

INSTANTIATE_TEST_SUITE_P(Programs, Icon,
                         ::testing::Values("converter/shell/win32/res/ZRV_Iraq.ico",
                                           "swapper/win32/res/Quintrel.ico"),
                         [](const auto& info) {
                             const std::string path = info.param;
                             return path.substr(path.rfind('/') + 1,
                                                path.rfind('.') - path.rfind('/') - 1);
                         });

}  // namespace
