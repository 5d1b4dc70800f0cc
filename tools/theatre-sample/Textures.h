// The sample's textures: which texture numbers draw each land class, and the
// palette index (of the converter's land palette) that the ".til" gives each.
#pragma once

#include <cstdint>

namespace sample {

struct TextureColour {
    uint16_t texture;
    uint8_t paletteIndex;
};

// Every texture the sample's terrain uses, with its colour. Textures not
// listed get kOtherTexturesIndex.
constexpr TextureColour kTextureColours[] = {
    {2, 94},    {3, 95},                                        // deep sea: dark blues
    {4, 92},    {6, 91},                                        // sea
    {8, 90},    {9, 89},                                        // shallows
    {12, 112},  {13, 113},                                      // beach sand
    {16, 93},                                                   // river
    {151, 59},  {152, 60},  {153, 55},                          // marsh greens
    {155, 91},                                                  // marsh ponds
    {30, 100},  {31, 102},  {32, 98},   {33, 104},  {34, 106},  // farmland greens
    {36, 119},  {37, 134},                                      // fallow fields
    {256, 120}, {257, 121}, {258, 118}, {259, 119},             // steppe: dry grass
    {40, 128},  {41, 114},  {42, 146},  {43, 129},  {44, 115},  // desert sand
    {46, 130},  {47, 145},                                      // dunes
    {50, 131},  {51, 132},                                      // oil field ground
    {90, 137},  {91, 138},  {92, 124},  {93, 136},              // hills: browns
    {52, 47},                                                   // pump pads: black
    {60, 72},   {61, 71},   {62, 50},                           // town: brick reds
    {64, 73},   {65, 74},                                       // town centre
    {70, 15},   {71, 186},  {72, 53},   {73, 137},              // rock greys
    {76, 12},   {77, 14},   {78, 20},                           // high rock
    {80, 178},  {81, 7},                                        // snow
    {271, 248},                                                 // the converter's mark: pure red
};

constexpr uint8_t kOtherTexturesIndex = 116;

struct GroundTextures {
    int count;
    uint16_t textures[5];
};

// By Ground, in its order.
constexpr GroundTextures kGroundTextures[] = {
    {2, {2, 3}},                // DeepSea
    {2, {4, 6}},                // Sea
    {2, {8, 9}},                // Shallows
    {2, {12, 13}},              // Beach
    {1, {16}},                  // River
    {3, {151, 152, 153}},       // Marsh
    {1, {155}},                 // MarshPond
    {5, {30, 31, 32, 33, 34}},  // Farmland
    {2, {36, 37}},              // Fallow
    {4, {256, 257, 258, 259}},  // Steppe
    {4, {90, 91, 92, 93}},      // Hills
    {5, {40, 41, 42, 43, 44}},  // Desert
    {2, {46, 47}},              // Dunes
    {2, {50, 51}},              // OilField
    {1, {52}},                  // OilPad
    {3, {60, 61, 62}},          // Town
    {2, {64, 65}},              // TownCentre
    {4, {70, 71, 72, 73}},      // Rock
    {3, {76, 77, 78}},          // HighRock
    {2, {80, 81}},              // Snow
};

}  // namespace sample
