/*
 * Builds a synthetic landscape from one seed and then answers questions about single cells of it.
 * The constructor does the heavy work once: it samples noise fields at every fourth cell, traces
 * two river lines indexed by row plus column, sets towns against those lines and tests oil pumps
 * against coast and rivers. The cell queries are const and only read this state: Height cuts river
 * valleys into a stored field, and Classify runs an ordered list of tests over fields, rivers and
 * features. Randomness comes from hashing the seed with salts and positions, so equal seeds give
 * equal land.
 */
#include "tools/theatre-sample/Land.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "tools/theatre-sample/Textures.h"

namespace sample {

// Texture indexes this table by the numeric value of a class, so a class added to Ground without
// its row must stop the build here.
static_assert(sizeof kGroundTextures / sizeof kGroundTextures[0] ==
                  static_cast<size_t>(Ground::kCount),
              "one texture list per land class");

namespace {

// The finest octave of detail_ has lattice cells of about 5400 / (130 * 2.03 * 2.03) = 10 grid
// cells, so a much coarser step would lose it.
constexpr int kFieldStep = 4;  // cells between the points of the smooth fields
constexpr double kPi = 3.14159265358979323846;
// A change of 1 in p is 5400 in C - R, but only 5400 / sqrt(2) = 3818 cells measured straight
// across the axis; 0.01 is about 38 cells.
constexpr double kCellsPerAxisUnit = kGridSide / 1.4142135623730951;  // p or a -> cells

// The SplitMix64 step. Unsigned overflow wraps by definition and each stage is reversible, so
// different inputs give different outputs.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales by 2^-53. The result stays
// below 1, which callers rely on when they turn it into an index.
double Unit(uint64_t h) { return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0); }

double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }
// The edges may be given in falling order: with e0 = -0.02, e1 = -0.32 and x = -0.17, t is 0.5.
// They must differ, as their difference is the divisor.
double SmoothStep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return Smooth(t);
}

// Value noise on the integer lattice of (u, v), smoothly interpolated, in [0, 1).
class Noise {
public:
    Noise(uint64_t seed, uint32_t salt) : key_(Mix(seed * 1315423911ull + salt)) {}

    // Uses floor, not a plain cast, because the octave offsets make coordinates negative: -0.25
    // must lie at 0.75 within lattice cell -1, not in cell 0.
    double At(double u, double v) const {
        const double fu = std::floor(u), fv = std::floor(v);
        const int64_t iu = static_cast<int64_t>(fu), iv = static_cast<int64_t>(fv);
        const double tu = Smooth(u - fu), tv = Smooth(v - fv);
        const double a = Lattice(iu, iv), b = Lattice(iu + 1, iv);
        const double c = Lattice(iu, iv + 1), d = Lattice(iu + 1, iv + 1);
        return (a + (b - a) * tu) * (1 - tv) + (c + (d - c) * tu) * tv;
    }

    // Octaves of halving amplitude, normalised to [0, 1).
    double Fbm(double u, double v, int octaves) const {
        double sum = 0, amplitude = 1, total = 0;
        for (int o = 0; o < octaves; ++o) {
            // The offset per octave keeps the lattices from lining up at the origin, where all
            // layers would otherwise share their lattice points.
            sum += amplitude * At(u + 17.3 * o, v - 9.1 * o);
            total += amplitude;
            amplitude *= 0.5;
            u *= 2.03;
            v *= 2.03;
        }
        // Four octaves weigh 1 + 0.5 + 0.25 + 0.125 = 1.875. At least one octave is required, or
        // this divides zero by zero.
        return sum / total;
    }

    // Sharp crests where the noise crosses its middle: mountain ridges.
    double Ridged(double u, double v, int octaves) const {
        double sum = 0, amplitude = 1, total = 0;
        for (int o = 0; o < octaves; ++o) {
            // Noise of 0.5 gives r = 1, the crest; 0.4 gives 0.8, squared to 0.64; 0 gives 0.
            // Squaring narrows the ridges.
            const double r = 1.0 - std::fabs(2.0 * At(u + 5.7 * o, v + 3.3 * o) - 1.0);
            sum += amplitude * r * r;
            total += amplitude;
            amplitude *= 0.5;
            u *= 2.1;
            v *= 2.1;
        }
        return sum / total;
    }

private:
    // Negative lattice coordinates wrap when made unsigned, which is well defined and still gives
    // each point its own fixed value.
    double Lattice(int64_t u, int64_t v) const {
        return Unit(Mix(key_ ^ Mix(static_cast<uint64_t>(u) * 0x632BE59BD9B4E019ull +
                                   static_cast<uint64_t>(v))));
    }
    uint64_t key_;
};

}  // namespace

