// Step 9: the road file cut out of a full-size catalogue. Two catalogues tell
// where each output cell came from: in one every cell holds its global source
// row U, in the other its global source column V.
#include <gtest/gtest.h>

#include "catalogue/CatalogueWriter.h"
#include "converter/framework/Theatre.h"
#include "converter/objects/ObjectSteps.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/written_note.h"
#if !defined(_WIN32)
#include "tests/support/pinned_cores.h"
#endif

namespace {

using namespace objects_test;

constexpr int kTile = 86;
constexpr std::size_t kTileBytes = 14792;
constexpr int64_t kFileBytes = 17099552;
constexpr int kMapCells = 2914;

enum class Mark { Row, Column };

// Full 64 x 64 tile catalogues, made once per run.
const Bytes& MarkedCatalogue(Mark mark) {
    static Bytes files[2];
    Bytes& file = files[static_cast<int>(mark)];
    if (file.empty()) {
        std::vector<Bytes> tiles(4096, Bytes(kTileBytes));
        for (int entry = 0; entry < 4096; ++entry)
            for (int cell = 0; cell < kTile * kTile; ++cell) {
                const int u = entry / 64 * kTile + cell / kTile;
                const int v = entry % 64 * kTile + cell % kTile;
                const int value = mark == Mark::Row ? u : v;
                tiles[entry][2 * cell] = static_cast<uint8_t>(value);
                tiles[entry][2 * cell + 1] = static_cast<uint8_t>(value >> 8);
            }
        EXPECT_TRUE(catalogue::EncodeCatalogue(tiles, &file));
    }
    return file;
}

Bytes Catalogue(const std::vector<Bytes>& tiles,
                catalogue::Storage storage = catalogue::Storage::Smallest) {
    Bytes file;
    EXPECT_TRUE(catalogue::EncodeCatalogue(tiles, &file, storage));
    return file;
}

// The output's cell (r, c), from the block layout: block (r / 86, c / 86),
// row-major blocks of 86 x 86 little-endian cells.
int Cell(const Bytes& file, int r, int c) {
    const std::size_t block = static_cast<std::size_t>(r / kTile) * 34 + c / kTile;
    const std::size_t at =
        block * kTileBytes + 2 * static_cast<std::size_t>((r % kTile) * kTile + c % kTile);
    return file[at] | file[at + 1] << 8;
}

int AtOffset(const Bytes& file, std::size_t at) { return file[at] | file[at + 1] << 8; }

struct Step9 : testing::Test {
    Theatres t;
    int32_t Run(const Bytes& catalogueFile, int32_t rowOffset = RowOffset,
                int32_t columnOffset = ColumnOffset) {
        t.scratch.Write("jf15\\iraq\\iraq.rdz", catalogueFile);
        return Run(rowOffset, columnOffset);
    }
    int32_t Run(int32_t rowOffset = RowOffset, int32_t columnOffset = ColumnOffset) {
        return BuildRduFile(t.Context(9), t.newWorldPath.c_str(), "iraq", rowOffset, columnOffset);
    }
    Bytes Output() const { return t.scratch.Read("f18\\iraq\\iraq.rdu"); }

