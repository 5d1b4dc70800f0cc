// Step 8: what reaches the new ".ins" file, its numbering and its two chains.
#include <cmath>
#include <cstring>
#include <random>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "converter/framework/Theatre.h"
#include "converter/objects/ObjectSteps.h"
#include "tests/objects/objects_fixture.h"

namespace {

using namespace objects_test;

// What step 8 takes off each coordinate. The column shift is about 466692.1, so a source column of
// that size lands on 0 in the new map.
const double kColumnShift = ColumnOffset * GridCellSize;
const double kRowShift = RowOffset * GridCellSize;

// Marks the link fields of a source record: where it is still there in the output, the step has
// not written that field.
constexpr uint32_t kGarbage = 0xA5A5A5A5u;

// Exact bits are compared because an ordinary comparison would let 0.0 and -0.0 pass as equal.
// Copying with memcpy avoids reading a double through a pointer of another type.
uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}
double FromBits(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// The low word comes first, as in the file; PutF64 writes the same order.
uint64_t U64(const Bytes& b, std::size_t at) {
    return static_cast<uint64_t>(U32(b, at + 4)) << 32 | U32(b, at);
}
void PutF64(Bytes& b, std::size_t at, double v) {
    const uint64_t bits = Bits(v);
    PutU32(b, at, static_cast<uint32_t>(bits));
    PutU32(b, at + 4, static_cast<uint32_t>(bits >> 32));
}

// The source coordinate whose shifted value is `shifted`, exactly.
double Source(double shifted, double shift) {
    // The rounded sum may not give `shifted` back when the shift is taken off, so x moves to the
    // neighbouring double until it does. Such a double has to exist: for a value finer than
    // doubles of the source's size can hold, the loop would not end.
    double x = shifted + shift;
    while (x - shift != shifted) x = std::nextafter(x, x - shift < shifted ? INFINITY : -INFINITY);
    return x;
}

// A source record with every byte set to a pattern (so unnamed bytes can be
// checked), the link fields holding garbage, and its coordinates given in
// shifted terms. `tag` goes into byte 0 to tell records apart.
Bytes Record(uint32_t size, int32_t type, double column, double row, uint8_t tag = 0) {
    Bytes r(size);
    // The pattern goes in first, and the named fields then overwrite their places. The last of
    // these ends at byte 66, so a record must be at least that long.
    for (std::size_t i = 0; i < size; ++i) r[i] = static_cast<uint8_t>(i * 3 + 1);
    r[0] = tag;
    // Offset 8 holds the record's own number, 58 the number of the next record and 62 that of the
    // next one of the same size.
    PutU32(r, 8, kGarbage);
    PutU32(r, 58, kGarbage);
    PutU32(r, 62, kGarbage);
    PutU32(r, 54, static_cast<uint32_t>(type));
    PutF64(r, 20, Source(column, kColumnShift));
    PutF64(r, 36, Source(row, kRowShift));
    // Only a 110-byte record has two more points, at 70/78 and 86/94. They start equal to the
    // first, so a test can move a single one out of the map.
    if (size == 110) {
        PutF64(r, 70, Source(column, kColumnShift));
        PutF64(r, 78, Source(row, kRowShift));
        PutF64(r, 86, Source(column, kColumnShift));
        PutF64(r, 94, Source(row, kRowShift));
    }
    return r;
}

// The default place, 400000 by 400000, lies inside the map and outside both exclusion areas, so a
// record is dropped only for what the test changes.
Bytes Short(int32_t type, double column = 400000, double row = 400000, uint8_t tag = 0) {
    return Record(82, type, column, row, tag);
}
Bytes Long(int32_t type = 5, double column = 400000, double row = 400000, uint8_t tag = 0) {
    return Record(110, type, column, row, tag);
}

// A size word counts the record without itself, so an 82-byte record takes 86 bytes. Without the
// end marker the file simply stops after the last record.
Bytes Entries(const std::vector<Bytes>& records, bool endMarker = true) {
    Bytes file;
    for (const Bytes& r : records) {
        Bytes word(4);
        PutU32(word, 0, static_cast<uint32_t>(r.size()));
        file.insert(file.end(), word.begin(), word.end());
        file.insert(file.end(), r.begin(), r.end());
    }
    if (endMarker) file.insert(file.end(), 4, 0);
    return file;
}

// The records of a finished file; fails the test unless it ends in exactly
// one zero size word.
std::vector<Bytes> Parse(const Bytes& file, bool expectEnd = true) {
    std::vector<Bytes> records;
    std::size_t at = 0;
    while (at + 4 <= file.size()) {
        const uint32_t size = U32(file, at);
        if (size == 0) break;
        EXPECT_LE(at + 4 + size, file.size());
        // The expectation above does not stop the function, so this break keeps a bad size from
        // reading past the end.
        if (at + 4 + size > file.size()) break;
        records.emplace_back(file.begin() + static_cast<long>(at + 4),
                             file.begin() + static_cast<long>(at + 4 + size));
        at += 4 + size;
    }
    if (expectEnd) {
        EXPECT_EQ(at + 4, file.size()) << "one end marker and nothing after it";
    } else {
        // Equality also rules out one to three stray bytes, which the loop would not read.
        EXPECT_EQ(at, file.size()) << "no end marker";
    }
    return records;
}

// Fixture for step 8, which reads JF15's iraq.ins and writes the new one under f18. The Run
// without a source leaves JF15's file as it is, for tests where it is missing or is not an
// ordinary file. The dialog keeps its lines over several runs within one test.
struct Step8 : testing::Test {
    Theatres t;
    int32_t Run(const Bytes& source) {
        t.scratch.Write("jf15\\iraq\\iraq.ins", source);
        return Run();
    }
    int32_t Run() {
        return BuildInsFile(t.Context(8), t.newWorldPath.c_str(), "iraq", RowOffset, ColumnOffset);
    }
    Bytes Output() const { return t.scratch.Read("f18\\iraq\\iraq.ins"); }
    std::vector<uint8_t> Tags(const std::vector<Bytes>& records) const {
        std::vector<uint8_t> tags;
        for (const Bytes& r : records) tags.push_back(r[0]);
        return tags;
    }
    // The three lines the step logs first: its heading, the file it writes and the file it reads.
    Lines PathLines() const {
        return {"Step 8: Building new INS file", t.newWorldPath + "iraq.ins",
                t.scratch.Win("jf15\\iraq\\iraq.ins")};
    }
};

// A list with only its end marker and a file of no bytes at all both give a new list of just the
// end marker.
TEST_F(Step8, AnEmptyListGivesFourZeroBytes) {
    for (const Bytes& source : {Entries({}), Bytes{}}) {
        ASSERT_EQ(Run(source), 0);
        EXPECT_EQ(Output(), Bytes(4, 0));
    }
    Lines lines = PathLines();
    lines.push_back("Step 8 number of records: 0");
    lines.push_back("Step 8 complete");
    Lines twice = lines;
    twice.insert(twice.end(), lines.begin(), lines.end());
    EXPECT_EQ(t.dialog.Lines(), twice);
    EXPECT_EQ(t.dialog.Bar(BarId(8)).high, 40);
    EXPECT_EQ(t.dialog.Bar(BarId(8)).pos, 40);
}

// The step writes the end marker itself, whether or not the source had one.
TEST_F(Step8, ASourceWithoutEndMarkerEndsLikeOneWithIt) {
    ASSERT_EQ(Run(Entries({Short(5), Long()}, false)), 0);
    const Bytes without = Output();
    ASSERT_EQ(Run(Entries({Short(5), Long()}, true)), 0);
    EXPECT_EQ(Output(), without);
    EXPECT_EQ(Parse(without).size(), 2u);
}

// The map bounds, from fixed source bit patterns, with the shifted bits each
// build must store: the native and the i686 build give the same bytes.
TEST_F(Step8, MapBoundsHoldToTheLastBit) {
    // Both bounds belong to the map. Column 1267692.1 less the shift is 801000 and stays, while a
    // thousandth more, or a thousandth below 0, drops the record. For dropped records `shifted` is
    // not looked at.
    struct Case {
        const char* what;
        std::size_t field;  // 20 ColumnPos or 36 RowPos; the other one is 400000
        uint64_t source;
        bool kept;
        uint64_t shifted;
    } cases[] = {
        {"column exactly 0", 20, 0x411c7c1065e89224, true, 0},
        {"column exactly 801000", 20, 0x413357ec197a2489, true, 0x412871d000000000},
        {"column 801000.001", 20, 0x413357ec19bbadc0, false, 0},
        {"column just below 0", 20, 0x411c7c1064e26d47, false, 0},
        {"row exactly 0", 36, 0x40fdfbdb5dcc63f1, true, 0},
        {"row exactly 801000", 36, 0x412c314b6bb98c7e, true, 0x412871d000000000},
        {"row 801000.001", 36, 0x412c314b6c3c9eed, false, 0},
        {"row just below 0", 36, 0x40fdfbdb59b3d07c, false, 0},
        {"row 500000.123", 36, 0x412301bbaab367a1, true, 0x411e84807df3b646},
    };
    std::vector<Bytes> records;
    for (uint8_t i = 0; i < std::size(cases); ++i) {
        Bytes r = Short(5, 400000, 400000, i);
        PutF64(r, cases[i].field, FromBits(cases[i].source));
        records.push_back(r);
    }
    ASSERT_EQ(Run(Entries(records)), 0);
    const std::vector<Bytes> out = Parse(Output());
    std::size_t next = 0;
    for (uint8_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Kept records stay in source order, so the next output record either carries tag i or
        // case i was dropped.
        const bool kept = next < out.size() && out[next][0] == i;
        EXPECT_EQ(kept, c.kept) << c.what;
        if (kept) {
            EXPECT_EQ(U64(out[next++], c.field), c.shifted) << c.what;
        }
    }
    // The fixed patterns above hold only for these shifts. If an offset or the cell size changes,
    // this fails too and the patterns must be worked out again.
    EXPECT_EQ(Bits(kColumnShift), 0x411c7c1065e89224u);
    EXPECT_EQ(Bits(kRowShift), 0x40fdfbdb5dcc63f1u);
}

TEST_F(Step8, ExclusionAreasLeaveTheirBoundsOutside) {
    // Two rectangles: columns 339000 to 341000 by rows 580000 to 582000, and columns 446257 to
    // 447277 by rows 722024 to 722044. For each there are four points on the edges, which stay,
    // and two half a unit inside, which go.
    struct Case {
        double column, row;
        bool kept;
    } cases[] = {
        {339000, 581000, true}, {341000, 581000, true},      {340000, 580000, true},
        {340000, 582000, true}, {339000.5, 581000, false},   {340999.5, 581999.5, false},
        {446257, 722030, true}, {447277, 722030, true},      {447000, 722024, true},
        {447000, 722044, true}, {446257.5, 722024.5, false}, {447276.5, 722043.5, false},
    };
    std::vector<Bytes> records;
    for (uint8_t i = 0; i < std::size(cases); ++i)
        records.push_back(Short(5, cases[i].column, cases[i].row, i));
    // The same places in 110-byte records: no exclusion areas for them.
    for (uint8_t i = 0; i < std::size(cases); ++i)
        records.push_back(Long(5, cases[i].column, cases[i].row, static_cast<uint8_t>(100 + i)));
    ASSERT_EQ(Run(Entries(records)), 0);
    // Short records come first and long ones after them, as in the source, with the long ones
    // complete.
    std::vector<uint8_t> expected;
    for (uint8_t i = 0; i < std::size(cases); ++i)
        if (cases[i].kept) expected.push_back(i);
    for (uint8_t i = 0; i < std::size(cases); ++i)
        expected.push_back(static_cast<uint8_t>(100 + i));
    EXPECT_EQ(Tags(Parse(Output())), expected);
}

TEST_F(Step8, ThinningCountsEveryRecordOfItsType) {
    std::vector<Bytes> records;
    // Every tenth record of type 317 is dropped, so 10 and 20 go.
    for (uint8_t i = 1; i <= 20; ++i) records.push_back(Short(317, 400000, 400000, i));
    // Type 102: the first lies outside the map but still counts, so the
    // second is dropped although inside; then kept, dropped.
    records.push_back(Short(102, 900000, 400000, 101));
    // Record 101 counts as the first, so 102 is second and goes, 103 stays and 104 goes. If only
    // records inside the map counted, 102 and 104 would stay instead.
    for (uint8_t i = 102; i <= 104; ++i) records.push_back(Short(102, 400000, 400000, i));
    // Type 22 never reaches the file; a 110-byte record of type 22 does.
    records.push_back(Short(22, 400000, 400000, 150));
    records.push_back(Short(22, 400000, 400000, 151));
    // Thinning looks at short records only.
    records.push_back(Long(22, 400000, 400000, 152));
    // Types outside the table are never thinned.
    for (uint8_t i = 160; i < 164; ++i) records.push_back(Short(316, 400000, 400000, i));
    ASSERT_EQ(Run(Entries(records)), 0);
    std::vector<uint8_t> expected;
    for (uint8_t i = 1; i <= 20; ++i)
        if (i != 10 && i != 20) expected.push_back(i);
    expected.push_back(103);
    expected.push_back(152);
    for (uint8_t i = 160; i < 164; ++i) expected.push_back(i);
    EXPECT_EQ(Tags(Parse(Output())), expected);
}

TEST_F(Step8, ThinningCountersStartAfreshOnEveryRun) {
    std::vector<Bytes> records;
    // Nine records are one short of the first drop. A counter carried over from the first run
    // would make the second run's first record the tenth and leave eight.
    for (uint8_t i = 1; i <= 9; ++i) records.push_back(Short(317, 400000, 400000, i));
    ASSERT_EQ(Run(Entries(records)), 0);
    ASSERT_EQ(Run(Entries(records)), 0);
    EXPECT_EQ(Parse(Output()).size(), 9u);
}

TEST_F(Step8, ALongRecordNeedsAllThreePointsInTheMap) {
    std::vector<Bytes> records;
    const std::size_t fields[] = {20, 36, 70, 78, 86, 94};
    // Each record has one of its six coordinates half a unit past the bound, so a coordinate that
    // the step fails to check lets its record through.
    for (uint8_t k = 0; k < 6; ++k) {
        Bytes r = Long(5, 400000, 400000, k);
        const double shift =
            (fields[k] == 20 || fields[k] == 70 || fields[k] == 86) ? kColumnShift : kRowShift;
        PutF64(r, fields[k], Source(801000.5, shift));
        records.push_back(r);
    }
    // On the bounds themselves, in all three points, so this record must be the only one left.
    records.push_back(Long(5, 801000, 0, 50));
    ASSERT_EQ(Run(Entries(records)), 0);
    EXPECT_EQ(Tags(Parse(Output())), std::vector<uint8_t>{50});
}

TEST_F(Step8, RecordsAreNumberedAndChainedBySize) {
    // Records of 90, 98 and 114 bytes are passed over: they are not written and use up no number,
    // so the five others get 2, 4, 6, 8 and 10.
    std::vector<Bytes> source = {Short(5, 400000, 400000, 1), Long(5, 400000, 400000, 2),
                                 Record(90, 5, 1, 1, 90),     Short(5, 400000, 400000, 3),
                                 Record(98, 5, 1, 1, 98),     Long(5, 400000, 400000, 4),
                                 Record(114, 5, 1, 1, 114),   Short(5, 400000, 400000, 5)};
    ASSERT_EQ(Run(Entries(source)), 0);
    const std::vector<Bytes> out = Parse(Output());
    ASSERT_EQ(out.size(), 5u);
    const uint32_t sizes[] = {82, 110, 82, 110, 82};
    const uint32_t nextId[] = {4, 6, 8, 10, 0};
    // Records 2, 6 and 10 are the short chain, 4 and 8 the long one. Record 2 therefore points to
    // 6 here but to 4 in the chain of all records, and 0 ends either chain.
    const uint32_t nextSameSize[] = {6, 8, 10, 0, 0};
    const Bytes whole = Output();
    EXPECT_EQ(U32(whole, 0), 82u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i].size(), sizes[i]);
        EXPECT_EQ(out[i][0], i + 1);
        EXPECT_EQ(U32(out[i], 8), 2 * (i + 1));
        EXPECT_EQ(U32(out[i], 58), nextId[i]) << i;
        EXPECT_EQ(U32(out[i], 62), nextSameSize[i]) << i;
    }
    // Every byte the step does not name passes through.
    const Bytes& in = source[5];
    for (std::size_t at = 1; at < 110; ++at) {
        // The number, the first point's column and row, the two links, and the two further points
        // of a long record. The type at 54 is not among them and passes through.
        const bool named = (at >= 8 && at < 12) || (at >= 20 && at < 28) || (at >= 36 && at < 44) ||
                           (at >= 58 && at < 66) || (at >= 70 && at < 102);
        if (!named) {
            EXPECT_EQ(out[3][at], in[at]) << at;
        }
    }
    // In a long record these offsets hold coordinates. In a short one they must not be shifted.
    for (std::size_t at = 66; at < 82; ++at) EXPECT_EQ(out[4][at], source[7][at]) << at;
    EXPECT_EQ(U32(out[4], 54), 5u);
}

