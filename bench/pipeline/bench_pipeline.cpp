// bench_pipeline: the converter on an installation against the cost of moving
// its bytes. For each core count asked for (the bench and what it starts
// pinned to that many cores, as taskset does), it times the whole zrv-iraq
// run as a first run (each on a fresh copy of the installation) and as a
// re-run (over the theatre it left), with the peak resident memory of each;
// then Steps 3, 7, 8 and 9 on their own. Each has its floor: reading what it
// reads and writing files of the sizes it writes, single-threaded, in large
// blocks through one reused page-aligned buffer, into fresh files, in the
// same run. The bytes zrv-iraq read and wrote (/proc/PID/io) are printed
// beside the floor's. Last, a first run's time step by step: the driver's
// steps in their order in this process, each on a fresh copy, so that the
// whole run's figure can be read as the sum of its parts.
//
// Usage: bench_pipeline --prefix PRISTINE --work DIR --bin DIR [--repeats N]
//                       [--cores 2,8] [--wine-seconds S]
// PRISTINE is an installation that no run has touched (theatre-sample's);
// DIR is where the fresh copies go (made again each first run).
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/CCat.h"
#include "converter/files/FilesSteps.h"
#include "converter/framework/Driver.h"
#include "converter/framework/Theatre.h"
#include "converter/install/InstallSteps.h"
#include "converter/install/PrepareRun.h"
#include "converter/install/RegistryInfo.h"
#include "converter/objects/ObjectSteps.h"
#include "converter/objects/RoadFile.h"
#include "converter/terrain/SmpFormat.h"
#include "converter/terrain/TerrainSteps.h"
#include "platform/dialog.h"
#include "platform/held_folders.h"
#include "platform/posix/prefix.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr size_t kBlock = 1 << 20;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_pipeline: %s\n", what.c_str());
    std::exit(1);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

int64_t SizeOf(const std::string& host) {
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// ---- The floor ----------------------------------------------------------

// What a floor moves: ranges read from existing files, then files of the
// given sizes written.
struct Read {
    std::string file;
    int64_t offset;
    int64_t bytes;
};
struct FloorPlan {
    std::vector<Read> reads;
    std::vector<int64_t> writes;

    void Add(const FloorPlan& other) {
        reads.insert(reads.end(), other.reads.begin(), other.reads.end());
        writes.insert(writes.end(), other.writes.begin(), other.writes.end());
    }
    int64_t ReadBytes() const {
        int64_t n = 0;
        for (const Read& r : reads) n += r.bytes;
        return n;
    }
    int64_t WrittenBytes() const {
        int64_t n = 0;
        for (int64_t w : writes) n += w;
        return n;
    }
};

// Plain single-threaded I/O: one page-aligned 1 MiB buffer for every call,
// reads with pread, writes with write, each into a file that did not exist.
class Floor {
public:
    explicit Floor(std::string scratchDir) : dir_(std::move(scratchDir)) {
        void* p = nullptr;
        if (::posix_memalign(&p, static_cast<size_t>(::sysconf(_SC_PAGESIZE)), kBlock) != 0)
            Fail("no memory for the floor's buffer");
        buffer_ = static_cast<char*>(p);
        std::memset(buffer_, 1, kBlock);
        fs::create_directories(dir_);
    }
    ~Floor() {
        Clean();
        std::free(buffer_);
        std::error_code ignored;
        fs::remove(dir_, ignored);
    }

    // Times one run of the plan; the scratch files it wrote are removed
    // afterwards, outside the time.
    double Time(const FloorPlan& plan) {
        const double seconds = Seconds([&] { Run(plan); });
        Clean();
        return seconds;
    }

private:
    void Run(const FloorPlan& plan) {
        // Consecutive ranges of one file share an open, as a step's reads do.
        int fd = -1;
        std::string open;
        for (const Read& r : plan.reads) {
            if (r.file != open) {
                if (fd >= 0) ::close(fd);
                fd = ::open(r.file.c_str(), O_RDONLY);
                open = r.file;
                if (fd < 0) Fail("cannot read " + r.file);
            }
            for (int64_t done = 0; done < r.bytes;) {
                const ssize_t n = ::pread(fd, buffer_, std::min<int64_t>(r.bytes - done, kBlock),
                                          r.offset + done);
                if (n < 0) Fail("cannot read " + r.file);
                // (A small file a later run rewrote, the record, may be
                // shorter now than when the plan was made.)
                if (n == 0) break;
                done += n;
            }
        }
        if (fd >= 0) ::close(fd);
        for (int64_t bytes : plan.writes) {
            const std::string name = dir_ + "/f" + std::to_string(written_.size());
            const int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (out < 0) Fail("cannot create " + name);
            written_.push_back(name);
            for (int64_t left = bytes; left > 0;) {
                const ssize_t n = ::write(out, buffer_, std::min<int64_t>(left, kBlock));
                if (n <= 0) Fail("cannot write " + name);
                left -= n;
            }
            ::close(out);
        }
    }
    void Clean() {
        for (const std::string& name : written_) ::unlink(name.c_str());
        written_.clear();
    }

    std::string dir_;
    char* buffer_ = nullptr;
    std::vector<std::string> written_;
};

// ---- Installations ------------------------------------------------------

// Every regular file under `root`, by path relative to it, with its size.
std::map<std::string, int64_t> Files(const std::string& root) {
    std::map<std::string, int64_t> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && !e.is_symlink())
            files[e.path().lexically_relative(root).string()] = static_cast<int64_t>(e.file_size());
    return files;
}