    // Runs on both marked catalogues; gives the two outputs.
    void RunMarked(int32_t rowOffset, int32_t columnOffset, Bytes* rows, Bytes* columns) {
        ASSERT_EQ(Run(MarkedCatalogue(Mark::Row), rowOffset, columnOffset), 0);
        *rows = Output();
        ASSERT_EQ(Run(MarkedCatalogue(Mark::Column), rowOffset, columnOffset), 0);
        *columns = Output();
        ASSERT_EQ(static_cast<int64_t>(rows->size()), kFileBytes);
        ASSERT_EQ(static_cast<int64_t>(columns->size()), kFileBytes);
    }
};

// Every cell against U = r + 435 and V = c + 1653, the zero border included.
TEST_F(Step9, TheDriversOffsetsShiftTheGridBlockByBlock) {
    Bytes rows, columns;
    RunMarked(RowOffset, ColumnOffset, &rows, &columns);
    for (int r = 0; r < 34 * kTile; ++r)
        for (int c = 0; c < 34 * kTile; ++c) {
            const bool border = r >= kMapCells || c >= kMapCells;
            ASSERT_EQ(Cell(rows, r, c), border ? 0 : r + 435) << r << "," << c;
            ASSERT_EQ(Cell(columns, r, c), border ? 0 : c + 1653) << r << "," << c;
        }
    // Byte 0: cell 449 (row 5, column 19) of entry 339 = tile (5, 19).
    EXPECT_EQ(AtOffset(rows, 0), 5 * kTile + 5);
    EXPECT_EQ(AtOffset(columns, 0), 19 * kTile + 19);
    EXPECT_EQ(AtOffset(columns, 2), 19 * kTile + 20);  // then cell 450
    // Byte 172: block (0, 0) row 1, column 0: source row 436, column 1653.
    EXPECT_EQ(AtOffset(rows, 172), 436);
    EXPECT_EQ(AtOffset(columns, 172), 1653);
    // Byte 14,792: block (0, 1) starts at cell 449 of entry 340.
    EXPECT_EQ(AtOffset(rows, 14792), 435);
    EXPECT_EQ(AtOffset(columns, 14792), 20 * kTile + 19);

    EXPECT_EQ(t.dialog.Lines(), (Lines{"Step 9: Building roads", "Step 9 complete",
                                       "Step 9: Building roads", "Step 9 complete"}));
    const platform::ProgressBar bar = t.dialog.Bar(BarId(9));
    EXPECT_EQ(bar.high, 1156);
    EXPECT_EQ(bar.pos, 1156);
    int steps = 0;
    for (const auto& e : t.dialog.BarEvents(BarId(9)))
        steps += e.kind == testsupport::RecordingDialog::Kind::StepIt;
    EXPECT_EQ(steps, 2 * 1156);
}

TEST_F(Step9, OffsetsZeroReproduceTheCatalogue) {
    Bytes rows, columns;
    RunMarked(0, 0, &rows, &columns);
    for (int r = 0; r < kMapCells; ++r)
        for (int c = 0; c < kMapCells; ++c) {
            ASSERT_EQ(Cell(rows, r, c), r);
            ASSERT_EQ(Cell(columns, r, c), c);
        }
}

// Off a multiple of 86 the source rows skip one value and repeat another.
TEST_F(Step9, OffsetsOffTheTileGridSkipAndRepeat) {
    Bytes rows, columns;
    RunMarked(431, 2520, &rows, &columns);
    const int expected[] = {520, 522, 522, 523};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Cell(rows, 84 + k, 7), expected[k]) << 84 + k;
    EXPECT_EQ(Cell(rows, 0, 0), 436);  // 431 + 431 / 86
    // The last map column of the largest offset reads the catalogue's
    // column 2913 - 33 + 2520 + 63.
    EXPECT_EQ(Cell(columns, 3, kMapCells - 1), 5463);
    EXPECT_EQ(Cell(columns, 3, kMapCells), 0);
}

#if !defined(_WIN32)
// However many workers share the block rows (entries needed again after
// their release, at offsets off the tile grid), the file is the same, and
// it is written over an old, longer one in place.
TEST_F(Step9, WritesTheSameBytesOnOneCoreAndOnMany) {
    t.scratch.Write("jf15\\iraq\\iraq.rdz", MarkedCatalogue(Mark::Row));
    t.scratch.Write("f18\\iraq\\iraq.rdu", Bytes(kFileBytes + 5000, 0xEE));
    Bytes first;
    for (int cores : {1, 2, 3, 0}) {
        {
            testsupport::PinnedCores pinned(cores);
            ASSERT_EQ(Run(431, 1637), 0) << cores << " cores";
        }
        Bytes out = Output();
        ASSERT_EQ(static_cast<int64_t>(out.size()), kFileBytes) << cores << " cores";
        // What the workers summed as they wrote is the file, whole.
        EXPECT_TRUE(testsupport::NotedAsWritten(t.scratch.Win("f18\\iraq\\iraq.rdu")))
            << cores << " cores";
        if (first.empty())
            first = std::move(out);
        else
            ASSERT_TRUE(out == first) << cores << " cores";
    }
}
#endif