// More records than the 14,999 a fixed list would hold, in a random mix,
// over more than one block of the link pass.
TEST_F(Step8, ManyRecordsAreAllKeptAndLinked) {
    // A fixed seed gives the same mix on every run.
    std::minstd_rand rng(42);
    std::vector<Bytes> source;
    std::vector<uint32_t> sizes;
    for (int i = 0; i < 20000; ++i) {
        const bool isLong = rng() % 3 == 0;
        source.push_back(isLong ? Long() : Short(5));
        sizes.push_back(isLong ? 110 : 82);
    }
    ASSERT_EQ(Run(Entries(source)), 0);
    EXPECT_EQ(t.dialog.Lines()[3], "Step 8 number of records: 20000");
    const std::vector<Bytes> out = Parse(Output());
    ASSERT_EQ(out.size(), 20000u);
    // The list is walked from its end, so for each size this holds the number of the nearest later
    // record, which is what the link at 62 must be. Nothing follows the last record of a size,
    // hence the zeros.
    uint32_t nextOfSize[2] = {0, 0};
    for (std::size_t i = out.size(); i-- > 0;) {
        const int kind = sizes[i] == 110;
        ASSERT_EQ(out[i].size(), sizes[i]);
        ASSERT_EQ(U32(out[i], 8), 2 * (i + 1));
        ASSERT_EQ(U32(out[i], 58), i + 1 == out.size() ? 0 : 2 * (i + 2)) << i;
        ASSERT_EQ(U32(out[i], 62), nextOfSize[kind]) << i;
        nextOfSize[kind] = static_cast<uint32_t>(2 * (i + 1));
    }
}

