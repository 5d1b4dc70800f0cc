// Composed paths of 190 to 260 characters in every converter step. A path
// that fits its 200-byte buffer is used; one that does not is never cut
// short: the step treats it as a file it cannot open or create (Step 4 skips
// the copy), writes nothing under a shortened name and never reads a file
// that only the shortened name would reach. The asan preset runs this suite.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter/files/FilesSteps.h"
#include "converter/files/ObjectFileNames.h"
#include "converter/framework/Theatre.h"
#include "converter/install/RegistryInfo.h"
#include "converter/objects/ObjectSteps.h"
#include "converter/terrain/TerrainSteps.h"
#include "tests/reliability/installation.h"
#include "tests/support/recording_dialog.h"

using testsupport::Scratch;

namespace reliability {
namespace {

constexpr std::size_t kBase = 150;  // the folders the names are appended to
constexpr std::size_t kLengths[] = {190, 198, 199, 200, 201, 230, 260};
constexpr int64_t kSmpBytes = 66355300;
constexpr int64_t kRduBytes = 17099552;

// The host's names of the files in a folder.
std::vector<std::string> Entries(const Scratch& s, const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(s.Local(folder)))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A scratch with the new theatre folder and JF15's theatre folder, each
// kBase characters long, and RegistryInfo pointing at JF15's.
struct Folders {
    Folders() {
        ResetConverterState();
        newTheatre = DirectoryOfLength(s, "new\\", kBase);
        jf15 = DirectoryOfLength(s, "f15\\", kBase);
        std::snprintf(RegistryInfo.F15WorldPath, platform::kPathSize, "%s", s.Win(jf15).c_str());
        std::snprintf(RegistryInfo.F15Name, platform::kPathSize, "iraq");
    }
    ~Folders() { ResetConverterState(); }
    StepContext Context(int step) { return MakeStepContext(dialog, step); }
    // A name that makes folder + name + a 4-character extension `length` long.
    static std::string NameFor(std::size_t length) { return std::string(length - kBase - 4, 'n'); }

    // Writes `bytes` under `relative` and, when that is longer than 199
    // characters as a Windows path, a decoy under the name cut to 199.
    void WriteWithDecoy(const std::string& relative, const Bytes& bytes) {
        s.Write(relative, bytes);
        if (!Cut(relative).empty()) s.Write(Cut(relative), bytes);
    }
    // `relative` cut to a 199-character Windows path; empty when it fits or
    // the cut would name a folder.
    std::string Cut(const std::string& relative) const {
        if (s.Win(relative).size() <= 199) return "";
        const std::string cut = relative.substr(0, 199 - s.Root().size());
        return cut.back() == '\\' ? "" : cut;
    }

