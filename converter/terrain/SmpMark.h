// The makers' mark, "ZRV" in block capitals, stamped into the new terrain in
// one texture. Each letter is drawn in a box of 8 columns by 10 rows with
// strokes two cells thick; each box stands four rows lower than the last.
#pragma once

#include <array>
#include <cstdint>

struct SmpMarkEntry {
    uint8_t column;    // offset from the mark's left column, 0 .. 25
    uint8_t row;       // offset from the mark's top row, 0 .. 17
    uint16_t texture;  // the texture the cell takes
};

namespace smpmark_detail {
constexpr int kBoxColumns = 8;
constexpr int kBoxRows = 10;
constexpr uint16_t kMarkTexture = 271;

struct Letter {
    int column;  // box offsets inside the mark
    int row;
    const char* picture[kBoxRows];  // '#': a marked cell
};

// clang-format off
constexpr Letter kLetters[] = {
    {0, 0, {"########",
            "########",
            "......##",
            ".....##.",
            "....##..",
            "...##...",
            "..##....",
            ".##.....",
            "########",
            "########"}},
    {8, 4, {"######..",
            "#######.",
            "##....##",
            "##....##",
            "#######.",
            "######..",
            "##..##..",
            "##...##.",
            "##....##",
            "##....##"}},
    {18, 8, {"##....##",
             "##....##",
             "##....##",
             "##....##",
             ".##..##.",
             ".##..##.",
             "..####..",
             "..####..",
             "...##...",
             "...##..."}},
};
// clang-format on

constexpr int CountCells() {
    int n = 0;
    for (const Letter& letter : kLetters)
        for (const char* line : letter.picture)
            for (int x = 0; x < kBoxColumns; ++x) n += line[x] == '#';
    return n;
}

constexpr int kCellCount = CountCells();

constexpr std::array<SmpMarkEntry, kCellCount> Build() {
    std::array<SmpMarkEntry, kCellCount> entries{};
    int n = 0;
    for (const Letter& letter : kLetters)
        for (int y = 0; y < kBoxRows; ++y)
            for (int x = 0; x < kBoxColumns; ++x)
                if (letter.picture[y][x] == '#')
                    entries[n++] = {static_cast<uint8_t>(letter.column + x),
                                    static_cast<uint8_t>(letter.row + y), kMarkTexture};
    return entries;
}
}  // namespace smpmark_detail

struct SmpMarkTable {
    int32_t top;      // first row of the rectangle in the new grid
    int32_t left;     // first column
    int32_t rows;     // 18
    int32_t columns;  // 26
    int32_t count;    // entries
    std::array<SmpMarkEntry, smpmark_detail::kCellCount> entries;
};

constexpr SmpMarkTable SmpMark = {
    40, 1900, 18, 26, smpmark_detail::kCellCount, smpmark_detail::Build()};