TEST_F(Step8, AnUnknownSizeStopsAtOnceKeepingWhatWasWritten) {
    Bytes source = Entries({Short(5, 400000, 400000, 1), Long(5, 400000, 400000, 2)}, false);
    Bytes bad(4);
    // Unlike 90, 98 and 114, which are passed over, 100 is an unknown size and ends the step.
    PutU32(bad, 0, 100);
    source.insert(source.end(), bad.begin(), bad.end());
    // The record's bytes are all there, so the failure comes from its size and not from a source
    // cut short.
    source.insert(source.end(), 100, 0);
    ASSERT_EQ(Run(source), kInsUnknownSize);
    const std::vector<Bytes> out = Parse(Output(), false);
    ASSERT_EQ(out.size(), 2u);
    // The first pass writes each NextId ahead, before it knows whether another record follows:
    // record 4 points to 6, which never came. The link at 62 is left to the second pass, so it
    // still holds the garbage.
    EXPECT_EQ(U32(out[1], 58), 6u);  // the first pass's NextId, no link pass
    EXPECT_EQ(U32(out[1], 62), kGarbage);
    // Neither the number of records nor "complete" may be logged.
    EXPECT_EQ(t.dialog.Lines(), PathLines());
    EXPECT_EQ(t.dialog.Bar(BarId(8)).pos, 0);
}