// A fresh copy of the installation: JF15's theatre, which the converter only
// reads, hard-linked (its 233 MB need not be copied or freed each time);
// everything else copied.
void FreshCopy(const std::string& pristine, const std::string& work) {
    std::error_code ignored;
    fs::remove_all(work, ignored);
    fs::create_directories(work);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(pristine)) {
        const std::string rel = e.path().lexically_relative(pristine).string();
        const fs::path to = fs::path(work) / rel;
        if (e.is_symlink())
            fs::copy_symlink(e.path(), to);
        else if (e.is_directory())
            fs::create_directory(to);
        else if (rel.find("/JF15/") != std::string::npos)
            fs::create_hard_link(e.path(), to);
        else
            fs::copy_file(e.path(), to);
    }
}

// ---- The program --------------------------------------------------------

struct ProgramRun {
    double seconds;
    long peakKb;
    int64_t readBytes;  // rchar and wchar of /proc/PID/io
    int64_t writtenBytes;
};

int64_t IoField(const std::string& io, const char* name) {
    std::istringstream in(io);
    std::string key;
    int64_t value;
    while (in >> key >> value)
        if (key == std::string(name) + ":") return value;
    return 0;
}

// Runs `argv` to its end, its output discarded.
ProgramRun RunProgram(const std::vector<std::string>& argv) {
    const auto start = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // Waited for without reaping first, so that its I/O counts can be read.
    siginfo_t info = {};
    ::waitid(P_PID, child, &info, WEXITED | WNOWAIT);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::ifstream in("/proc/" + std::to_string(child) + "/io");
    std::stringstream io;
    io << in.rdbuf();
    int status = 0;
    struct rusage usage = {};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail(argv[0] + " failed (status " + std::to_string(status) + ")");
    return {seconds, usage.ru_maxrss, IoField(io.str(), "rchar"), IoField(io.str(), "wchar")};
}

struct Series {
    std::vector<double> seconds;
    long peakKb = 0;
    std::vector<double> read, written;

    void Add(const ProgramRun& r) {
        seconds.push_back(r.seconds);
        peakKb = std::max(peakKb, r.peakKb);
        read.push_back(static_cast<double>(r.readBytes));
        written.push_back(static_cast<double>(r.writtenBytes));
    }
};

// The catalogue tiles that Step 9's cut touches along one axis: output line
// r comes from tile (r - r / 86 + offset + (offset + r) / 86) / 86.
std::vector<int> RoadTiles(int32_t offset) {
    constexpr int k = road_file::kTileCells;
    std::vector<int> tiles;
    for (int r = 0; r < road_file::kMapCells; ++r) {
        const int tile = (r - r / k + offset + (offset + r) / k) / k;
        if (tiles.empty() || tiles.back() != tile) tiles.push_back(tile);
    }
    return tiles;
}

