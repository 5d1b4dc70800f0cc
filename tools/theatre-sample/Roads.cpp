/*
 * Draws a road network over the land and packs it into catalogue entries. BuildRoads joins towns
 * from a fixed list of links, bends each line with Wind and hands it to a Painter, which samples
 * the line into grid cells and records a bridge where it changes river bank. Short spurs out of
 * the towns take the same path. One Painter serves the whole build, but its river state starts
 * afresh with each road. RoadEntries cuts the finished grid into overlapping entries, so it needs
 * the full-size grid that BuildRoads sets up.
 */
#include "tools/theatre-sample/Roads.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sample {
namespace {

// Both names must match a town of the land; BuildRoads passes over a link with an unknown end
// without reporting it. A nonzero side also picks the weaker winding, so that the bow away from
// the river sets the shape.
struct Link {
    const char* from;
    const char* to;
    bool main;
    int side;  // roads along a river keep to this side of it: +1 north-east, -1 south-west
};

// The roads of the sample: main roads along both rivers and to the capital,
// minor roads into the hills, the desert and across the border.
constexpr Link kLinks[] = {
    {"Dahuk", "Mosul", false, 0},         {"Mosul", "Tikrit", true, 1},
    {"Tikrit", "Samarra", true, 1},       {"Samarra", "Baghdad", true, 1},
    {"Baghdad", "Kut", true, 1},          {"Kut", "Amara", true, 1},
    {"Amara", "Basra", true, 1},          {"Basra", "Fao", false, 0},
    {"Haditha", "Ramadi", true, -1},      {"Ramadi", "Baghdad", true, 0},
    {"Baghdad", "Karbala", true, 0},      {"Karbala", "Najaf", true, -1},
    {"Najaf", "Samawah", true, -1},       {"Samawah", "Nasiriyah", true, -1},
    {"Nasiriyah", "Basra", true, 0},      {"Mosul", "Erbil", false, 0},
    {"Erbil", "Kirkuk", false, 0},        {"Kirkuk", "Tikrit", false, 0},
    {"Kirkuk", "Sulaymaniyah", false, 0}, {"Kirkuk", "Baghdad", false, 0},
    {"Rutbah", "Ramadi", false, 0},       {"Basra", "Kuwait", false, 0},
    {"Amara", "Ahvaz", false, 0},         {"Kut", "Nasiriyah", false, 0},
    {"Sulaymaniyah", "Ahvaz", false, 0},
};

// The result points into the land's own town list, so it is good only while that list stays in
// place.
const Town* FindTown(const Land& land, const char* name) {
    for (const Town& town : land.Towns())
        if (town.name == name) return &town;
    return nullptr;
}

struct Point {
    double row, column;
};

// A gently winding line from a to b: midpoint displacement, three levels.
void Wind(const Land& land, Point a, Point b, double amplitude, int depth, uint32_t salt,
          std::vector<Point>* out) {
    // Only end points are appended, so the caller puts the start in first. Depth 4 adds 16 points,
    // which makes a line of 17.
    if (depth == 0) {
        out->push_back(b);
        return;
    }
    const double dr = b.row - a.row, dc = b.column - a.column;
    const double offset =
        (land.Hash01(static_cast<int>(a.row), static_cast<int>(b.column), salt) - 0.5) * amplitude;
    // (-dc, dr) is (dr, dc) turned by a right angle, so the middle moves sideways by a share of
    // the segment's length. With dr = 0, dc = 100 and offset 0.05 it moves 5 rows and no columns.
    const Point middle{(a.row + b.row) / 2 - dc * offset, (a.column + b.column) / 2 + dr * offset};
    Wind(land, a, middle, amplitude * 0.6, depth - 1, salt * 3 + 1, out);
    Wind(land, middle, b, amplitude * 0.6, depth - 1, salt * 3 + 2, out);
}

class Painter {
public:
    Painter(const Land& land, RoadNetwork* roads) : land_(land), roads_(roads) {}