double Land::Field::At(double row, double column) const {
    const double u = column / kFieldStep, v = row / kFieldStep;
    // Holding the index at side - 2 keeps the right and lower neighbours inside the array. The
    // fractions are not clamped, so a position outside the grid is extrapolated from the border
    // points. Column 10 gives u = 2.5, halfway between points 2 and 3.
    const int iu = std::clamp(static_cast<int>(u), 0, side - 2);
    const int iv = std::clamp(static_cast<int>(v), 0, side - 2);
    const double tu = u - iu, tv = v - iv;
    const float* p = &values[static_cast<size_t>(iv) * side + iu];
    const double a = p[0], b = p[1], c = p[side], d = p[side + 1];
    return (a + (b - a) * tu) * (1 - tv) + (c + (d - c) * tu) * tv;
}

// Each coordinate passes through uint32_t first, so that a negative column, as the placement loops
// pass, does not spread its sign over the row's bits. One step of salt equals 1048576 columns, far
// more than the grid has, so salts do not collide within it.
double Land::Hash01(int row, int column, uint32_t salt) const {
    return Unit(Mix(seed_ ^ Mix((static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32 |
                                 static_cast<uint32_t>(column)) +
                                (static_cast<uint64_t>(salt) << 20))));
}

// The order matters: PlaceTowns reads the river lines, and PlaceOilFields calls IsSea and
// RiverDistance, which need both the fields and the rivers.
Land::Land(uint64_t seed) : seed_(seed) {
    BuildFields();
    BuildRivers();
    PlaceTowns();
    PlaceOilFields();
    PlaceAirfields();
}

// Where the coast lies along the axis, for a point across it; the land value
// is how far inland a point is (negative: out at sea).
double Land::LandValue(double a, double p, double noise) const {
    // With the sine at zero and noise at 0.5 the coast lies at a = 1.17, so a point at a = 1.0 has
    // the value 0.17.
    return 1.17 + 0.05 * std::sin(p * 7.0 + 1.3) + 0.07 * (noise - 0.5) - a;
}

void Land::BuildFields() {
    // 5400 / 4 + 2 = 1352 points, the last at cell 5404, so that the grid's last cells still have
    // a point beyond them to interpolate towards.
    const int side = kGridSide / kFieldStep + 2;
    for (Field* f : {&land_, &height_, &variety_, &detail_}) {
        f->side = side;
        f->values.resize(static_cast<size_t>(side) * side);
    }

    const Noise coast(seed_, 1), hills(seed_, 2), ridges(seed_, 3), massif(seed_, 4),
        dunes(seed_, 5), variety(seed_, 6), front(seed_, 7), detail(seed_, 9);
    // Rows of points are independent: share them out among the processors.
    auto rows = [&](int first, int step) {
        // Each worker takes every step-th row from its own first one and writes only those rows.
        // The arrays are already at full size and the noises are const, so no lock is needed.
        for (int j = first; j < side; j += step) {
            for (int i = 0; i < side; ++i) {
                const double row = j * kFieldStep, column = i * kFieldStep;
                const double x = column / kGridSide, y = row / kGridSide;
                const double a = x + y, p = x - y;
                const double land = LandValue(a, p, coast.Fbm(x * 9, y * 9, 4));
                const double inland = std::clamp(land, 0.0, 1.6);

                double h = 6 + 380 * inland;
                // Fading the hills in over the first 0.15 of land value keeps the shore low and
                // even; full hills there could push the ground below sea level.
                h += 220 * (hills.Fbm(x * 16, y * 16, 5) - 0.45) * SmoothStep(0.0, 0.15, land);
                // The desert plateau rises to the south-west, with dunes on it.
                const double desert = SmoothStep(-0.02, -0.32, p);
                h += desert * (260 + 90 * dunes.Fbm(x * 70, y * 70, 3));
                // Ranges parallel to the axis in the north-east: ridges long along
                // a, short across it.
                const double edge = 0.31 + 0.07 * (front.Fbm(a * 5, 0.5, 3) - 0.5);
                const double mountains =
                    SmoothStep(edge, edge + 0.16, p) * SmoothStep(0.0, 0.35, land);
                const double crest = ridges.Ridged(a * 16, p * 40, 5);
                h += mountains * (500 + 2900 * crest * (0.45 + 0.75 * massif.Fbm(x * 7, y * 7, 3)));

                const size_t k = static_cast<size_t>(j) * side + i;
                land_.values[k] = static_cast<float>(land);
                // Land is kept at 1 or more, because 0 is the height that Height returns for sea.
                height_.values[k] = static_cast<float>(std::max(h, 1.0));
                variety_.values[k] = static_cast<float>(variety.Fbm(x * 30, y * 30, 4));
                detail_.values[k] = static_cast<float>(detail.Fbm(x * 130, y * 130, 3));
            }
        }
    };
    // hardware_concurrency may return 0 when the number is unknown; the lower bound then leaves
    // the calling thread to do all rows itself.
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) workers.emplace_back(rows, t, threads);
    rows(0, threads);
    // The workers use this function's locals by reference, so they must finish before it returns.
    for (std::thread& w : workers) w.join();
}

