// Steps 8 and 9 on a full disk: a file-size limit makes every write past it
// fail (SIGXFSZ ignored), so the steps must not end in "complete".
#include <cstring>

#include <gtest/gtest.h>

#include "catalogue/CatalogueWriter.h"
#include "converter/framework/Theatre.h"
#include "converter/objects/ObjectSteps.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/write_limit.h"

namespace {

using namespace objects_test;
using testsupport::WriteLimit;

Bytes ShortRecords(int count) {
    Bytes file;
    for (int i = 0; i < count; ++i) {
        Bytes entry(86, 0);
        PutU32(entry, 0, 82);
        const double column = 400000 + ColumnOffset * GridCellSize;
        const double row = 400000 + RowOffset * GridCellSize;
        std::memcpy(&entry[4 + 20], &column, 8);  // a little-endian host
        std::memcpy(&entry[4 + 36], &row, 8);
        PutU32(entry, 4 + 54, 5);
        file.insert(file.end(), entry.begin(), entry.end());
    }
    file.insert(file.end(), 4, 0);
    return file;
}

TEST(FullDisk, Step8FailsWhenItsWritesFail) {
    constexpr int kRecords = 1200;
    constexpr rlim_t kFileBytes = kRecords * 86 + 4;
    // Nothing fits; the first buffer does not; only the end marker does not.
    for (rlim_t limit : {rlim_t{0}, rlim_t{1000}, kFileBytes - 1}) {
        Theatres t;
        t.scratch.Write("jf15\\iraq\\iraq.ins", ShortRecords(kRecords));
        int32_t status;
        {
            WriteLimit full(limit);
            status =
                BuildInsFile(t.Context(8), t.newWorldPath.c_str(), "iraq", RowOffset, ColumnOffset);
        }
        EXPECT_EQ(status, kInsWriteFailed) << limit;
        for (const std::string& line : t.dialog.Lines()) EXPECT_NE(line, "Step 8 complete");
    }
}

TEST(FullDisk, Step9FailsWhenItsWritesFail) {
    std::vector<Bytes> tiles(4096, Bytes(14792, 0));
    Bytes catalogueFile;
    ASSERT_TRUE(catalogue::EncodeCatalogue(tiles, &catalogueFile));
    for (rlim_t limit : {rlim_t{0}, rlim_t{600000}, rlim_t{17099552 - 1}}) {
        Theatres t;
        t.scratch.Write("jf15\\iraq\\iraq.rdz", catalogueFile);
        int32_t status;
        {
            WriteLimit full(limit);
            status =
                BuildRduFile(t.Context(9), t.newWorldPath.c_str(), "iraq", RowOffset, ColumnOffset);
        }
        EXPECT_EQ(status, kRduWriteFailed) << limit;
        // Why the step failed, before the driver's error line.
        EXPECT_EQ(t.dialog.Lines(),
                  (Lines{"Step 9: Building roads",
                         "  Write failed: " + t.newWorldPath + "iraq.rdu: File too large"}));
    }
}

}  // namespace