    void Road(const std::vector<Point>& line, bool main) {
        // A road that ended in the river leaves cells in wet_; without this reset the next road
        // would paint them as its own.
        wet_.clear();
        lastBank_ = 0;
        for (size_t i = 1; i < line.size(); ++i) Segment(line[i - 1], line[i], main);
        ++roads_->roadCount;
    }

private:
    void Segment(Point a, Point b, bool main) {
        const double length = std::hypot(b.row - a.row, b.column - a.column);
        // Steps stay shorter than one cell, so the painted line has no gaps: length 10 gives 25
        // steps of 0.4, length 1 gives 2 of 0.5. The minimum of 1 keeps a segment of no length
        // from dividing by zero in t.
        const int steps = std::max(1, static_cast<int>(length / 0.4));
        for (int s = 0; s <= steps; ++s) {
            const double t = static_cast<double>(s) / steps;
            Cell(a.row + (b.row - a.row) * t, a.column + (b.column - a.column) * t, main);
        }
    }

    // Cells in a river are remembered until the road leaves it: a road that
    // comes out on the other bank crossed on a bridge; one that only grazed
    // the river stays a road.
    void Cell(double row, double column, bool main) {
        const int r = static_cast<int>(row), c = static_cast<int>(column);
        // The last row and column are left out because a main road also paints r + 1 and c + 1,
        // and Put does not check its indexes.
        if (r < 0 || c < 0 || r >= kGridSide - 1 || c >= kGridSide - 1) return;
        if (land_.IsSea(r, c)) return;
        double halfWidth;
        const bool river = land_.RiverDistance(r, c, &halfWidth) < halfWidth + 1;
        const uint16_t road = main ? kRoadMain : kRoadMinor;
        if (river) {
            // Only the first river cell of a stretch sets the start of a possible bridge and the
            // bank the road came from.
            if (wet_.empty()) bankRow_ = row, bankColumn_ = column, bank_ = lastBank_;
            wet_.push_back({r, c});
            return;
        }
        lastBank_ = land_.RiverBank(r, c);
        if (!wet_.empty()) {
            // bank_ is 0 when the road started in the river: with no known bank to compare, the
            // stretch is painted as plain road.
            const bool crossed = bank_ != 0 && bank_ != lastBank_;
            for (const auto& cell : wet_)
                Paint(cell.first, cell.second, crossed ? kRoadBridge : road, main);
            if (crossed) {
                Bridge bridge;
                bridge.row[0] = bankRow_, bridge.column[0] = bankColumn_;
                // The far end is the first point past the river. Entering at row 10.2 and leaving
                // at 14.2 puts the middle at 12.2.
                bridge.row[2] = row, bridge.column[2] = column;
                bridge.row[1] = (bankRow_ + row) / 2, bridge.column[1] = (bankColumn_ + column) / 2;
                roads_->bridges.push_back(bridge);
            }
            wet_.clear();
        }
        Paint(r, c, road, main);
    }

    void Paint(int r, int c, uint16_t value, bool main) {
        Put(r, c, value);
        // A main road is two cells wide: each sample fills a 2 x 2 block with (r, c) at its low
        // corner.
        if (main) Put(r + 1, c, value), Put(r, c + 1, value), Put(r + 1, c + 1, value);
    }

    void Put(int r, int c, uint16_t value) {
        uint16_t& cell = roads_->cells[static_cast<size_t>(r) * kGridSide + c];
        // The larger value wins, so bridge (3) beats main (2) beats minor (1) whatever order the
        // roads are drawn in, and painting a cell twice does no harm.
        cell = std::max(cell, value);
    }

    const Land& land_;
    RoadNetwork* roads_;
    std::vector<std::pair<int, int>> wet_;  // river cells since the road left the bank
    int lastBank_ = 0, bank_ = 0;
    double bankRow_ = 0, bankColumn_ = 0;
};

}  // namespace

