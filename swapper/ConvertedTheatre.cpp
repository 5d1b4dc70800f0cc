/*
 * Compares the files in the converted theatre's folder with the sizes they should have.
 * ReadConverterOutputs builds the list, with expected sizes taken from fixed constants or from
 * JF18's own files, and measures what is there; IsComplete judges one entry, and Gaps and FirstGap
 * put the failures into words. Only sizes are compared, not contents.
 */
#include "swapper/ConvertedTheatre.h"

#include <cstdio>

#include "platform/files.h"
#include "swapper/Theatres.h"

namespace swapper {
namespace {

// The sizes the converter's formats fix, whatever the input.
constexpr int64_t kSmpBytes = 66355300;
constexpr int64_t kC4uBytes = 1198152;  // as is the height raster .h4u
constexpr int64_t kC2uBytes = 4274888;
constexpr int64_t kC1uBytes = 17099552;  // as is the road file .rdu

// A folder, a file that cannot be opened and one whose size cannot be read all count as missing.
int64_t FileSize(const std::string& path) {
    const uint32_t attributes = platform::GetAttributes(path.c_str());
    if (attributes == platform::kInvalidAttributes || (attributes & platform::kAttrDirectory))
        return kMissing;
    FILE* file = platform::OpenStream(path.c_str(), "rb");
    if (file == nullptr) return kMissing;
    int64_t size = kMissing;
    if (!platform::StreamSize(file, &size)) size = kMissing;
    std::fclose(file);
    return size;
}

}  // namespace

std::vector<ConverterOutput> ReadConverterOutputs(const std::string& installDirectory) {
    const std::string theatre = installDirectory + kIraqTheatre + "\\";
    const std::string own = installDirectory + "ncape\\";
    const std::string name = kIraqTheatre;
    // Paths stay empty here and are filled in by the last loop. The install directory must end in
    // a backslash, as names are appended to it directly.
    std::vector<ConverterOutput> outputs = {
        {name + ".smp", "", kSmpBytes},
        {name + ".til", "", kAnySize},  // JF15's, which the swapper does not look at
        {name + ".fam", "", FileSize(own + "ncape.fam")},
        {name + ".c4u", "", kC4uBytes},
        {name + ".h4u", "", kC4uBytes},
        {name + ".c2u", "", kC2uBytes},
        {name + ".c1u", "", kC1uBytes},
        {name + ".ins", "", kAnySize},  // the objects the converter keeps
        {name + ".rdu", "", kC1uBytes},
    };
    // If JF18 lacks a source palette, FileSize gives kMissing, which equals kAnySize (both -1), so
    // a copy of any size above zero then passes.
    for (const char* palette :
         {"landpal.pcx", "firepal.pcx", "overcast.pcx", "skypal.pcx", "stormy.pcx"})
        outputs.push_back({palette, "", FileSize(own + palette)});
    for (ConverterOutput& output : outputs) {
        output.path = theatre + output.name;
        output.size = FileSize(output.path);
    }
    return outputs;
}

bool IsComplete(const ConverterOutput& output) {
    // This test must come first: since both constants are -1, a missing file would otherwise equal
    // an expected kAnySize.
    if (output.size == kMissing) return false;
    return output.expected == kAnySize ? output.size > 0 : output.size == output.expected;
}

std::vector<std::string> Gaps(const std::vector<ConverterOutput>& outputs) {
    std::vector<std::string> gaps;
    for (const ConverterOutput& output : outputs) {
        if (IsComplete(output)) continue;
        // Same order as in IsComplete: missing, then empty, then a wrong size, so the byte counts
        // are printed only when both are real sizes.
        if (output.size == kMissing)
            gaps.push_back(output.name + " is missing");
        else if (output.expected == kAnySize)
            gaps.push_back(output.name + " is empty");
        else
            gaps.push_back(output.name + " has " + std::to_string(output.size) +
                           " bytes instead of " + std::to_string(output.expected));
    }
    return gaps;
}

std::string FirstGap(const std::vector<ConverterOutput>& outputs) {
    const std::vector<std::string> gaps = Gaps(outputs);
    return gaps.empty() ? std::string() : gaps.front();
}

}  // namespace swapper
