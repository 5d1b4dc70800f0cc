// The converted theatre as both programs know it: the folders a conversion
// writes in, the files its steps leave in the theatre folder, and the sizes
// the formats fix for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace installation {

constexpr const char* kTheatre = "iraq";      // the converted theatre's folder
constexpr const char* kOwnTheatre = "ncape";  // JF18's own
constexpr const char* kMissionFolder = "iraqMission";
constexpr const char* kOwnMissionFolder = "Mission";  // JF18's own theatre's

// JF18's five palettes, copied unchanged into the new theatre.
constexpr const char* kPalettes[] = {"landpal.pcx", "firepal.pcx", "overcast.pcx", "skypal.pcx",
                                     "stormy.pcx"};

// The three data files the swapper puts into JF18's "data" folder; the
// converter writes none of them.
// Copied from a theatre folder into JF18's "data" folder, in this order.
constexpr const char* kDataFiles[] = {"fence.dat", "ncapelab.dat", "sdefmape.bmp"};
constexpr std::size_t kDataFileCount = sizeof kDataFiles / sizeof kDataFiles[0];

// The sizes the converter's formats fix, whatever the input.
constexpr int64_t kSmpBytes = 66355300;
constexpr int64_t kC4uBytes = 1198152;  // as is the height raster .h4u
constexpr int64_t kC2uBytes = 4274888;
constexpr int64_t kC1uBytes = 17099552;  // as is the road file .rdu

// What the converter's steps write into the new theatre `theatreName`,
// besides the plug-in copies that the backup's record names: the terrain,
// the copied .til and .fam, the four rasters, the objects and the roads,
// then the palettes.
std::vector<std::string> TheatreOutputs(const char* theatreName = kTheatre);

// The size the converter's format fixes for the output `name` (one of
// TheatreOutputs()), or -1 where it varies with the input.
int64_t FixedOutputSize(const std::string& name);

// The folders, relative to the installation folder and ending in a
// backslash, that a conversion writes files into: the only places a record
// entry may name.
std::vector<std::string> ConversionPlaces();

}  // namespace installation