    Scratch s;
    testsupport::RecordingDialog dialog;
    std::string newTheatre;
    std::string jf15;
};

Bytes Trn() { return {0x18, 0x15, 0, 0}; }  // N = 5400; made full size, sparse, by Grow
// A whole grid after Trn()'s N: its cells are zeros.
void Grow(Scratch& s, const std::string& trn) { s.Resize(trn, 4 + 1800LL * 129600); }
Bytes EmptyIns() { return {0, 0, 0, 0}; }

// Step 3's ".smp", Step 7's rasters, Step 8's ".ins" and Step 9's ".rdu" are
// NewWorldPath + TheatreName + extension; Step 6 reads its ".til" there.
struct OutputCase {
    const char* label;
    int32_t code;  // when the path does not fit
    std::function<void(Folders&, const std::string& theatre)> prepare;
    std::function<int32_t(Folders&, const std::string& theatre)> run;
    const char* output;  // extension written when the path fits
    int64_t outputBytes;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.label; }

class NewTheatrePath : public ::testing::TestWithParam<OutputCase> {};

TEST_P(NewTheatrePath, FitsOrIsAFileThatCannotBeMade) {
    const OutputCase& c = GetParam();
    for (std::size_t length : kLengths) {
        SCOPED_TRACE(length);
        Folders f;
        const std::string theatre = Folders::NameFor(length);
        c.prepare(f, theatre);
        const std::vector<std::string> before = Entries(f.s, f.newTheatre);
        const int32_t status = c.run(f, theatre);
        const std::string output = f.newTheatre + theatre + c.output;
        ASSERT_EQ(f.s.Win(output).size(), length);
        if (length <= 199) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(f.s.Size(output), c.outputBytes);
        } else {
            EXPECT_EQ(status, c.code);
            EXPECT_EQ(Entries(f.s, f.newTheatre), before) << "a file was made under another name";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, NewTheatrePath,
    ::testing::Values(
        OutputCase{"step3Smp", kSmpCannotCreate,
                   [](Folders& f, const std::string&) {
                       f.s.Write(f.jf15 + "iraq.trn", Trn());
                       Grow(f.s, f.jf15 + "iraq.trn");
                   },
                   [](Folders& f, const std::string& t) {
                       return CreateNewSmpFile(f.Context(3), f.s.Win(f.newTheatre).c_str(),
                                               t.c_str(), RowOffset, ColumnOffset);
                   },
                   ".smp", kSmpBytes},
        OutputCase{"step6Til", kTilCannotOpen,
                   [](Folders& f, const std::string& t) {
                       f.WriteWithDecoy(f.newTheatre + t + ".til", Bytes(5600, 7));
                   },
                   [](Folders& f, const std::string& t) {
                       return ReadTilColors(f.Context(6), f.s.Win(f.newTheatre).c_str(), t.c_str());
                   },
                   ".til", 5600},
        OutputCase{"step7Rasters", kCxuSmpCannotOpen,
                   [](Folders& f, const std::string& t) {
                       const std::string smp = f.newTheatre + t + ".smp";
                       f.s.Resize(smp, kSmpBytes);
                       if (!f.Cut(smp).empty()) f.s.Resize(f.Cut(smp), kSmpBytes);
                   },
                   [](Folders& f, const std::string& t) {
                       return BuildCxuFiles(f.Context(7), f.s.Win(f.newTheatre).c_str(), t.c_str());
                   },
                   ".c1u", 17099552},
        OutputCase{
            "step8Ins", kInsCannotCreate,
            [](Folders& f, const std::string&) { f.s.Write(f.jf15 + "iraq.ins", EmptyIns()); },
            [](Folders& f, const std::string& t) {
                return BuildInsFile(f.Context(8), f.s.Win(f.newTheatre).c_str(), t.c_str(),
                                    RowOffset, ColumnOffset);
            },
            ".ins", 4},
        OutputCase{
            "step9Rdu", kRduCannotCreate,
            [](Folders& f, const std::string&) { f.s.Write(f.jf15 + "iraq.rdz", RoadCatalogue()); },
            [](Folders& f, const std::string& t) {
                return BuildRduFile(f.Context(9), f.s.Win(f.newTheatre).c_str(), t.c_str(),
                                    RowOffset, ColumnOffset);
            },
            ".rdu", kRduBytes}),
    [](const auto& info) { return std::string(info.param.label); });

// Steps 3, 8 and 9 read F15WorldPath + F15Name + extension.
struct InputCase {
    const char* label;
    const char* extension;
    Bytes (*bytes)();
    int32_t code;
    std::function<int32_t(Folders&)> run;
    const char*
        output;  // in the new theatre folder: made before the input is opened, or not at all
    int64_t outputBytes;  // when the input path fits
    int64_t outputBytesOtherwise;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.label; }

class Jf15Path : public ::testing::TestWithParam<InputCase> {};

TEST_P(Jf15Path, FitsOrIsAFileThatCannotBeOpened) {
    const InputCase& c = GetParam();
    for (std::size_t length : kLengths) {
        SCOPED_TRACE(length);
        Folders f;
        const std::string name = Folders::NameFor(length);
        std::snprintf(RegistryInfo.F15Name, platform::kPathSize, "%s", name.c_str());
        f.WriteWithDecoy(f.jf15 + name + c.extension, c.bytes());
        if (std::string(c.extension) == ".trn") Grow(f.s, f.jf15 + name + c.extension);
        ASSERT_EQ(f.s.Win(f.jf15 + name + c.extension).size(), length);
        const int32_t status = c.run(f);
        EXPECT_EQ(status, length <= 199 ? 0 : c.code);
        EXPECT_EQ(f.s.Size(f.newTheatre + c.output),
                  length <= 199 ? c.outputBytes : c.outputBytesOtherwise);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Jf15Path,
    ::testing::Values(InputCase{"step3Trn", ".trn", Trn, kTrnCannotOpen,
                                [](Folders& f) {
                                    return CreateNewSmpFile(f.Context(3),
                                                            f.s.Win(f.newTheatre).c_str(), "iraq",
                                                            RowOffset, ColumnOffset);
                                },
                                "iraq.smp", kSmpBytes, 0},
                      InputCase{"step8Ins", ".ins", EmptyIns, kInsSourceCannotOpen,
                                [](Folders& f) {
                                    return BuildInsFile(f.Context(8), f.s.Win(f.newTheatre).c_str(),
                                                        "iraq", RowOffset, ColumnOffset);
                                },
                                "iraq.ins", 4, 0},
                      InputCase{"step9Rdz", ".rdz", [] { return RoadCatalogue(); }, kRdzCannotOpen,
                                [](Folders& f) {
                                    return BuildRduFile(f.Context(9), f.s.Win(f.newTheatre).c_str(),
                                                        "iraq", RowOffset, ColumnOffset);
                                },
                                "iraq.rdu", kRduBytes, -1}),
    [](const auto& info) { return std::string(info.param.label); });

// Step 5 edits NewWorldPath + "landpal.pcx": NewWorldPath itself is the long part.
TEST(LongPaths, Step5EditsTheLandPaletteOnlyThroughAPathThatFits) {
    for (std::size_t length : {190, 198, 199, 200, 201, 210}) {
        SCOPED_TRACE(length);
        Folders f;
        const std::string folder = DirectoryOfLength(f.s, "pal\\", length - 11);
        const Bytes before(12311, 9);
        f.WriteWithDecoy(folder + "landpal.pcx", before);
        const int32_t status = EditLandPal(f.Context(5), f.s.Win(folder).c_str(), TheatreName);
        ASSERT_EQ(f.s.Win(folder + "landpal.pcx").size(), length);
        if (length <= 199) {
            EXPECT_EQ(status, 0);
            EXPECT_NE(f.s.Read(folder + "landpal.pcx"), before);
        } else {
            EXPECT_EQ(status, kLandPalCannotOpen);
            EXPECT_EQ(f.s.Read(folder + "landpal.pcx"), before);
            const std::string decoy = f.Cut(folder + "landpal.pcx");
            if (!decoy.empty()) {
                EXPECT_EQ(f.s.Read(decoy), before);
            }
        }
    }
}

// Step 4: each copy whose source and destination both fit is made; the
// others are never made under a shortened name, and fail the step.
TEST(LongPaths, Step4CopiesThePlugInsThatFitAndSkipsTheRest) {
    Folders f;
    const std::string jf18 = DirectoryOfLength(f.s, "f18\\", 140);  // F18WorldPath
    const std::string newTheatre = DirectoryOfLength(f.s, "iraq\\", 160);
    f.s.MakeDirs(jf18 + "plugin");
    f.s.MakeDirs(newTheatre + "plugin");
    std::snprintf(RegistryInfo.F18WorldPath, platform::kPathSize, "%s", f.s.Win(jf18).c_str());
    std::snprintf(RegistryInfo.F18Name, platform::kPathSize, "ncape");
    // Destinations NewWorldPath + "plugin\" + name of 190 to 260 characters;
    // their sources are 20 shorter, so some fit where the destination does not.
    std::vector<std::string> fitting;
    for (std::size_t length : kLengths) {
        const std::string name(length - 160 - 7, 'p');
        f.s.Write(jf18 + "plugin\\" + name, "plug-in");
        if (length <= 199) fitting.push_back(name);
    }
    EXPECT_EQ(CopyUnchangedFiles(f.Context(4), f.s.Win(newTheatre).c_str(), TheatreName, 1),
              kCopyFailed);
    std::sort(fitting.begin(), fitting.end());
    EXPECT_EQ(Entries(f.s, newTheatre + "plugin"), fitting);
}

TEST(LongPaths, Step4CopiesTheObjectFilesThatFitAndSkipsTheRest) {
    Folders f;
    // JF18 in a folder of 174 characters: F18WorldPath is 180 long.
    const std::string jf18 = DirectoryOfLength(f.s, "f18\\", 174) + "ncape\\";
    f.s.MakeDirs(jf18 + "objects");
    f.s.MakeDirs(f.jf15 + "objects");
    std::snprintf(RegistryInfo.F18WorldPath, platform::kPathSize, "%s", f.s.Win(jf18).c_str());
    std::snprintf(RegistryInfo.F18Name, platform::kPathSize, "ncape");
    for (const char* name : ObjectFileNames) f.s.Write(f.jf15 + "objects\\" + name, name);
    EXPECT_EQ(CopyUnchangedFiles(f.Context(4), f.s.Win(f.newTheatre).c_str(), TheatreName, 1),
              kCopyFailed);
    // Destinations F18WorldPath + "objects\" + name: 188 + the name's length.
    std::vector<std::string> fitting;
    for (const char* name : ObjectFileNames)
        if (188 + std::strlen(name) <= 199) fitting.push_back(name);
    std::sort(fitting.begin(), fitting.end());
    ASSERT_FALSE(fitting.empty());
    ASSERT_LT(fitting.size(), 49u);
    EXPECT_EQ(Entries(f.s, jf18 + "objects"), fitting);
    // One line for each that did not fit; the record names only the copies made.
    const std::vector<std::string> lines = f.dialog.Lines();
    EXPECT_EQ(lines.size(), 1 + 49 - fitting.size());
    const std::vector<uint8_t> bytes = f.s.Read(f.newTheatre + "backup\\record.txt");
    const std::string record(bytes.begin(), bytes.end());
    for (const char* name : ObjectFileNames) {
        const bool fits = std::find(fitting.begin(), fitting.end(), name) != fitting.end();
        EXPECT_EQ(
            std::find(lines.begin(), lines.end(),
                      "  Trouble copying " + std::string(name) + ": path too long") == lines.end(),
            fits)
            << name;
        EXPECT_EQ(record.find("\\objects\\" + std::string(name) + "\r\n") != std::string::npos,
                  fits)
            << name;
    }
}

}  // namespace
}  // namespace reliability
