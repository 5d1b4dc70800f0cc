// The object-instance file (".ins"): entries of a 4-byte size word and that
// many record bytes, ended by a size word of 0. Field offsets are within the
// record, after its size word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace instance_record {

constexpr std::size_t kSizeWordBytes = 4;
constexpr uint32_t kEndOfList = 0;
constexpr uint32_t kShortRecord = 82;  // kept, thinned, tested against the exclusion areas
constexpr uint32_t kLongRecord = 110;  // kept when all three points lie in the map
constexpr uint32_t kKnownSizes[] = {82, 90, 98, 110, 114};
constexpr std::size_t kLargestRecord = 114;

constexpr std::size_t kId = 8;
constexpr std::size_t kColumnPos = 20;
constexpr std::size_t kRowPos = 36;
constexpr std::size_t kTypeNumber = 54;
constexpr std::size_t kNextId = 58;
constexpr std::size_t kNextSameSizeId = 62;
constexpr std::size_t kColumnPos2 = 70;
constexpr std::size_t kRowPos2 = 78;
constexpr std::size_t kColumnPos3 = 86;
constexpr std::size_t kRowPos3 = 94;

// The map in shifted coordinates, bounds included.
constexpr double kMapLow = 0.0;
constexpr double kMapHigh = 801000.0;

// Two small areas where no 82-byte record is kept, bounds excluded.
struct ExclusionArea {
    double columnLow, columnHigh, rowLow, rowHigh;
};
constexpr ExclusionArea kExclusionAreas[] = {
    {339000.0, 341000.0, 580000.0, 582000.0},
    {446257.0, 447277.0, 722024.0, 722044.0},
};

}  // namespace instance_record