// What bounds Step 9 beyond its I/O: inflating each catalogue entry it
// uses, once, as CCat does.
void InflateRoadTiles(const std::string& catalogue) {  // a Windows path
    CCat cat;
    std::vector<char> path(catalogue.begin(), catalogue.end());
    path.push_back('\0');
    if (cat.Open(path.data()) == 0) Fail("cannot open " + catalogue);
    for (int row : RoadTiles(RowOffset))
        for (int column : RoadTiles(ColumnOffset)) {
            void* data = nullptr;
            unsigned long size = 0;
            const int entry = row * road_file::kCatalogueTiles + column;
            if (cat.LoadFile(entry, &data, &size) != 0) cat.FreeFile(entry);
        }
    cat.Close();
}

struct Cell {
    double time = 0;
    double floor = 0;
};
struct Column {
    int cores;
    Cell first, rerun, step3, step7, step8, step9, roadBound;
    long firstPeakKb = 0, rerunPeakKb = 0;
    double firstRead = 0, firstWritten = 0, rerunRead = 0, rerunWritten = 0;
    int64_t floorFirstRead = 0, floorFirstWritten = 0, floorRerunRead = 0, floorRerunWritten = 0;
    // A first run's parts: the run lock and the clearing before the steps,
    // then Steps 1 to 12 (medians).
    std::vector<double> firstRunParts;
    std::string loadBefore, loadAfter;
};

struct Options {
    std::string pristine, work, bin;
    int repeats = 5;
    std::vector<int> cores;
    double wineSeconds = 0;
};

// Pins this process, and so everything it starts, to the first `count` of
// the cores it may use. False when it may use fewer.
bool PinTo(int count, const cpu_set_t& allowed) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &set);
            ++taken;
        }
    return taken == count && ::sched_setaffinity(0, sizeof set, &set) == 0;
}

// The whole program: a warm-up, then first runs, each on a fresh copy, then
// re-runs. `before` and `after` are the installation's files around the
// warm-up.
struct ProgramSeries {
    Series first, rerun;
    std::map<std::string, int64_t> before, after;
};

ProgramSeries RunWholeProgram(const Options& o, const std::string& prefix) {
    const std::vector<std::string> zrv = {o.bin + "/zrv-iraq", "--prefix", prefix};
    ProgramSeries runs;
    FreshCopy(o.pristine, prefix);
    runs.before = Files(prefix);
    RunProgram(zrv);
    runs.after = Files(prefix);
    for (int r = 0; r < o.repeats; ++r) {
        FreshCopy(o.pristine, prefix);
        runs.first.Add(RunProgram(zrv));
    }
    for (int r = 0; r < o.repeats; ++r) runs.rerun.Add(RunProgram(zrv));
    return runs;
}

// The bytes each timed step moves, and the whole run's, first and again.
struct Plans {
    FloorPlan step3, step7, step8, step9, wholeFirst, wholeRerun;
};

