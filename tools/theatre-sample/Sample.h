// theatre-sample: a complete synthetic installation of both games in a Wine
// prefix, the same bytes for the same seed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/theatre-sample/Land.h"
#include "tools/theatre-sample/Roads.h"

namespace sample {

struct SampleOptions {
    uint64_t seed = 1;
    std::string prefix;   // the Wine prefix to write (created as needed)
    std::string dataDir;  // the three data files of the converted theatre
};

// Where the sample installs the games, as Windows paths and below drive_c.
constexpr const char* kF15WorldPath = "C:\\Games\\JF15\\iraq\\";
constexpr const char* kF18Path = "C:\\Games\\JF18\\";
constexpr const char* kF15HostDir = "drive_c/Games/JF15";
constexpr const char* kF18HostDir = "drive_c/Games/JF18";

// Writes everything; `progress` gets one line per file group written.
bool WriteSample(const SampleOptions& options,
                 const std::function<void(const std::string&)>& progress, std::string* error);

// The pieces, for the writer and for tests.
bool WriteTrn(const Land& land, const std::string& path, std::string* error);
std::vector<uint8_t> TilBytes();
std::vector<uint8_t> InsBytes(const Land& land, const RoadNetwork& roads, int* recordCount);
std::vector<uint8_t> SystemRegText();

// A 256-colour PCX of `width` x `height` pixels (row-major palette indexes),
// with its 0x0C marker and 768-byte palette at the end.
std::vector<uint8_t> EncodePcx(int width, int height, const std::vector<uint8_t>& pixels,
                               const std::vector<uint8_t>& palette);
// JF18's "landpal.pcx": image data of exactly 11,414 bytes, so that the
// palette block starts at byte 11,543.
std::vector<uint8_t> LandPalPcx(uint64_t seed);

// A 24-bit bottom-up BMP.
std::vector<uint8_t> EncodeBmp(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace sample
