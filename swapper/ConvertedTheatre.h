// What the converter leaves in the converted theatre's folder, and whether it
// is all there: the swapper checks it before it switches to "iraq", and
// quintrel --status reports it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace swapper {

struct ConverterOutput {
    std::string name;      // "iraq.smp"
    std::string path;      // in the theatre folder
    int64_t expected = 0;  // its exact size; kAnySize where it depends on the input
                           // (or on a source JF18 lacks)
    int64_t size = 0;      // as found; kMissing when it is not there as a file
};

constexpr int64_t kAnySize = -1;
constexpr int64_t kMissing = -1;

// Every output of the converter in `installDirectory` + "iraq\". The copies
// of JF18's palettes and family file are expected at their sources' sizes.
std::vector<ConverterOutput> ReadConverterOutputs(const std::string& installDirectory);

// True when each output is there at its exact size.
bool IsComplete(const ConverterOutput& output);

// "iraq.smp is missing" or "iraq.smp has 1000 bytes instead of 66355300" for
// each output that is not complete, in the list's order.
std::vector<std::string> Gaps(const std::vector<ConverterOutput>& outputs);

// The first of Gaps; empty when every output is complete.
std::string FirstGap(const std::vector<ConverterOutput>& outputs);

}  // namespace swapper