void Land::BuildRivers() {
    const Noise wander(seed_, 8);
    const double phase[4] = {Unit(Mix(seed_ + 11)) * 2 * kPi, Unit(Mix(seed_ + 12)) * 2 * kPi,
                             Unit(Mix(seed_ + 13)) * 2 * kPi, Unit(Mix(seed_ + 14)) * 2 * kPi};
    // R + C runs from 0 to 10798, one entry for each value.
    const int count = 2 * kGridSide - 1;
    riverP_[0].resize(count);
    riverP_[1].resize(count);
    for (int s = 0; s < count; ++s) {
        const double a = static_cast<double>(s) / kGridSide;
        // The rivers converge downstream and meet, side by side, at a = 1.06.
        const double apart = std::clamp((1.06 - a) / 0.62, 0.0, 1.0);
        // The gap is widest up to a = 0.44 and zero from 1.06 on. At a = 0.75, apart is 0.5 and
        // the gap about 0.23.
        const double gap = 0.40 * std::pow(apart, 0.8) * SmoothStep(0.0, 0.15, apart);
        // Each river's own bends fade out once the gap is under 0.1. At gap zero both lines equal
        // the centre exactly, so they merge without crossing again.
        const double own = std::clamp(gap / 0.1, 0.0, 1.0);
        const double centre = 0.12 + 0.03 * std::sin(a * 3.1 + phase[0]) +
                              0.006 * std::sin(a * 37 + phase[1]) +
                              0.012 * (wander.Fbm(a * 14, 0.5, 3) - 0.5);
        riverP_[0][s] = static_cast<float>(centre + gap / 2 +
                                           own * (0.007 * std::sin(a * 61 + phase[2]) +
                                                  0.012 * (wander.Fbm(a * 22, 3.5, 3) - 0.5)));
        riverP_[1][s] = static_cast<float>(centre - gap / 2 +
                                           own * (0.007 * std::sin(a * 53 + phase[3]) +
                                                  0.012 * (wander.Fbm(a * 22, 7.5, 3) - 0.5)));
    }
}

// Measures the offset in p at the cell's own R + C and shortens it by the line's slope, taking the
// nearer of the two rivers. halfWidth is written on each call and must not be null; it depends on
// a only, for example 4.4 cells at a = 0.5.
double Land::RiverDistance(int row, int column, double* halfWidth) const {
    constexpr int kReach = 16;  // the slope over a few cells, smooth where the rivers meet
    // Leaves room for the entries 16 before and after, which the slope reads.
    const int s = std::clamp(row + column, kReach, 2 * kGridSide - 2 - kReach);
    const double a = static_cast<double>(row + column) / kGridSide;
    const double p = AxisP(row, column);
    double best = std::numeric_limits<double>::infinity();
    for (const std::vector<float>& river : riverP_) {
        // Distance across the line, corrected for the line's slope.
        const double slope = (river[s + kReach] - river[s - kReach]) * kGridSide / (2.0 * kReach);
        // An offset of 0.002 is 7.6 cells where the river runs along the axis, but 5.4 where its
        // slope is 1.
        const double d = std::fabs(p - river[s]) * kCellsPerAxisUnit / std::sqrt(1 + slope * slope);
        best = std::min(best, d);
    }
    // Wider below the confluence.
    *halfWidth = 2.6 + 3.6 * std::clamp(a, 0.0, 1.2) + 2.5 * SmoothStep(1.0, 1.1, a);
    return best;
}