// `f15` and `theatreDir` are host paths: JF15's theatre files without their
// extension, and the new theatre's folder.
Plans MakePlans(const ProgramSeries& runs, const std::string& prefix, const std::string& f15,
                const std::string& theatreDir) {
    const std::string out = theatreDir + TheatreName;
    Plans p;
    // Step 3 reads two runs of one tile more than a strip for each of its
    // strips, one tile row apart.
    const int64_t run = (kSmpTilesPerSide + 1) * static_cast<int64_t>(kTileBytes);
    for (int strip = 0; strip < kSmpTilesPerSide; ++strip) {
        const int64_t row = (RowOffset + kTileSide * strip) / kTileSide;
        const int64_t at = kTrnCellsAt + (row * kTrnTilesPerRow + ColumnOffset / kTileSide) *
                                             static_cast<int64_t>(kTileBytes);
        p.step3.reads.push_back({f15 + ".trn", at, run});
        p.step3.reads.push_back({f15 + ".trn", at + static_cast<int64_t>(kTrnTileRowBytes), run});
    }
    p.step3.writes = {SizeOf(out + ".smp")};
    const int64_t cells = SizeOf(out + ".smp") - static_cast<int64_t>(kSmpHeaderBytes);
    p.step7.reads = {{out + ".smp", static_cast<int64_t>(kSmpHeaderBytes), cells}};
    for (const char* ext : {".c4u", ".c2u", ".c1u", ".h4u"})
        p.step7.writes.push_back(SizeOf(out + ext));
    p.step8.reads = {{f15 + ".ins", 0, SizeOf(f15 + ".ins")}};
    p.step8.writes = {SizeOf(out + ".ins")};
    p.step9.reads = {{f15 + ".rdz", 0, SizeOf(f15 + ".rdz")}};
    p.step9.writes = {SizeOf(out + ".rdu")};

    // Steps 4 and 5: on a first run every file the run added besides the
    // outputs above (the copies, the backup), each read and written; on a
    // re-run the seven files Step 4 copies again over the old ones.
    const std::set<std::string> large = {".smp", ".c4u", ".c2u", ".c1u", ".h4u", ".ins", ".rdu"};
    FloorPlan firstCopies, rerunCopies;
    for (const auto& [rel, size] : runs.after) {
        if (runs.before.count(rel) != 0) continue;
        const fs::path path = fs::path(prefix) / rel;
        if (path.parent_path().filename() == TheatreName && path.stem() == TheatreName &&
            large.count(path.extension().string()) != 0)
            continue;
        firstCopies.reads.push_back({path.string(), 0, size});
        firstCopies.writes.push_back(size);
    }
    for (const std::string& name :
         {std::string(TheatreName) + ".til", std::string("landpal.pcx"), std::string("firepal.pcx"),
          std::string("overcast.pcx"), std::string("skypal.pcx"), std::string("stormy.pcx"),
          std::string(TheatreName) + ".fam"}) {
        const int64_t size = SizeOf(theatreDir + name);
        rerunCopies.reads.push_back({theatreDir + name, 0, size});
        rerunCopies.writes.push_back(size);
    }
    FloorPlan steps = p.step3;
    steps.Add(p.step7);
    steps.Add(p.step8);
    steps.Add(p.step9);
    p.wholeFirst = steps;
    p.wholeRerun = steps;
    p.wholeFirst.Add(firstCopies);
    p.wholeRerun.Add(rerunCopies);
    return p;
}

// A first run in this process, on a fresh copy each time: what the driver
// does before the steps, then each step of its table in order, timed one by
// one; the medians, in that order.
std::vector<double> FirstRunParts(const Options& o, const std::string& prefix) {
    std::vector<std::vector<double>> times(kConverterStepCount + 1);
    for (int r = 0; r < o.repeats; ++r) {
        FreshCopy(o.pristine, prefix);
        std::string error;
        if (!platform::posix::UsePrefix(prefix, &error)) Fail(error);
        ResetConverterState();
        platform::NullDialog dialog;
        platform::HeldFolders held;  // let go when the run ends, as the programs do
        platform::RunLock lock;
        times[0].push_back(Seconds([&] {
            if (!PrepareConverterRun(dialog, &lock)) Fail("the run lock was refused");
        }));
        for (std::size_t i = 0; i < kConverterStepCount; ++i) {
            const DriverStep& step = kConverterSteps[i];
            times[i + 1].push_back(Seconds([&] {
                if (step.run(MakeStepContext(dialog, step.number)) != 0)
                    Fail(std::string(step.name) + " failed");
            }));
        }
    }
    std::vector<double> medians;
    for (const std::vector<double>& t : times) medians.push_back(Median(t));
    return medians;
}