// Inside a record's bytes, or inside its size word.
TEST_F(Step8, ASourceEndingInsideARecordFails) {
    // The second entry takes 86 bytes. Cuts of 1, 40 and 81 leave its size word and part of the
    // record, while 83 and 85 leave three bytes and one byte of the size word.
    for (std::size_t cut : {1, 40, 81, 83, 85}) {
        Bytes source = Entries({Short(5, 400000, 400000, 1), Short(5, 400000, 400000, 2)}, false);
        source.resize(source.size() - cut);
        ASSERT_EQ(Run(source), kInsTruncatedRecord) << cut;
        // The first record was already written and stays, without an end marker.
        const std::vector<Bytes> out = Parse(Output(), false);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0][0], 1);
    }
}

#if !defined(_WIN32)
// A source whose reads fail (here JF15's file is a link to this process's
// memory at an address where nothing is mapped) fails as one cut short
// does, with the reason, and is never taken for the end of the list.
TEST_F(Step8, AnUnreadableSourceFailsWithTheReason) {
    // The folder has to be made by hand here, as no source file is written into it.
    t.scratch.MakeDirs("jf15\\iraq");
    ASSERT_EQ(::symlink("/proc/self/mem", t.scratch.Local("jf15\\iraq\\iraq.ins").c_str()), 0);
    // Runs without a source argument, which would write through the link.
    ASSERT_EQ(Run(), kInsTruncatedRecord);
    // The new file exists but is empty: not even an end marker may suggest a finished list.
    EXPECT_EQ(Output(), Bytes());
    Lines lines = PathLines();
    lines.push_back("  Read failed: " + t.scratch.Win("jf15\\iraq\\iraq.ins") +
                    ": Input/output error");
    EXPECT_EQ(t.dialog.Lines(), lines);
}
#endif