// Compares plain offsets in p, without the slope correction of RiverDistance. A cell exactly on
// the line counts as +1, and below the confluence either line gives the same answer.
int Land::RiverBank(int row, int column) const {
    const int s = std::clamp(row + column, 0, 2 * kGridSide - 2);
    const double p = AxisP(row, column);
    const std::vector<float>& nearest =
        std::fabs(p - riverP_[0][s]) < std::fabs(p - riverP_[1][s]) ? riverP_[0] : riverP_[1];
    return p >= nearest[s] ? 1 : -1;
}

bool Land::IsSea(int row, int column) const { return land_.At(row, column) < 0; }

double Land::Height(int row, int column) const {
    const double land = land_.At(row, column);
    if (land < 0) return 0;
    double h = height_.At(row, column);
    double halfWidth;
    const double d = RiverDistance(row, column, &halfWidth);
    // The river runs a little below the plain around it.
    const double level = 2 + 370 * std::min(land, 1.6) - 35 * SmoothStep(0.0, 0.1, land);
    // Near the coast the level can drop under 2: at land 0.06 it is about 1.5, so the water
    // surface is held at 1.
    if (d < halfWidth) return std::max(level - 2, 1.0);
    // The valley: a flat flood plain that climbs back to the land around it.
    const double plain = 70 + 90 * variety_.At(row, column);
    // The valley is 2.6 * plain wide, about 299 cells at variety 0.5. Raising t to the power 1.5
    // keeps the floor flat for longer: t = 0.5 leaves only 0.35 of the height difference.
    const double t = SmoothStep(halfWidth, halfWidth + 2.6 * plain, d);
    h = level + (h - level) * t * std::sqrt(t);
    return std::max(h, 1.0);
}

// The first matching test wins, so the order is the rule: water beats towns, towns beat oil
// fields, and those beat anything derived from height, slope or noise.
Ground Land::Classify(int row, int column, double height, double slope) const {
    const double land = land_.At(row, column);
    if (land < 0) {
        if (land > -0.012) return Ground::Shallows;
        return land > -0.07 ? Ground::Sea : Ground::DeepSea;
    }
    double halfWidth;
    const double d = RiverDistance(row, column, &halfWidth);
    if (d < halfWidth) return Ground::River;

    for (const Town& town : towns_) {
        const double dr = row - town.row, dc = column - town.column;
        // A quick box test before the square root. Its 1.3 must stay above the largest wobble,
        // 1.25, or the ragged town edge would be cut off straight.
        if (std::fabs(dr) > town.radius * 1.3 || std::fabs(dc) > town.radius * 1.3) continue;
        const double wobble = 0.75 + 0.5 * detail_.At(row, column);
        const double r = std::sqrt(dr * dr + dc * dc);
        if (r < town.radius * 0.32) return Ground::TownCentre;
        if (r < town.radius * wobble) return Ground::Town;
    }
    const double variety = variety_.At(row, column);
    for (const OilField& field : oilFields_) {
        const double dr = row - field.row, dc = column - field.column;
        if (std::fabs(dr) > field.radius + 2 || std::fabs(dc) > field.radius + 2) continue;
        // The pads, 3 by 3 cells round each pump, have to be tested before the disc that contains
        // them.
        for (const auto& pump : field.pumps)
            if (std::abs(pump.first - row) <= 1 && std::abs(pump.second - column) <= 1)
                return Ground::OilPad;
        if (dr * dr + dc * dc < field.radius * field.radius) return Ground::OilField;
    }

    if (land < 0.008 && height < 40) return Ground::Beach;
    if (height > 2900) return Ground::Snow;
    // Steep ground is split by height: a slope of 90 is HighRock at 1600 but Rock at 1000.
    if (height > 2050 || slope > 80) return height > 1500 ? Ground::HighRock : Ground::Rock;
    if (slope > 38) return Ground::Rock;

    const double a = AxisA(row, column), p = AxisP(row, column);
    // Marsh grows in from a = 0.84 and out again by 1.14. At full strength and variety 0.5 it
    // reaches 150 cells from the river line.
    const double marshness = SmoothStep(0.84, 0.95, a) * (1 - SmoothStep(1.09, 1.14, a));
    if (marshness > 0.3 && d < (40 + 220 * variety) * marshness) {
        return detail_.At(row, column) > 0.64 ? Ground::MarshPond : Ground::Marsh;
    }
    if (d < 60 + 150 * variety && height < 900 && slope < 22) {
        // Fields: parcels in bands, each band shifted by its own amount.
        const int band = row / 14;
        // Texture repeats this band, shift and parcel arithmetic with salt 21, so that one parcel
        // gets one texture. Change both together.
        const int shift = static_cast<int>(Hash01(band, 0, 21) * 23);
        const int parcel = (column + shift) / 23;
        return Hash01(band, parcel, 22) < 0.2 ? Ground::Fallow : Ground::Farmland;
    }
    if (p < -0.03 + 0.08 * (variety - 0.5)) {
        return detail_.At(row, column) > 0.6 ? Ground::Dunes : Ground::Desert;
    }
    if (height > 650 + 300 * variety) return Ground::Hills;
    return Ground::Steppe;
}