Column Measure(const Options& o, int cores) {
    Column col;
    col.cores = cores;
    col.loadBefore = LoadAverage();
    const std::string prefix = o.work + "/prefix";
    const ProgramSeries runs = RunWholeProgram(o, prefix);

    std::string error;
    if (!platform::posix::UsePrefix(prefix, &error)) Fail(error);
    // The steps' log lines, kept to say why a step failed.
    struct KeptLines : platform::NullDialog {
        void AddLine(int, const char* text) override { lines += std::string(text) + "\n"; }
        std::string lines;
    } dialog;
    auto context = [&](int n) { return MakeStepContext(dialog, n); };
    ResetConverterState();
    if (const int32_t status = GetRegistryInfo(context(1)); status != 0)
        Fail("the installation is not complete: Step 1 gives " + std::to_string(status));
    if (const int32_t status = CreateIraqDirs(context(2)); status != 0)
        Fail("the installation is not complete: Step 2 gives " + std::to_string(status) + "\n" +
             dialog.lines);
    auto host = [](const std::string& windowsPath) {
        std::optional<std::string> h = platform::posix::HostPath(windowsPath.c_str());
        if (!h) Fail("no host path for " + windowsPath);
        return *h;
    };
    const std::string f15Windows = std::string(RegistryInfo.F15WorldPath) + RegistryInfo.F15Name;
    const std::string theatreDir = host(NewWorldPath);
    Floor floor(theatreDir + "bench-floor");
    const Plans plans = MakePlans(runs, prefix, host(f15Windows), theatreDir);

    auto timeFloor = [&](const FloorPlan& plan) {
        std::vector<double> t;
        for (int r = 0; r < o.repeats; ++r) t.push_back(floor.Time(plan));
        return Median(t);
    };
    auto timeStep = [&](const std::function<int32_t()>& step) {
        std::vector<double> t;
        for (int r = 0; r < o.repeats; ++r)
            t.push_back(Seconds([&] {
                if (step() != 0) Fail("a step failed");
            }));
        return Median(t);
    };

    const Series& first = runs.first;
    const Series& rerun = runs.rerun;
    col.first = {Median(first.seconds), timeFloor(plans.wholeFirst)};
    col.rerun = {Median(rerun.seconds), timeFloor(plans.wholeRerun)};
    col.firstPeakKb = first.peakKb;
    col.rerunPeakKb = rerun.peakKb;
    col.firstRead = Median(first.read);
    col.firstWritten = Median(first.written);
    col.rerunRead = Median(rerun.read);
    col.rerunWritten = Median(rerun.written);
    col.floorFirstRead = plans.wholeFirst.ReadBytes();
    col.floorFirstWritten = plans.wholeFirst.WrittenBytes();
    col.floorRerunRead = plans.wholeRerun.ReadBytes();
    col.floorRerunWritten = plans.wholeRerun.WrittenBytes();

    col.step3 = {timeStep([&] {
                     return CreateNewSmpFile(context(3), NewWorldPath, TheatreName, RowOffset,
                                             ColumnOffset);
                 }),
                 timeFloor(plans.step3)};
    if (CopyUnchangedFiles(context(4), NewWorldPath, TheatreName, 1) != 0 ||
        EditLandPal(context(5), NewWorldPath, TheatreName) != 0 ||
        ReadTilColors(context(6), NewWorldPath, TheatreName) != 0)
        Fail("Steps 4 to 6 failed");
    col.step7 = {timeStep([&] { return BuildCxuFiles(context(7), NewWorldPath, TheatreName); }),
                 timeFloor(plans.step7)};
    col.step8 = {timeStep([&] {
                     return BuildInsFile(context(8), NewWorldPath, TheatreName, RowOffset,
                                         ColumnOffset);
                 }),
                 timeFloor(plans.step8)};
    col.step9 = {timeStep([&] {
                     return BuildRduFile(context(9), NewWorldPath, TheatreName, RowOffset,
                                         ColumnOffset);
                 }),
                 timeFloor(plans.step9)};
    // Inflating each entry once, on top of the step's I/O.
    std::vector<double> t;
    for (int r = 0; r < o.repeats; ++r)
        t.push_back(Seconds([&] { InflateRoadTiles(f15Windows + ".rdz"); }));
    col.roadBound = {col.step9.time, col.step9.floor + Median(t)};
    col.firstRunParts = FirstRunParts(o, prefix);
    col.loadAfter = LoadAverage();
    return col;
}

