// Bit 4 of a new cell's flags, by texture number.
#pragma once

#include <array>
#include <cstdint>

#include "converter/terrain/SmpFormat.h"

namespace smptextureflags_detail {
struct Range {
    int first;
    int last;
};
// The textures whose entry is 1, as inclusive ranges.
constexpr Range kSet[] = {
    {151, 151},   {155, 155},   {157, 159}, {256, 258}, {260, 260}, {264, 264}, {272, 274},
    {276, 276},   {280, 280},   {288, 290}, {292, 292}, {296, 296}, {304, 306}, {308, 308},
    {312, 312},   {320, 338},   {340, 340}, {344, 344}, {647, 647}, {651, 651}, {653, 658},
    {660, 660},   {664, 664},   {672, 674}, {676, 676}, {680, 680}, {688, 690}, {692, 692},
    {696, 696},   {704, 706},   {708, 708}, {712, 712}, {720, 722}, {724, 724}, {728, 728},
    {736, 738},   {740, 740},   {744, 744}, {752, 754}, {756, 756}, {760, 760}, {768, 770},
    {772, 772},   {776, 776},   {856, 862}, {864, 864}, {904, 920}, {927, 927}, {1040, 1042},
    {1044, 1044}, {1048, 1048},
};

// Evaluated at compile time: the table starts at zero, so a texture outside the ranges keeps 0,
// and a range reaching 1120 or more fails to compile instead of writing past the end.
constexpr std::array<uint8_t, kTextureCount> Build() {
    std::array<uint8_t, kTextureCount> table{};
    // {157, 159} sets entries 157, 158 and 159.
    for (const Range& range : kSet)
        for (int t = range.first; t <= range.last; ++t) table[t] = 1;
    return table;
}

// Entries are 0 or 1, so their sum is the number of textures set; one covered by two ranges counts
// once.
constexpr int CountSet(const std::array<uint8_t, kTextureCount>& table) {
    int n = 0;
    for (uint8_t v : table) n += v;
    return n;
}
}  // namespace smptextureflags_detail

constexpr std::array<uint8_t, kTextureCount> SmpTextureFlags = smptextureflags_detail::Build();
// Adding or removing a texture in kSet means changing 122 too; exchanging one for another keeps
// the sum and goes unnoticed.
static_assert(smptextureflags_detail::CountSet(SmpTextureFlags) == 122, "122 textures are set");
