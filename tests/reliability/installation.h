// A whole installation of both games in a scratch prefix, small where the
// converter does not care and full-size (sparse) where it does, and the means
// to run the converter over it and compare what it leaves behind.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "converter/framework/Driver.h"
#include "tests/support/scratch.h"
#include "tests/support/write_limit.h"

namespace reliability {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// Where the games lie below the scratch root.
constexpr const char* kF15Theatre = "JF15\\iraq\\";
constexpr const char* kF18Dir = "JF18\\";
constexpr const char* kNcape = "JF18\\ncape\\";
constexpr const char* kIraq = "JF18\\iraq\\";

// JF15's "iraq" and JF18's "ncape" with every file the converter reads, and
// both games' registry keys.
void WriteInstallation(testsupport::Scratch& s);

// JF15's road catalogue of the installation, made once per process.
const Bytes& RoadCatalogue();

// What a run of the driver showed.
struct RunResult {
    int32_t status;
    Lines lines;
    Lines messages;
};

// The driver over `steps` with every process-wide value as at program start.
RunResult RunConverter(const std::vector<DriverStep>& steps);
RunResult RunConverter();

// The converter's table with step `number` run under a file-size limit of
// `bytes`: every write past it fails, as on a full disk.
std::vector<DriverStep> WithFullDisk(int number, rlim_t bytes);

// Every file below the scratch root: relative path -> size, read-only flag
// and a hash of its bytes. Folders appear with a trailing backslash.
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const testsupport::Scratch& s);

// The entries of `a` and `b` that differ, for a readable failure.
std::string Differences(const Snapshot& a, const Snapshot& b);

// Makes the folder `relative` (below the scratch root) and returns it with a
// trailing backslash, padded with a run of 'd's so that its Windows path is
// exactly `length` characters long.
std::string DirectoryOfLength(testsupport::Scratch& s, const std::string& relative,
                              std::size_t length);

}  // namespace reliability