TEST_F(Step8, PathLinesComeBeforeAnyOpen) {
    ASSERT_EQ(Run(), kInsSourceCannotOpen);  // no source
    EXPECT_EQ(t.dialog.Lines(), PathLines());
    EXPECT_TRUE(t.scratch.Exists("f18\\iraq\\iraq.ins"));
    // The new file is created before the source is opened, so a missing source leaves it behind
    // with no bytes.
    EXPECT_EQ(t.scratch.Size("f18\\iraq\\iraq.ins"), 0);

    // Fresh theatres bring an empty log. The source is present this time, so only the missing
    // target folder can make the step fail.
    Theatres other;
    other.scratch.Write("jf15\\iraq\\iraq.ins", Entries({Short(5)}));
    const std::string missing = other.scratch.Win("nowhere\\");
    EXPECT_EQ(BuildInsFile(other.Context(8), missing.c_str(), "iraq", RowOffset, ColumnOffset),
              kInsCannotCreate);
    // Failing to create the new file adds a line with the reason after the three path lines.
    EXPECT_EQ(other.dialog.Lines(), (Lines{"Step 8: Building new INS file", missing + "iraq.ins",
                                           other.scratch.Win("jf15\\iraq\\iraq.ins"),
                                           "  Cannot open for writing: " + missing +
                                               "iraq.ins: No such file or directory"}));
}

}  // namespace