void PrintTable(const Options& o, const std::vector<Column>& cols) {
    std::printf("%-28s", "");
    for (const Column& c : cols)
        std::printf("  %-28s", (std::to_string(c.cores) + " cores").c_str());
    std::printf("\n%-28s", "");
    for (size_t i = 0; i < cols.size(); ++i)
        std::printf("  %9s %9s %8s", "median", "floor", "ratio");
    std::printf("\n");
    auto row = [&](const char* name, Cell Column::*cell, const char* note = "") {
        std::printf("%-28s", name);
        for (const Column& c : cols) {
            const Cell& v = c.*cell;
            std::printf("  %6.1f ms %6.1f ms %7.2fx", v.time * 1e3, v.floor * 1e3,
                        v.time / v.floor);
        }
        std::printf("%s\n", note);
    };
    row("First run (fresh prefix)", &Column::first);
    row("Re-run (existing theatre)", &Column::rerun);
    row("Step 3 (.smp)", &Column::step3);
    row("Step 7 (CxU)", &Column::step7);
    row("Step 8 (.ins)", &Column::step8);
    row("Step 9 (.rdu)", &Column::step9);
    const size_t entries = RoadTiles(RowOffset).size() * RoadTiles(ColumnOffset).size();
    const std::string note =
        "   (floor: its I/O and inflating its " + std::to_string(entries) + " entries once)";
    row("  against inflate + I/O", &Column::roadBound, note.c_str());

    std::printf("\nPeak resident memory of zrv-iraq:");
    for (const Column& c : cols)
        std::printf("  %d cores: first run %.1f MB, re-run %.1f MB;", c.cores,
                    c.firstPeakKb / 1024.0, c.rerunPeakKb / 1024.0);
    std::printf("\n");
    const Column& last = cols.back();
    std::printf(
        "Bytes read / written, first run: zrv-iraq %.0f / %.0f, floor %lld / %lld; re-run: "
        "zrv-iraq %.0f / %.0f, floor %lld / %lld\n",
        last.firstRead, last.firstWritten, static_cast<long long>(last.floorFirstRead),
        static_cast<long long>(last.floorFirstWritten), last.rerunRead, last.rerunWritten,
        static_cast<long long>(last.floorRerunRead),
        static_cast<long long>(last.floorRerunWritten));
    if (o.wineSeconds > 0)
        std::printf(
            "ZRV_Iraq.exe under Wine, Install to the closing message: %.1f ms, %.2fx the native "
            "first run on %d cores\n",
            o.wineSeconds * 1e3, o.wineSeconds / last.first.time, last.cores);
    std::printf("\nA first run in this process, step by step (medians):\n%-28s", "");
    for (const Column& c : cols) std::printf("  %9s", (std::to_string(c.cores) + " cores").c_str());
    std::printf("\n");
    for (std::size_t i = 0; i <= kConverterStepCount; ++i) {
        const std::string name = i == 0 ? std::string("Before the steps")
                                        : "Step " + std::to_string(kConverterSteps[i - 1].number) +
                                              " (" + kConverterSteps[i - 1].name + ")";
        std::printf("%-28s", name.c_str());
        for (const Column& c : cols) std::printf("  %6.1f ms", c.firstRunParts[i] * 1e3);
        std::printf("\n");
    }
    std::printf("%-28s", "Sum");
    for (const Column& c : cols) {
        double sum = 0;
        for (double t : c.firstRunParts) sum += t;
        std::printf("  %6.1f ms", sum * 1e3);
    }
    std::printf("\n");
    std::printf("Median of %d runs after a warm-up; %ld cores online; load average", o.repeats,
                ::sysconf(_SC_NPROCESSORS_ONLN));
    for (const Column& c : cols)
        std::printf(" %s -> %s (%d cores);", c.loadBefore.c_str(), c.loadAfter.c_str(), c.cores);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--prefix")
            o.pristine = value;
        else if (flag == "--work")
            o.work = value;
        else if (flag == "--bin")
            o.bin = value;
        else if (flag == "--repeats")
            o.repeats = std::atoi(value);
        else if (flag == "--wine-seconds")
            o.wineSeconds = std::atof(value);
        else if (flag == "--cores") {
            std::stringstream list(value);
            std::string n;
            while (std::getline(list, n, ',')) o.cores.push_back(std::atoi(n.c_str()));
        }
    }
    if (o.pristine.empty() || o.work.empty() || o.bin.empty() || o.repeats < 1) {
        std::fprintf(stderr,
                     "usage: bench_pipeline --prefix PRISTINE --work DIR --bin DIR [--repeats N] "
                     "[--cores 2,8] [--wine-seconds S]\n");
        return 2;
    }
    o.pristine = fs::absolute(o.pristine).string();
    o.work = fs::absolute(o.work).string();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    if (o.cores.empty()) o.cores = {CPU_COUNT(&allowed)};

    std::vector<Column> cols;
    for (int n : o.cores) {
        if (!PinTo(n, allowed)) {
            std::fprintf(stderr, "bench_pipeline: %d cores asked for, %d available: skipped\n", n,
                         CPU_COUNT(&allowed));
            continue;
        }
        cols.push_back(Measure(o, n));
    }
    ::sched_setaffinity(0, sizeof allowed, &allowed);
    if (cols.empty()) return 1;
    PrintTable(o, cols);
    return 0;
}
