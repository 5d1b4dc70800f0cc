// JF15's object instances (".ins"): the towns' buildings, the oil fields'
// pumps, airfields, bridges, and records of the kinds the converter drops.
#include <algorithm>
#include <cmath>

#include "converter/framework/Theatre.h"
#include "tools/theatre-sample/Bytes.h"
#include "tools/theatre-sample/Sample.h"

namespace sample {
namespace {

// Type numbers of the sample's objects. The converter thins some types out
// (22, 102 and 317 here); most of the sample's types are never thinned.
constexpr int32_t kHouseTypes[] = {30, 31, 32, 33, 34, 35};
constexpr int32_t kMosqueType = 40;
constexpr int32_t kPalaceType = 44;
constexpr int32_t kTowerType = 46;
constexpr int32_t kLampType = 317;   // thinned: every tenth dropped
constexpr int32_t kKioskType = 102;  // thinned: every second dropped
constexpr int32_t kWreckType = 22;   // thinned: always dropped
constexpr int32_t kPumpType = 140;
constexpr int32_t kTankType = 141;
constexpr int32_t kHangarType = 150;
constexpr int32_t kRunwayType = 160;
constexpr int32_t kBridgeType = 161;
constexpr int32_t kMastType = 170;

// Record sizes: 82 one point, 110 three points; 90, 98 and 114 are kinds
// the converter does not carry over.
constexpr uint32_t kPointRecord = 82;
// The last value, the width, starts at byte 102 and its eight bytes end the record at 110.
constexpr uint32_t kLineRecord = 110;

// Collects records as raw bytes in the order they are added, and links them only in Finish, when
// all followers are known. It keeps a reference to the land, which must outlive it.
class InsWriter {
public:
    explicit InsWriter(const Land& land) : land_(land) {}

    // Bytes not written stay zero. A size above 82 must be at least 90, to hold the extra double.
    void Point(uint32_t size, int32_t type, double row, double column, double heading) {
        std::vector<uint8_t> r(size, 0);
        Head(&r, type, row, column, heading);
        if (size > 82) Put(&r, 82, static_cast<double>(size));  // the kind's own data
        records_.push_back(std::move(r));
    }

    // The points are start, middle and end. The heading runs from start to end and ignores the
    // middle; it is 0 when columns grow along a constant row.
    void Line(int32_t type, const double rows[3], const double columns[3], double width) {
        std::vector<uint8_t> r(kLineRecord, 0);
        const double heading = std::atan2(rows[2] - rows[0], columns[2] - columns[0]);
        Head(&r, type, rows[0], columns[0], heading);
        Put(&r, 70, columns[1] * GridCellSize);
        Put(&r, 78, rows[1] * GridCellSize);
        Put(&r, 86, columns[2] * GridCellSize);
        Put(&r, 94, rows[2] * GridCellSize);
        Put(&r, 102, width * GridCellSize);
        records_.push_back(std::move(r));
    }

    // Numbers the records and chains them as the game's own files are: Id
    // 2n, NextId the next record's, NextSameSizeId the next one of its size.
    std::vector<uint8_t> Finish() {
        Bytes out;
        const size_t n = records_.size();
        for (size_t i = 0; i < n; ++i) {
            std::vector<uint8_t>& r = records_[i];
            // Sizes 82, 110, 82 get Ids 2, 4, 6. NextId is then 4, 6, 0 and NextSameSizeId 6, 0,
            // 0, where 0 ends a chain.
            PutU32At(&r, 8, static_cast<uint32_t>(2 * (i + 1)));
            PutU32At(&r, 58, i + 1 < n ? static_cast<uint32_t>(2 * (i + 2)) : 0);
            uint32_t same = 0;
            for (size_t j = i + 1; j < n; ++j)
                if (records_[j].size() == r.size()) {
                    same = static_cast<uint32_t>(2 * (j + 1));
                    break;
                }
            PutU32At(&r, 62, same);
            // Each record is preceded by its size, which does not count the four bytes of the size
            // itself. A size of zero closes the list, so an empty list is just that zero.
            out.U32(static_cast<uint32_t>(r.size())).Append(r);
        }
        out.U32(0);
        return out.data;
    }

    size_t Count() const { return records_.size(); }

private:
    // Overwrites in place and does not grow the record, so the caller must leave room for a whole
    // double at this offset.
    static void Put(std::vector<uint8_t>* r, size_t at, double v) {
        Bytes b;
        b.F64(v);
        std::copy(b.data.begin(), b.data.end(), r->begin() + at);
    }

    // Writes the part that points and lines share. Only the height lookup is clamped to the grid;
    // the position is stored as given, even if it lies beyond the edge.
    void Head(std::vector<uint8_t>* r, int32_t type, double row, double column, double heading) {
        PutU32At(r, 0, 1);  // object class: static
        Put(r, 12,
            land_.Height(std::clamp(static_cast<int>(row), 0, kGridSide - 1),
                         std::clamp(static_cast<int>(column), 0, kGridSide - 1)));
        Put(r, 20, column * GridCellSize);
        Put(r, 36, row * GridCellSize);
        Put(r, 44, heading);
        PutU32At(r, 54, static_cast<uint32_t>(type));
        PutU32At(r, 66, 3);  // side: the country of the map
    }