Ground Land::ClassifyCell(int row, int column) const {
    const double h = Height(row, column);
    // Neighbours are held inside the grid. Between them lie two cells, hence the halving below:
    // heights of 100 and 180 give a slope of 40, which is already Rock.
    const double dx =
        Height(row, std::min(column + 1, kGridSide - 1)) - Height(row, std::max(column - 1, 0));
    const double dy =
        Height(std::min(row + 1, kGridSide - 1), column) - Height(std::max(row - 1, 0), column);
    return Classify(row, column, h, std::max(std::fabs(dx), std::fabs(dy)) / 2);
}

uint16_t Land::Texture(Ground ground, int row, int column) const {
    const GroundTextures& choice = kGroundTextures[static_cast<int>(ground)];
    double pick;
    if (ground == Ground::Farmland || ground == Ground::Fallow) {
        const int band = row / 14;
        const int shift = static_cast<int>(Hash01(band, 0, 21) * 23);
        pick = Hash01(band, (column + shift) / 23, 23);
    } else {
        // Patches of one texture or another, speckled at their edges.
        const double patch =
            detail_.At(row, column) * 2.2 - 0.6 + 0.3 * (Hash01(row, column, 24) - 0.5);
        // The patch value can run from -0.75 to above 1. The upper limit of 0.999 keeps the index
        // below count, so 3 textures give 0 to 2.
        pick = std::clamp(patch, 0.0, 0.999);
    }
    return choice.textures[static_cast<int>(pick * choice.count)];
}

namespace {

struct TownPlan {
    const char* name;
    int river;    // 0 or 1: on that river's bank at `a`; -1: at (a, p)
    double a, p;  // p: offset from the river's line, or the place itself
    double radius;
};

// Rivers' towns from upstream down, the towns of the hills and the desert,
// and a few outside the part of the grid that the converter cuts out.
constexpr TownPlan kTownPlans[] = {
    {"Dahuk", -1, 0.30, 0.28, 18},        {"Mosul", 0, 0.44, 0.005, 34},
    {"Erbil", -1, 0.47, 0.44, 28},        {"Kirkuk", -1, 0.60, 0.40, 30},
    {"Sulaymaniyah", -1, 0.78, 0.52, 24}, {"Tikrit", 0, 0.63, -0.004, 20},
    {"Haditha", 1, 0.60, 0.004, 18},      {"Samarra", 0, 0.72, 0.004, 22},
    {"Ramadi", 1, 0.78, -0.005, 26},      {"Baghdad", 0, 0.87, 0.0, 52},
    {"Karbala", 1, 0.89, -0.035, 22},     {"Najaf", 1, 0.95, -0.040, 24},
    {"Kut", 0, 0.98, 0.004, 22},          {"Samawah", 1, 0.99, 0.004, 18},
    {"Amara", 0, 1.04, 0.005, 22},        {"Nasiriyah", 1, 1.03, -0.005, 24},
    {"Basra", 0, 1.13, -0.006, 40},       {"Fao", 0, 1.19, 0.0, 14},
    {"Rutbah", -1, 0.60, -0.34, 16},      {"Kuwait", -1, 1.10, -0.36, 36},
    {"Ahvaz", -1, 1.02, 0.40, 26},
};

}  // namespace