TEST_F(Step9, OffsetsOutsideTheRangeFailAfterTheFileIsCreated) {
    struct Case {
        int32_t row, column, status;
    } cases[] = {{2521, 1634, kRduRowOffsetOutside},
                 {-1, 1634, kRduRowOffsetOutside},
                 {430, 2521, kRduColumnOffsetOutside},
                 {430, -1, kRduColumnOffsetOutside},
                 {2521, 2521, kRduRowOffsetOutside}};
    for (const Case& c : cases) {
        ASSERT_EQ(Run(Catalogue({}), c.row, c.column), c.status) << c.row << "," << c.column;
        EXPECT_EQ(t.scratch.Size("f18\\iraq\\iraq.rdu"), 0);
    }
}

TEST_F(Step9, ACatalogueThatCannotBeOpenedMakesNoFile) {
    EXPECT_EQ(Run(), kRdzCannotOpen);  // missing
    EXPECT_FALSE(t.scratch.Exists("f18\\iraq\\iraq.rdu"));
    EXPECT_EQ(Run(Bytes(100, 'x')), kRdzCannotOpen);  // not a catalogue
    EXPECT_FALSE(t.scratch.Exists("f18\\iraq\\iraq.rdu"));
    EXPECT_EQ(t.dialog.Lines(), (Lines{"Step 9: Building roads", "Step 9: Building roads"}));
}

TEST_F(Step9, ANewFileThatCannotBeCreatedFails) {
    t.scratch.Write("jf15\\iraq\\iraq.rdz", Catalogue({}));
    const std::string missing = t.scratch.Win("nowhere\\");
    EXPECT_EQ(BuildRduFile(t.Context(9), missing.c_str(), "iraq", RowOffset, ColumnOffset),
              kRduCannotCreate);
}

// An entry that cannot be loaded, or is shorter than a tile, stops the step
// before any cell is read from it.
TEST_F(Step9, AnEntryThatIsNoTileFailsTheStep) {
    std::vector<Bytes> tiles(4096, Bytes(kTileBytes, 0));
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"short entries", Catalogue(std::vector<Bytes>(4096, Bytes(kTileBytes - 2, 0)))},
        {"too few entries", Catalogue(std::vector<Bytes>(339, Bytes(kTileBytes, 0)))},
        {"one short entry late on",
         [&] {
             std::vector<Bytes> v = tiles;
             v[38 * 64 + 53].resize(100);
             return Catalogue(v);
         }()},
        {"a corrupt stream",
         [&] {
             Bytes f = Catalogue(tiles, catalogue::Storage::Deflate);
             const uint32_t at = U32(f, 12 + 16 * 340);
             f[at + 5] ^= 0xFF;
             f[at + 6] ^= 0xFF;
             return f;
         }()},
    };
    for (const Case& c : cases) {
        t.dialog.events.clear();
        // An earlier run's note on the file must not outlive this one.
        installation::NoteWritten(t.scratch.Win("f18\\iraq\\iraq.rdu"), {12, 34});
        EXPECT_EQ(Run(c.file), kRduBadEntry) << c.what;
        EXPECT_TRUE(testsupport::NoNote(t.scratch.Win("f18\\iraq\\iraq.rdu"))) << c.what;
        EXPECT_NE(t.dialog.Lines().back(), "Step 9 complete") << c.what;
    }
    // The late entry, tile (38, 53), is first needed in block (32, 33): the
    // bar stops on that block's step.
    t.dialog.events.clear();
    EXPECT_EQ(Run(cases[2].file), kRduBadEntry);
    int steps = 0;
    for (const auto& e : t.dialog.BarEvents(BarId(9)))
        steps += e.kind == testsupport::RecordingDialog::Kind::StepIt;
    EXPECT_EQ(steps, 32 * 34 + 34);
}

}  // namespace