    const Land& land_;
    std::vector<std::vector<uint8_t>> records_;
};

// The bounds test comes first, so that cells off the grid are not classified. Classify tests sea
// and river before towns, so a building cell in the water is refused.
bool Buildable(const Land& land, int row, int column) {
    if (row < 1 || column < 1 || row >= kGridSide - 1 || column >= kGridSide - 1) return false;
    const Ground g = land.ClassifyCell(row, column);
    return g == Ground::Town || g == Ground::TownCentre;
}

}  // namespace

// Adds towns, oil fields, airfields, bridges and a mast in a fixed order, which also fixes their
// Ids. The count includes the records that the converter drops.
std::vector<uint8_t> InsBytes(const Land& land, const RoadNetwork& roads, int* recordCount) {
    InsWriter ins(land);
    uint32_t salt = 5000;
    for (const Town& town : land.Towns()) {
        // Buildings on a jittered grid, denser and taller in the centre.
        const int spacing = town.capital ? 6 : 7;
        const int reach = static_cast<int>(town.radius * 1.2);
        for (int dr = -reach; dr <= reach; dr += spacing) {
            for (int dc = -reach; dc <= reach; dc += spacing) {
                // The jitter runs from -2 to 1, so with a spacing of 6 two buildings stay at least
                // 3 cells apart. The loop covers a square; Buildable trims it to the town's real
                // outline.
                const int row = static_cast<int>(town.row) + dr +
                                static_cast<int>(land.Hash01(dr, dc, salt) * 4) - 2;
                const int column = static_cast<int>(town.column) + dc +
                                   static_cast<int>(land.Hash01(dr, dc, salt + 1) * 4) - 2;
                if (!Buildable(land, row, column)) continue;
                const double pick = land.Hash01(row, column, salt + 2);
                const double heading = land.Hash01(row, column, salt + 3) * 6.2832;
                // Uses the same 0.32 as Classify's TownCentre, but on the grid point before
                // jitter, so the two can differ by a cell or two at the rim.
                const bool centre = std::hypot(dr, dc) < town.radius * 0.32;
                // pick is below 1, so the index stays within 0 to 5. The same draw selects the
                // extras below; their ranges do not overlap, so a building gets at most one.
                int32_t type = kHouseTypes[static_cast<int>(pick * 6)];
                if (centre && pick < 0.08)
                    type = kMosqueType;
                else if (centre && pick > 0.95)
                    type = kTowerType;
                ins.Point(kPointRecord, type, row + 0.5, column + 0.5, heading);
                if (pick > 0.80 && pick < 0.86)
                    ins.Point(kPointRecord, kLampType, row + 1.5, column + 0.5, 0);
                if (pick > 0.70 && pick < 0.72)
                    ins.Point(kPointRecord, kKioskType, row + 0.5, column + 1.5, 0);
                if (pick > 0.60 && pick < 0.61)
                    ins.Point(kPointRecord, kWreckType, row + 1.5, column + 1.5, 0);
                if (pick > 0.40 && pick < 0.41)
                    ins.Point(90, type, row + 0.5, column + 0.5, heading);
            }
        }
        if (town.capital) ins.Point(kPointRecord, kPalaceType, town.row, town.column, 0);
        // The layout is hashed from offsets within the town, so without new salts all towns would
        // share one pattern. Four salts are used of each ten.
        salt += 10;
    }
    for (const OilField& field : land.OilFields()) {
        int n = 0;
        for (const auto& pump : field.pumps) {
            ins.Point(kPointRecord, kPumpType, pump.first + 0.5, pump.second + 0.5,
                      land.Hash01(pump.first, pump.second, 77) * 6.2832);
            // The increment has to run for each pump, as the next test reads n too. Pump 9 gets a
            // tank, pump 11 a second record, pump 99 both.
            if (++n % 9 == 0)
                ins.Point(kPointRecord, kTankType, pump.first + 3.5, pump.second + 0.5, 0);
            if (n % 11 == 0) ins.Point(98, kPumpType, pump.first + 0.5, pump.second + 0.5, 0);
        }
    }
    for (const Airfield& field : land.Airfields()) {
        // The angle counts from the column axis, so its sine goes to rows and its cosine to
        // columns; Line then derives the same heading from the end points.
        const double dr = std::sin(field.angle) * field.length / 2;
        const double dc = std::cos(field.angle) * field.length / 2;
        const double rows[3] = {field.row - dr, field.row, field.row + dr};
        const double columns[3] = {field.column - dc, field.column, field.column + dc};
        ins.Line(kRunwayType, rows, columns, 0.2);
        // (dc, -dr) is at right angles to the runway. For angle 0 and length 40 the hangars stand
        // 10, 12, 14 and 16 rows from the centre line.
        for (int h = 0; h < 4; ++h)
            ins.Point(kPointRecord, kHangarType, field.row + dc * 0.3 + 4 + h * 2,
                      field.column - dr * 0.3 + h * 3, field.angle);
        ins.Point(114, kRunwayType, field.row, field.column, field.angle);
    }
    // The road network supplies all three points of a bridge, so it lines up with its road.
    for (const Bridge& bridge : roads.bridges)
        ins.Line(kBridgeType, bridge.row, bridge.column, 0.05);
    // A mast on the converter's first exclusion area (new-map world position
    // 340000, 581000), which the converter leaves out.
    ins.Point(kPointRecord, kMastType, RowOffset + 581000 / GridCellSize,
              ColumnOffset + 340000 / GridCellSize, 0);
    *recordCount = static_cast<int>(ins.Count());
    // Must follow the last added record, since the links depend on the complete list.
    return ins.Finish();
}

}  // namespace sample
