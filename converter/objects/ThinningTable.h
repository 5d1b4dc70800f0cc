// Object types of which only some records, or none, reach the new theatre.
// A type's counter runs up to its Limit; the record that finds it there is
// dropped and the counter starts again.
#pragma once

#include <cstdint>

struct ThinningRow {
    int32_t typeNumber;
    int32_t limit;
};

constexpr ThinningRow ThinningTable[] = {
    {22, 0},  {23, 0},  {73, 0},  {74, 0},  {106, 0}, {107, 0}, {108, 0}, {109, 0}, {110, 0},
    {111, 0}, {112, 0}, {118, 0}, {119, 0}, {120, 0}, {121, 0}, {122, 0}, {131, 0}, {135, 0},
    {180, 0}, {280, 0}, {282, 0}, {283, 0}, {284, 0}, {285, 0}, {293, 0}, {299, 0}, {300, 0},
    {330, 0}, {360, 0}, {102, 1}, {103, 1}, {104, 1}, {105, 1}, {57, 1},  {58, 1},  {123, 0},
    {124, 0}, {125, 0}, {126, 0}, {127, 0}, {128, 0}, {177, 0}, {266, 0}, {267, 0}, {269, 0},
    {272, 0}, {277, 0}, {287, 0}, {315, 0}, {317, 9}, {322, 1}, {343, 0}, {344, 0}, {345, 0},
};

constexpr int kThinningRows = sizeof ThinningTable / sizeof ThinningTable[0];
static_assert(kThinningRows == 54, "the thinning table has 54 rows");