RoadNetwork BuildRoads(const Land& land) {
    RoadNetwork roads;
    // The grid must have its full size before painting, since Put indexes straight into it.
    roads.cells.assign(static_cast<size_t>(kGridSide) * kGridSide, 0);
    Painter painter(land, &roads);
    uint32_t salt = 1000;
    for (const Link& link : kLinks) {
        const Town* a = FindTown(land, link.from);
        const Town* b = FindTown(land, link.to);
        if (a == nullptr || b == nullptr) continue;
        std::vector<Point> line{{a->row, a->column}};
        // The start is passed by value, so it stays valid when Wind's appends move the vector's
        // storage. A link that is skipped uses up no salt, so the links after it wind differently
        // than they would if it were drawn.
        Wind(land, line[0], {b->row, b->column}, link.side != 0 ? 0.08 : 0.22, 4, salt++, &line);
        // Away from the river between the towns, back to it at each end.
        for (size_t i = 1; i + 1 < line.size(); ++i) {
            const double t = static_cast<double>(i) / (line.size() - 1);
            // The sine is 0 at both towns and 1 halfway: of 17 points, number 8 has t = 0.5 and
            // moves 45 rows and 45 columns, number 4 about 32 of each. Side 0 moves nothing.
            const double away = link.side * 45 * std::sin(3.14159265 * t);
            line[i].row -= away, line[i].column += away;
        }
        painter.Road(line, link.main);
    }
    // Short roads out of every town to the villages around it.
    for (const Town& town : land.Towns()) {
        // As long as Hash01 stays below 1 this gives 2 to 4 spurs, so the salts passed below reach
        // at most salt + 6 and the step of 7 gives the next town fresh ones.
        const int spurs =
            2 + static_cast<int>(land.Hash01(static_cast<int>(town.row), 0, salt) * 3);
        for (int i = 0; i < spurs; ++i) {
            const double angle = land.Hash01(i, static_cast<int>(town.column), salt + 1) * 6.2832;
            const double length = 60 + 160 * land.Hash01(i, static_cast<int>(town.row), salt + 2);
            const Point from{town.row, town.column};
            const Point to{town.row + std::sin(angle) * length,
                           town.column + std::cos(angle) * length};
            std::vector<Point> line{from};
            Wind(land, from, to, 0.3, 3, salt + 3 + i, &line);
            painter.Road(line, false);
        }
        salt += 7;
    }
    return roads;
}

std::vector<std::vector<uint8_t>> RoadEntries(const RoadNetwork& roads) {
    constexpr int kCells = kRoadEntrySide * kRoadEntrySide;
    std::vector<std::vector<uint8_t>> entries(kRoadEntriesPerSide * kRoadEntriesPerSide,
                                              std::vector<uint8_t>(2 * kCells, 0));
    for (int tr = 0; tr < kRoadEntriesPerSide; ++tr) {
        for (int tc = 0; tc < kRoadEntriesPerSide; ++tc) {
            uint8_t* out = entries[tr * kRoadEntriesPerSide + tc].data();
            for (int j = 0; j < kRoadEntrySide; ++j) {
                const int row = tr * kRoadEntryStride + j;
                // The last entries reach past the grid: entry row 63 starts at row 5355, so only
                // its first 45 rows exist in a grid of 5400. The rest keep the zeros they were
                // created with.
                if (row >= kGridSide) break;
                for (int m = 0; m < kRoadEntrySide; ++m) {
                    const int column = tc * kRoadEntryStride + m;
                    if (column >= kGridSide) break;
                    const uint16_t v = roads.cells[static_cast<size_t>(row) * kGridSide + column];
                    // Low byte first, whatever the machine's byte order: a bridge cell becomes 3,
                    // 0.
                    out[2 * (j * kRoadEntrySide + m)] = static_cast<uint8_t>(v);
                    out[2 * (j * kRoadEntrySide + m) + 1] = static_cast<uint8_t>(v >> 8);
                }
            }
        }
    }
    return entries;
}

}  // namespace sample