void Land::PlaceTowns() {
    for (const TownPlan& plan : kTownPlans) {
        double p = plan.p;
        if (plan.river >= 0) {
            // The river line is read at the planned a, before the jitter, so the town may shift a
            // little relative to the bends.
            const int s = static_cast<int>(plan.a * kGridSide);
            p += riverP_[plan.river][s];
        }
        // The number of towns placed so far serves as the town's index, so inserting or reordering
        // plans changes the jitter and radius of the later ones.
        const double jitter = 0.004 * (Unit(Mix(seed_ ^ Mix(towns_.size() + 100))) - 0.5);
        const double a = plan.a + jitter;
        Town town;
        town.name = plan.name;
        // Solves a = (R + C) / 5400 and p = (C - R) / 5400 for the cell: a = 0.30 and p = 0.28
        // give row 54, column 1566.
        town.row = (a - p) * kGridSide / 2;
        town.column = (a + p) * kGridSide / 2;
        town.radius = 1.5 * plan.radius * (0.9 + 0.2 * Unit(Mix(seed_ ^ Mix(towns_.size() + 200))));
        // Matched by name, so renaming that plan would also lose the palace and the denser
        // building grid that InsBytes gives a capital.
        town.capital = std::string(plan.name) == "Baghdad";
        towns_.push_back(town);
    }
}

void Land::PlaceOilFields() {
    struct Plan {
        double a, p, radius;
    };
    constexpr Plan kPlans[] = {
        {0.575, 0.355, 60}, {1.075, -0.06, 95}, {1.00, -0.14, 55},
        {0.92, 0.30, 45},   {1.00, -0.60, 70},  // outside the converted map
    };
    int n = 0;
    for (const Plan& plan : kPlans) {
        OilField field;
        field.row = (plan.a - plan.p) * kGridSide / 2;
        field.column = (plan.a + plan.p) * kGridSide / 2;
        field.radius = plan.radius;
        constexpr int kSpacing = 15;
        for (int dr = -static_cast<int>(plan.radius); dr <= plan.radius; dr += kSpacing) {
            for (int dc = -static_cast<int>(plan.radius); dc <= plan.radius; dc += kSpacing) {
                // Shifts a pump by at most 4 cells; with a spacing of 15, neighbouring pads cannot
                // overlap. The salt differs per field, or all fields would repeat one pattern.
                const int jr = static_cast<int>((Hash01(dr, dc, 40 + n) - 0.5) * 8);
                const int jc = static_cast<int>((Hash01(dr, dc, 60 + n) - 0.5) * 8);
                const int row = static_cast<int>(field.row) + dr + jr;
                const int column = static_cast<int>(field.column) + dc + jc;
                const double r2 = static_cast<double>(dr + jr) * (dr + jr) +
                                  static_cast<double>(dc + jc) * (dc + jc);
                // The margin of 3 holds the whole pad inside the field's disc, even after the
                // centre is cut to whole cells.
                if (r2 > (plan.radius - 3) * (plan.radius - 3)) continue;
                double halfWidth;
                if (IsSea(row, column) || RiverDistance(row, column, &halfWidth) < halfWidth + 4)
                    continue;
                field.pumps.emplace_back(row, column);
            }
        }
        oilFields_.push_back(std::move(field));
        ++n;
    }
}

void Land::PlaceAirfields() {
    struct Plan {
        double a, p;
    };
    constexpr Plan kPlans[] = {
        {0.84, 0.17}, {1.10, -0.10}, {0.63, -0.29}, {0.57, 0.43}, {0.80, -0.12}};
    int n = 0;
    for (const Plan& plan : kPlans) {
        Airfield field;
        field.row = (plan.a - plan.p) * kGridSide / 2;
        field.column = (plan.a + plan.p) * kGridSide / 2;
        // Half a turn covers every runway direction, since a runway looks the same from both ends.
        field.angle = Unit(Mix(seed_ ^ Mix(300 + n))) * kPi;
        field.length = 35 + 25 * Unit(Mix(seed_ ^ Mix(400 + n)));
        airfields_.push_back(field);
        ++n;
    }
}

}  // namespace sample
