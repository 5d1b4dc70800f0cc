// The synthetic land of the sample installation: JF15's whole 5400 x 5400
// grid, described by a few smooth fields and lists of features, so that every
// file of the sample (terrain, objects, roads, map bitmap) agrees with it.
//
// Coordinates are JF15 cells: R (row, 0 at the top) and C (column). Along the
// main axis a = (R + C) / 5400 the land runs from the north-west highlands
// down to the sea in the south-east; across it, p = (C - R) / 5400, the
// mountains lie to the north-east and the desert to the south-west. Two
// rivers follow the axis and join before they reach the coast.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sample {

constexpr int kGridSide = 5400;

// The land classes, each drawn in a few textures of its own.
enum class Ground : uint8_t {
    DeepSea,
    Sea,
    Shallows,
    Beach,
    River,
    Marsh,
    MarshPond,
    Farmland,
    Fallow,
    Steppe,
    Hills,
    Desert,
    Dunes,
    OilField,
    OilPad,
    Town,
    TownCentre,
    Rock,
    HighRock,
    Snow,
    kCount,
};

struct Town {
    std::string name;
    double row, column;  // centre, in cells
    double radius;       // in cells
    bool capital;
};

struct OilField {
    double row, column;
    double radius;
    std::vector<std::pair<int, int>> pumps;  // (row, column) of each pump
};

struct Airfield {
    double row, column;
    double angle;   // of the runway, radians from the column axis
    double length;  // in cells
};

class Land {
public:
    explicit Land(uint64_t seed);

    // Terrain height in height units (0 at sea level), before rounding.
    double Height(int row, int column) const;
    // The class of a cell, given its height and the local slope (height
    // units per cell).
    Ground Classify(int row, int column, double height, double slope) const;
    // Height and class of one cell, slope taken from its neighbours.
    Ground ClassifyCell(int row, int column) const;

    // A texture number for a cell of class `ground`, varied by position.
    uint16_t Texture(Ground ground, int row, int column) const;

    // Distance in cells from the nearest river's centre line, and that
    // river's half width there. Infinity outside the rivers' reach.
    double RiverDistance(int row, int column, double* halfWidth) const;
    // Which bank of the nearest river a cell lies on: +1 north-east, -1 south-west.
    int RiverBank(int row, int column) const;
    bool IsSea(int row, int column) const;

    const std::vector<Town>& Towns() const { return towns_; }
    const std::vector<OilField>& OilFields() const { return oilFields_; }
    const std::vector<Airfield>& Airfields() const { return airfields_; }
    uint64_t Seed() const { return seed_; }

    // A deterministic hash of a cell and a salt, uniform in [0, 1).
    double Hash01(int row, int column, uint32_t salt) const;

private:
    struct Field {
        int side = 0;  // points per side
        std::vector<float> values;
        double At(double row, double column) const;  // bilinear, in cells
    };

    double LandValue(double a, double p, double noise) const;
    void BuildFields();
    void BuildRivers();
    void PlaceTowns();
    void PlaceOilFields();
    void PlaceAirfields();

    uint64_t seed_;
    Field land_;     // > 0 land, < 0 sea; distance from the coast along the axis
    Field height_;   // height before the river valleys are cut
    Field variety_;  // slow noise in [0, 1) that mixes neighbouring classes
    Field detail_;   // faster noise in [0, 1): dunes, ponds, town edges
    // River centre lines by R + C: p of each river (the rivers meet and
    // then share one line).
    std::vector<float> riverP_[2];
    std::vector<Town> towns_;
    std::vector<OilField> oilFields_;
    std::vector<Airfield> airfields_;
};

// Coordinates along and across the land's axis.
inline double AxisA(double row, double column) { return (row + column) / kGridSide; }
inline double AxisP(double row, double column) { return (column - row) / kGridSide; }

}  // namespace sample
