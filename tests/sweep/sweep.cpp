// zrv_sweep: a kill, or one injected error, at every change a run makes.
//
// For each scenario the start state is made once (the sample, seed fixed,
// with what the scenario does before its program), and the references are
// taken from unkilled runs on copies of it: the JF18 folder after the
// scenario's program (R_run) and after the way back (R_undo: the undo, or
// for the swap `quintrel ncape`). Then for each n from 1 to the number of
// changes the program makes, on a fresh copy of the start state, the program
// runs with ZRV_CHANGE_FAULT=n:<fault>, and:
//   fault  a kill point is reached; after an error, exit status 0 only with
//          the whole of R_run;
//   (a)    `quintrel --status` exits 0 or 1 and says "complete" only when
//          the places a conversion writes are as a finished one left them;
//   (b)    the next run (of the conversion; of the undo or the swap for
//          those scenarios) exits 0 and gives R_run;
//   (c)    the way back then exits 0 and gives R_undo;
// and every file the player placed is still there, with its bytes, after
// (b) (anywhere in the JF18 folder: a conversion may keep it in the backup)
// and at its own place after (c).
//
// Each run is pinned to one core, so that the n-th change is the same call
// in every run; one worker per core this process may run on.
//
//   zrv_sweep --bin DIR [--jobs N] [--points A-B] [--logs DIR] [--keep]
//             SCENARIO:FAULT[,FAULT...] ...
// SCENARIO: first, reconvert, undo, swap, or reconvert-<edit> with one of
// the player's edits alone (ruin, 3dg, til, landpal, plugin, mission).
// FAULT: kill, EIO, ENOSPC, EACCES or EROFS.
// Exit status: 0 no point failed, 1 some did, 2 bad usage or no start state.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/sweep/run.h"
#include "tests/sweep/tree.h"

namespace sweep {
namespace {

enum class Program { Convert, Undo, SwapIraq, SwapNcape, Status };

const char* ProgramName(Program p) {
    switch (p) {
    case Program::Convert:
        return "zrv-iraq";
    case Program::Undo:
        return "zrv-iraq --uninstall";
    case Program::SwapIraq:
        return "quintrel iraq";
    case Program::SwapNcape:
        return "quintrel ncape";
    case Program::Status:
        return "quintrel --status";
    }
    return "?";
}

struct PlayerFile {
    std::string path;  // below the JF18 folder
    std::string bytes;
};

// One of the player's edits of a converted theatre, made in the folder
// `jf18`; returns the file as the player left it.
using Edit = std::function<PlayerFile(const std::string& jf18)>;

// Replaces whatever stands at `path` with the text 24 times over. The bytes are returned because
// the later checks recognise the file by its content, wherever a conversion may have moved it.
PlayerFile OwnFile(const std::string& jf18, const std::string& path, const std::string& text) {
    std::string bytes;
    for (int i = 0; i < 24; ++i) bytes += text;
    WriteFile(jf18 + "/" + path, bytes);
    return {path, bytes};
}

// Flips some bits of one byte: XOR with a value other than zero always changes it (0x00 becomes
// 0x5a) and leaves the file's size alone. A file of 100 bytes has no byte 100, so it is refused
// rather than written past its end.
PlayerFile OneByteChanged(const std::string& jf18, const std::string& path, size_t at) {
    std::string bytes = ReadFile(jf18 + "/" + path);
    if (bytes.size() <= at) throw std::runtime_error(path + " is too short to edit");
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
    WriteFile(jf18 + "/" + path, bytes);
    return {path, bytes};
}

// The keys are what may follow "reconvert-" in a scenario's name, so an entry added here becomes a
// scenario by itself and also joins the plain "reconvert", which applies them all in the map's
// order.
const std::map<std::string, Edit>& Edits() {
    static const std::map<std::string, Edit> edits = {
        {"ruin",
         [](const std::string& d) {
             return OwnFile(d, "ncape/objects/ruin.pcx", "The player's own ruin.pcx\n");
         }},
        {"3dg",
         [](const std::string& d) {
             return OwnFile(d, "ncape/objects/kbuild1b.3dg", "The player's own kbuild1b\n");
         }},
        {"til", [](const std::string& d) { return OneByteChanged(d, "iraq/iraq.til", 100); }},
        // A byte of the picture, not of the palette block that Step 5 writes.
        {"landpal",
         [](const std::string& d) { return OneByteChanged(d, "iraq/landpal.pcx", 200); }},
        {"plugin",
         [](const std::string& d) {
             return OwnFile(d, "iraq/plugin/player.plg", "The player's own plug-in\n");
         }},
        {"mission",
         [](const std::string& d) {
             return OwnFile(d, "iraqMission/player.msn", "The player's own mission\n");
         }},
    };
    return edits;
}

struct Scenario {
    std::string name;
    bool data = false;          // the three data files placed in the theatre
    bool convertFirst = false;  // a finished conversion before the program
    std::vector<std::string> edits;
    // `program` is the run that gets the fault, `next` the one that has to finish the work after
    // it, and `back` the one that follows `next`.
    Program program, next, back;
};

// Fills `s` from its name and returns false for a name it does not know. `s` may then be partly
// filled and must not be used. "reconvert-" with nothing after it is refused too, since no edit
// has an empty name.
bool FindScenario(const std::string& name, Scenario& s) {
    s = Scenario{};
    s.name = name;
    if (name == "first") {
        s.program = s.next = Program::Convert;
        s.back = Program::Undo;
    } else if (name == "reconvert" || name.rfind("reconvert-", 0) == 0) {
        s.convertFirst = true;
        s.program = s.next = Program::Convert;
        s.back = Program::Undo;
        if (name == "reconvert") {
            for (const auto& [edit, apply] : Edits()) s.edits.push_back(edit);
        } else {
            const std::string edit = name.substr(std::strlen("reconvert-"));
            if (!Edits().count(edit)) return false;
            s.edits.push_back(edit);
        }
    } else if (name == "undo") {
        s.convertFirst = true;
        // The way back from an undo is a second undo, so check (c) here asks that undoing again
        // still succeeds and gives what it gave in the reference run.
        s.program = s.next = s.back = Program::Undo;
    } else if (name == "swap") {
        s.convertFirst = s.data = true;
        s.program = s.next = Program::SwapIraq;
        s.back = Program::SwapNcape;
    } else {
        return false;
    }
    return true;
}

struct Options {
    std::string bin;
    std::string tmp;
    std::string logs;
    int jobs = 0;
    long from = 1, to = 0;  // 0: every point
    bool keep = false;
    // Scenarios with their faults, one entry for each scenario however often it was named.
    // Sweep::Main keeps its prepared states at the same indexes.
    std::vector<std::pair<std::string, std::vector<std::string>>> items;
};

// What every point of a scenario shares, made once.
struct Prepared {
    Scenario scenario;
    std::string start;  // the start state's prefix
    // runRef and undoRef are whole trees. completeRef is only the part a conversion writes, and is
    // what a "complete" from --status is measured against.
    Tree runRef, undoRef, completeRef;
    // The theatre as the scenario found it: a finished conversion, perhaps
    // with the player's edits, which --status rightly calls complete (and
    // names the edits) until the run's first change.
    Tree startPart;
    std::vector<std::string> kinds;  // of each change the program makes, from 1
    std::vector<PlayerFile> players;
    // What went wrong in the unkilled runs. It does not stop the sweep, but it makes the exit
    // status 1 even if no point fails.
    std::vector<std::string> referenceFaults;
    // The player's files that the unkilled runs themselves do not keep: named
    // once among the reference's faults, not again at every point.
    std::set<std::string> lostByRun, lostByBack;
};

struct Failure {
    std::string check;
    std::string detail;  // may span lines
    std::string tail;    // the last lines of the run it concerns
};

struct Point {
    // Points into the vector that Main sizes before any point is made; that vector must not grow
    // while points exist.
    const Prepared* prepared;
    std::string fault;
    long n;
    std::vector<Failure> failures;
    std::string log;
};

class Sweep {
public:
    explicit Sweep(Options options) : o_(std::move(options)) {}

    int Main();

private:
    std::vector<std::string> Argv(Program p, const std::string& prefix) const {
        const std::string zrv = o_.bin + "/zrv-iraq", quintrel = o_.bin + "/quintrel";
        switch (p) {
        case Program::Convert:
            return {zrv, "-q", "--prefix", prefix};
        case Program::Undo:
            return {zrv, "-q", "--prefix", prefix, "--uninstall"};
        case Program::SwapIraq:
            return {quintrel, "--prefix", prefix, "iraq"};
        case Program::SwapNcape:
            return {quintrel, "--prefix", prefix, "ncape"};
        case Program::Status:
            return {quintrel, "--prefix", prefix, "--status"};
        }
        return {};
    }

    std::string Sample();
    void Prepare(Prepared& p);
    void RunPoint(Point& point, int worker, int core);
    void Report(const std::vector<Point>& points, double seconds);

    // A run whose failure stops the sweep's preparation.
    Ran MustRun(const std::vector<std::string>& argv, const std::string& what, int core,
                const std::vector<std::string>& env = {}) {
        // One output file serves all the setup runs, which is possible because they happen one
        // after another before the workers start.
        const Ran ran = Run(argv, env, core, work_ + "/setup.out");
        if (ran.status != 0)
            throw std::runtime_error(what + " ended with status " + std::to_string(ran.status) +
                                     ":\n" + LastLines(ran.output, 12));
        return ran;
    }

    Options o_;
    // The sweep's own folder, with the sample, the start states and the workers' folders in it.
    // Main removes it at the end unless --keep was given.
    std::string work_;
    // One worker runs for each entry. A single -1 stands here when the allowed cores could not be
    // read, and the runs are then not pinned.
    std::vector<int> cores_;
    std::string sample_;
};

// The sample, seed 1, with the three data files beside it.
std::string Sweep::Sample() {
    // Made at the first call and shared by the scenarios. sample_ is set only after the program
    // has succeeded, since MustRun throws otherwise.
    if (!sample_.empty()) return sample_;
    const std::string dir = work_ + "/sample";
    MustRun({o_.bin + "/theatre-sample", "-q", "--seed", "1", "--data", dir + "-data", dir},
            "theatre-sample", -1);
    return sample_ = dir;
}

// Looks for a line that starts, after its blanks, with "converted" and has ": complete" somewhere
// in it. Both are needed on the same line, so the word "complete" elsewhere in the output does not
// count.
bool SaysComplete(const std::string& status) {
    std::istringstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find_first_not_of(' ');
        if (at != std::string::npos && line.compare(at, 9, "converted") == 0 &&
            line.find(": complete") != std::string::npos)
            return true;
    }
    return false;
}

// The trace holds a number and a one-word kind for each change. The numbers are dropped and the
// position stands for them: kinds[0] belongs to change 1, so the size of the result is the number
// of points to try.
std::vector<std::string> TraceKinds(const std::string& path) {
    std::vector<std::string> kinds;
    std::istringstream in(ReadFile(path));
    long n;
    std::string kind;
    while (in >> n >> kind) kinds.push_back(kind);
    return kinds;
}

// Builds the start state in p.start first, then runs the program and its way back on a copy,
// because the points need p.start as it was before either.
void Sweep::Prepare(Prepared& p) {
    const Scenario& s = p.scenario;
    const std::string sample = Sample();
    p.start = work_ + "/start-" + s.name;
    CopyPrefix(sample, p.start);
    const std::string jf18 = p.start + "/" + kJf18Folder;
    // The conversion comes before the data files and the edits, as these go into the theatre
    // folders it makes or change files it wrote.
    if (s.convertFirst) MustRun(Argv(Program::Convert, p.start), "the first conversion", -1);
    // The data files are recorded among the player's files, so the checks at each point also ask
    // for their bytes.
    if (s.data)
        for (const char* name : {"fence.dat", "ncapelab.dat", "sdefmape.bmp"}) {
            const std::string bytes = ReadFile(sample + "-data/" + name);
            WriteFile(jf18 + "/iraq/" + name, bytes);
            p.players.push_back({std::string("iraq/") + name, bytes});
        }
    for (const std::string& edit : s.edits) p.players.push_back(Edits().at(edit)(jf18));

    // The references, on a copy; the count from a run on one core.
    const std::string copy = work_ + "/reference-" + s.name, trace = work_ + "/trace";
    // The references come from a copy that sees the same two programs in the same order as a point
    // does, only without a fault and without a run between them.
    CopyPrefix(p.start, copy);
    // Pinned as the points are: the trace numbers the changes, and a number means the same change
    // later only if the order does not vary.
    const int core = cores_.front();
    // Right for the undo and the swap, where "complete" can only mean the conversion that was
    // there before. A converting scenario replaces completeRef below, once its own result is
    // known, while startPart keeps the state as found.
    p.completeRef = ConversionPart(ReadTree(p.start));
    p.startPart = p.completeRef;
    const Ran run =
        Run(Argv(s.program, copy), {"ZRV_CHANGE_TRACE=" + trace}, core, work_ + "/setup.out");
    p.kinds = TraceKinds(trace);
    if (!o_.logs.empty()) {
        ::mkdir(o_.logs.c_str(), 0755);
        WriteFile(o_.logs + "/" + s.name + ".trace", ReadFile(trace));
    }
    p.runRef = ReadTree(copy);
    if (s.program == Program::Convert) p.completeRef = ConversionPart(p.runRef);
    if (run.status != 0)
        p.referenceFaults.push_back(std::string(ProgramName(s.program)) + " ended with status " +
                                    std::to_string(run.status) + "\n" + LastLines(run.output, 6));
    // After the program the bytes may be anywhere in the folder, but after the way back they must
    // be at their own path. The insert into the set keeps a path from being reported twice.
    for (const PlayerFile& f : p.players)
        if (!HoldsBytes(p.runRef, f.bytes) && p.lostByRun.insert(f.path).second)
            p.referenceFaults.push_back(std::string(ProgramName(s.program)) +
                                        " lost the player's " + f.path);
    // Runs on the tree the program has just left, so undoRef is the result of both runs together
    // and not of the way back alone.
    const Ran back = Run(Argv(s.back, copy), {}, core, work_ + "/setup.out");
    p.undoRef = ReadTree(copy);
    if (back.status != 0)
        p.referenceFaults.push_back(std::string(ProgramName(s.back)) + " ended with status " +
                                    std::to_string(back.status) + "\n" + LastLines(back.output, 6));
    for (const PlayerFile& f : p.players)
        if (!HoldsBytesAt(p.undoRef, f.path, f.bytes) && p.lostByBack.insert(f.path).second)
            p.referenceFaults.push_back(std::string(ProgramName(s.back)) +
                                        " did not leave the player's " + f.path + " in place");
    RemoveTree(copy);
    ::unlink(trace.c_str());
}

std::string Normalised(std::string text, const std::string& prefix) {
    for (size_t at; (at = text.find(prefix)) != std::string::npos;)
        text.replace(at, prefix.size(), "<prefix>");
    static const std::regex temporary("~zrv[A-Za-z0-9]{6}\\.tmp");
    return std::regex_replace(text, temporary, "~zrv??????.tmp");
}

// Tries one fault at one change on a fresh copy of the start state, then asks for the status, runs
// `next` and runs `back`, all in the same prefix. Failures are collected rather than ending the
// point, so one bad step still shows what the later ones make of it. It writes to its own point
// and its worker's folder, and reads `prepared` without changing it, so workers need no lock.
void Sweep::RunPoint(Point& point, int worker, int core) {
    const Prepared& p = *point.prepared;
    const Scenario& s = p.scenario;
    char name[32];
    std::snprintf(name, sizeof name, "/w%03d", worker);
    const std::string dir = work_ + name, prefix = dir + "/p", out = dir + "/out";
    // A point that ended in an exception may have left its prefix here.
    RemoveTree(prefix);
    CopyPrefix(p.start, prefix);

    // Runs a program on this point's prefix and adds its output to the log. The output is
    // normalised before anything else sees it, so the failures' last lines are comparable too.
    auto run = [&](Program program, const std::vector<std::string>& env, const std::string& label) {
        const std::vector<std::string> argv = Argv(program, prefix);
        Ran ran = Run(argv, env, core, out);
        ran.output = Normalised(ran.output, prefix);
        point.log += "== " + label + ": " + ProgramName(program) + " (status " +
                     std::to_string(ran.status) + (ran.timedOut ? ", timed out" : "") + ")\n" +
                     ran.output;
        return ran;
    };
    auto fail = [&](const std::string& check, const std::string& detail, const Ran& ran) {
        point.failures.push_back({check, detail, LastLines(ran.output, 6)});
    };

    const bool kill = point.fault == "kill";
    const std::string fault = std::to_string(point.n) + ":" + point.fault;
    const Ran faulted = run(s.program, {"ZRV_CHANGE_FAULT=" + fault}, "the run with " + fault);
    // Asked first because a timeout also ends in SIGKILL: the status would be 137, and a program
    // that hung before its kill point would pass for one that reached it.
    if (faulted.timedOut) {
        fail("fault run", "timed out", faulted);
    } else if (kill && faulted.status != 128 + SIGKILL) {
        fail("fault run",
             "ended with status " + std::to_string(faulted.status) +
                 " before its kill point (fewer changes than the reference run)",
             faulted);
    } else if (!kill && faulted.status > 128) {
        fail("fault run", "killed by signal " + std::to_string(faulted.status - 128), faulted);
    } else if (!kill && faulted.status == 0) {
        // After an injected error a program may give up with a failure status, and that is no
        // fault by itself; the tree is compared only when it claims success. What WithoutScratch
        // takes out is disregarded here and in (a), whereas (b) and (c) compare the tree as it
        // stands.
        const std::string d = Differences(p.runRef, WithoutScratch(ReadTree(prefix)));
        if (!d.empty())
            fail("fault run", "exit 0, but its result is not a clean run's:\n" + d, faulted);
    }

    // (a) what --status says
    const Ran status = run(Program::Status, {}, "(a)");
    // Status 1 is a legitimate answer after a broken-off run; other values mean that --status
    // itself failed.
    if (status.timedOut || (status.status != 0 && status.status != 1))
        fail("(a) --status", "ended with status " + std::to_string(status.status), status);
    if (SaysComplete(status.output)) {
        const Tree now = WithoutScratch(ConversionPart(ReadTree(prefix)));
        const std::string d = Differences(p.completeRef, now);
        // The second way "complete" can be right: the fault came before the run touched the
        // conversion, as it may at change 1 of a reconversion. The output must then also mention
        // the edits, and the places must be exactly as the scenario found them.
        const bool asFound =
            status.output.find("changed since the conversion") != std::string::npos &&
            Differences(p.startPart, now).empty();
        if (!d.empty() && !asFound)
            fail("(a) --status", "says complete, but the theatre is not a finished one:\n" + d,
                 status);
    }

    // (b) the next run, (c) the way back
    const struct {
        // The two closing runs, in the order they must be made: the way back starts from whatever
        // the next run left. `inPlace` tells whether a player's file has to be at its own path or
        // may be anywhere.
        Program program;
        const Tree& reference;
        bool inPlace;
        const std::set<std::string>& lostByReference;
        const char* check;
    } ends[] = {{s.next, p.runRef, false, p.lostByRun, "(b) next run"},
                {s.back, p.undoRef, true, p.lostByBack, "(c) back"}};
    for (const auto& end : ends) {
        const Ran ran = run(end.program, {}, end.check);
        const std::string check = std::string(end.check) + " (" + ProgramName(end.program) + ")";
        if (ran.timedOut || ran.status != 0)
            fail(check, "ended with status " + std::to_string(ran.status), ran);
        const Tree tree = ReadTree(prefix);
        const std::string d = Differences(end.reference, tree);
        if (!d.empty()) fail(check, "its result differs from the reference:\n" + d, ran);
        // Files that the reference runs lost as well are passed over. For the others the bytes
        // must match in full, so a file that is still there but altered counts as lost.
        for (const PlayerFile& f : p.players)
            if (!end.lostByReference.count(f.path) &&
                (end.inPlace ? !HoldsBytesAt(tree, f.path, f.bytes) : !HoldsBytes(tree, f.bytes)))
                fail(check,
                     std::string("the player's ") + f.path +
                         (end.inPlace ? " is not in its place" : " is lost"),
                     ran);
    }
    RemoveTree(prefix);
}

// The points of one scenario and fault grouped by what failed: same checks,
// same paths, same last line of output.
std::string GroupKey(const Point& point) {
    // Lets points with the same trouble share one entry in the report. A closing remark in
    // brackets and 16-digit hexadecimal values are cut from each line: "ended with status 1 before
    // its kill point (fewer changes than the reference run)" is keyed without its bracket.
    std::string key;
    static const std::regex values(" \\(.*\\)$|[0-9a-f]{16}");
    for (const Failure& f : point.failures) {
        key += f.check + "|";
        std::istringstream in(f.detail);
        std::string line;
        while (std::getline(in, line)) key += std::regex_replace(line, values, "") + "|";
        // Takes the last line of the tail alone. The search starts before the closing newline,
        // which would otherwise be found first and leave nothing; with an empty tail it adds
        // nothing.
        const size_t end = f.tail.find_last_not_of('\n');
        const size_t begin = f.tail.rfind('\n', end == std::string::npos ? 0 : end);
        key += f.tail.substr(begin == std::string::npos ? 0 : begin + 1) + "||";
    }
    return key;
}

// Joins neighbours into ranges: 3, 4, 5, 9 becomes "3-5, 9". The numbers must ascend, which they
// do because Main makes the points in that order and the groups keep it.
std::string Ranges(const std::vector<long>& ns) {
    std::string out;
    for (size_t i = 0; i < ns.size();) {
        size_t j = i;
        while (j + 1 < ns.size() && ns[j + 1] == ns[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(ns[i]);
        if (j > i) out += "-" + std::to_string(ns[j]);
        i = j + 1;
    }
    return out;
}

// Prints a section for each scenario and fault in the order of the command line, with one entry
// for each group of like failures, and keeps the counts for a summary at the end.
void Sweep::Report(const std::vector<Point>& points, double seconds) {
    long tried = 0, failed = 0;
    std::string summary;
    for (const auto& [name, faults] : o_.items)
        for (const std::string& fault : faults) {
            std::map<std::string, std::vector<const Point*>> groups;
            // The map sorts by key text, so the order in which groups first appeared is kept
            // beside it and the report runs from the earliest change on.
            std::vector<std::string> order;
            long itemTried = 0, itemFailed = 0;
            // Stays null when the scenario and fault have no points. A group exists only if a
            // point was found, so the code inside the loop over `order` may use it unchecked.
            const Prepared* prepared = nullptr;
            for (const Point& point : points) {
                if (point.prepared->scenario.name != name || point.fault != fault) continue;
                prepared = point.prepared;
                ++itemTried;
                if (point.failures.empty()) continue;
                ++itemFailed;
                const std::string key = GroupKey(point);
                if (!groups.count(key)) order.push_back(key);
                groups[key].push_back(&point);
            }
            tried += itemTried;
            failed += itemFailed;
            std::printf("== %s, %s at each change: %ld points, %ld failed\n", name.c_str(),
                        fault.c_str(), itemTried, itemFailed);
            // The reference's faults belong to the scenario and not to a fault, so they are
            // printed under its first fault only.
            if (prepared != nullptr && fault == faults.front())
                for (const std::string& f : prepared->referenceFaults)
                    std::printf("   reference: %s\n", f.c_str());
            for (const std::string& key : order) {
                const std::vector<const Point*>& members = groups[key];
                std::vector<long> ns;
                std::set<std::string> kinds;
                for (const Point* point : members) {
                    ns.push_back(point->n);
                    const auto& k = point->prepared->kinds;
                    // Changes count from 1 and the vector from 0, so change 1 is k[0].
                    if (point->n >= 1 && point->n <= static_cast<long>(k.size()))
                        kinds.insert(k[point->n - 1]);
                }
                std::string kindList;
                for (const std::string& k : kinds) kindList += (kindList.empty() ? "" : ", ") + k;
                const auto& k = prepared->kinds;
                const char* first =
                    ns.front() <= static_cast<long>(k.size()) ? k[ns.front() - 1].c_str() : "?";
                if (ns.size() == 1)
                    std::printf("-- %s at change %ld (a %s):\n", fault.c_str(), ns.front(), first);
                else
                    std::printf("-- %s at changes %s (%zu points; change %ld: %s; kinds: %s):\n",
                                fault.c_str(), Ranges(ns).c_str(), ns.size(), ns.front(), first,
                                kindList.c_str());
                // The first point speaks for its group: the others have the same key, and may
                // differ only in what GroupKey leaves out.
                const std::vector<Failure>& failures = members.front()->failures;
                for (size_t k = 0; k < failures.size(); ++k) {
                    const Failure& f = failures[k];
                    std::string detail = f.detail;
                    while (!detail.empty() && detail.back() == '\n') detail.pop_back();
                    // Indents the lines after the first: "a\nb" becomes "a\n   b". Stepping past
                    // the newline before inserting keeps the next search from finding it again.
                    for (size_t at = 0; (at = detail.find('\n', at)) != std::string::npos;)
                        detail.insert(at += 1, "   ");
                    std::printf("   %s: %s\n", f.check.c_str(), detail.c_str());
                    // The run's last lines once, after the last of its checks.
                    if (k + 1 == failures.size() || failures[k + 1].check != f.check)
                        std::printf("%s", f.tail.c_str());
                }
            }
            summary += "   " + name + " " + fault + ": " + std::to_string(itemTried) + " points, " +
                       std::to_string(itemFailed) + " failed\n";
        }
    std::printf("== sweep: %ld points, %ld failed, %.0f seconds on %zu cores\n%s", tried, failed,
                seconds, cores_.size(), summary.c_str());
    std::fflush(stdout);
}

// Prepares the scenarios one by one, lists the points, lets the workers take them, and reports
// after all have joined. Problems before the first point give 2, since nothing has then been
// tested.
int Sweep::Main() {
    const auto began = std::chrono::steady_clock::now();
    cores_ = AllowedCores();
    // --jobs can only lower the number of workers; with 8 allowed cores, --jobs 20 still gives 8,
    // each with a core to itself.
    if (o_.jobs > 0 && o_.jobs < static_cast<int>(cores_.size())) cores_.resize(o_.jobs);
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
    char templ[4096];
    std::snprintf(templ, sizeof templ, "%s/zrv-sweep.XXXXXX", o_.tmp.c_str());
    if (::mkdtemp(templ) == nullptr) {
        std::fprintf(stderr, "zrv_sweep: cannot make a folder in %s\n", o_.tmp.c_str());
        return 2;
    }
    work_ = templ;

    // Sized at once and never resized, because the points keep pointers to its elements.
    std::vector<Prepared> prepared(o_.items.size());
    std::string jf15Before;
    try {
        for (size_t i = 0; i < o_.items.size(); ++i) {
            // The result is not looked at: main has already refused names that FindScenario does
            // not know.
            FindScenario(o_.items[i].first, prepared[i].scenario);
            Prepare(prepared[i]);
            std::fprintf(stderr, "zrv_sweep: %s: %s makes %zu changes\n", o_.items[i].first.c_str(),
                         ProgramName(prepared[i].scenario.program), prepared[i].kinds.size());
        }
        // Taken after the preparation, so the comparison at the end covers the points' runs and
        // not the setup's.
        jf15Before = Jf15Digest(Sample());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zrv_sweep: the start state could not be made: %s\n", e.what());
        if (!o_.keep) RemoveTree(work_);
        return 2;
    }

    std::vector<Point> points;
    for (size_t i = 0; i < o_.items.size(); ++i)
        for (const std::string& fault : o_.items[i].second) {
            const long count = static_cast<long>(prepared[i].kinds.size());
            // A range is cut to the changes there are: --points 50-80 with 60 changes tries 50 to
            // 60, and with 40 changes tries none.
            const long to = o_.to > 0 ? std::min(o_.to, count) : count;
            for (long n = o_.from; n <= to; ++n) points.push_back({&prepared[i], fault, n, {}, {}});
        }

    // RunPoint builds the same names from the worker's number, so the two formats must stay alike:
    // worker 3 has w003.
    for (size_t w = 0; w < cores_.size(); ++w) {
        char name[32];
        std::snprintf(name, sizeof name, "/w%03zu", w);
        ::mkdir((work_ + name).c_str(), 0755);
    }
    // Each worker takes the next free index in one atomic step, so no two get the same point.
    // `points` itself must not change in size while they run.
    std::atomic<size_t> next{0};
    std::atomic<long> done{0};
    std::mutex errors;
    std::string firstError;
    std::vector<std::thread> workers;
    for (size_t w = 0; w < cores_.size(); ++w)
        workers.emplace_back([&, w] {
            for (size_t i; (i = next++) < points.size();) {
                // An exception leaving a thread would end the whole process. Caught here, it
                // becomes a failure of this one point and the worker goes on.
                try {
                    RunPoint(points[i], static_cast<int>(w), cores_[w]);
                } catch (const std::exception& e) {
                    points[i].failures.push_back({"sweep", e.what(), ""});
                }
                const long d = ++done;
                if (d % 100 == 0)
                    std::fprintf(stderr, "zrv_sweep: %ld of %zu points\n", d, points.size());
            }
        });
    for (std::thread& t : workers) t.join();

    // Read after the joins, when no program of a worker can still be writing.
    const std::string jf15After = Jf15Digest(Sample());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    Report(points, seconds);
    if (jf15After != jf15Before)
        std::printf(
            "!! JF15's folder of the sample changed during the sweep: a program wrote "
            "through one of the links\n");

    if (!o_.logs.empty()) {
        ::mkdir(o_.logs.c_str(), 0755);
        // Only failing points get a log file; the name carries scenario, fault and change, so no
        // two points share one.
        for (const Point& point : points)
            if (!point.failures.empty())
                WriteFile(o_.logs + "/" + point.prepared->scenario.name + "-" + point.fault + "-" +
                              std::to_string(point.n) + ".log",
                          point.log);
        std::printf(
            "   the failing points' logs: %s/<scenario>-<fault>-<n>.log; each "
            "scenario's changes: %s/<scenario>.trace\n",
            o_.logs.c_str(), o_.logs.c_str());
    }
    if (o_.keep)
        std::printf("   kept: %s\n", work_.c_str());
    else
        RemoveTree(work_);
    // Success needs more than clean points: the reference runs must have been without fault and
    // JF15's folder unchanged.
    bool any = jf15After != jf15Before;
    for (const Point& point : points) any = any || !point.failures.empty();
    for (const Prepared& p : prepared) any = any || !p.referenceFaults.empty();
    return any ? 1 : 0;
}

// Returns 2 so that a caller can report the trouble and leave with the right status in one
// statement.
int Usage(const char* why) {
    std::fprintf(stderr,
                 "zrv_sweep: %s\n"
                 "Usage: zrv_sweep --bin DIR [--jobs N] [--points A-B] [--logs DIR] [--tmp DIR]\n"
                 "                 [--keep] SCENARIO:FAULT[,FAULT...] ...\n"
                 "SCENARIO: first, reconvert, undo, swap, reconvert-EDIT (EDIT: ruin, 3dg,\n"
                 "til, landpal, plugin, mission); FAULT: kill, EIO, ENOSPC, EACCES, EROFS\n",
                 why);
    return 2;
}

}  // namespace
}  // namespace sweep

// Reads the options, checks scenarios and faults by name before anything is started, and hands the
// rest to Sweep::Main.
int main(int argc, char** argv) {
    using namespace sweep;
    Options o;
    const char* tmp = std::getenv("TMPDIR");
    o.tmp = tmp != nullptr && *tmp ? tmp : "/tmp";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves `i` past it. At the end of the line it gives an empty
        // string, which --bin and --points refuse later, while --jobs reads it as 0 and uses all
        // the cores.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--bin") {
            o.bin = value();
        } else if (a == "--tmp") {
            o.tmp = value();
        } else if (a == "--logs") {
            o.logs = value();
        } else if (a == "--jobs") {
            o.jobs = std::atoi(value().c_str());
        } else if (a == "--keep") {
            o.keep = true;
        } else if (a == "--points") {
            const std::string range = value();
            const size_t dash = range.find('-');
            o.from = std::atol(range.c_str());
            // "5-9" is 5 to 9 and "7" is 7 alone. "5-" gives an end of 0, which lies before the
            // start and is refused, as is a start of 0.
            o.to = dash == std::string::npos ? o.from : std::atol(range.c_str() + dash + 1);
            if (o.from < 1 || o.to < o.from) return Usage("--points wants A-B, from 1");
        } else if (a.rfind("--", 0) == 0) {
            return Usage(("unknown option " + a).c_str());
        } else {
            const size_t colon = a.find(':');
            if (colon == std::string::npos) return Usage(("no fault in " + a).c_str());
            Scenario s;
            if (!FindScenario(a.substr(0, colon), s))
                return Usage(("unknown scenario in " + a).c_str());
            std::vector<std::string> faults;
            std::istringstream in(a.substr(colon + 1));
            // An empty piece between commas, as in "kill,,EIO", is no known fault and is refused.
            // A name with nothing after its colon yields no pieces and is caught below.
            for (std::string f; std::getline(in, f, ',');) {
                if (f != "kill" && f != "EIO" && f != "ENOSPC" && f != "EACCES" && f != "EROFS")
                    return Usage(("unknown fault " + f).c_str());
                faults.push_back(f);
            }
            if (faults.empty()) return Usage(("no fault in " + a).c_str());
            // A scenario named twice is merged so that its start state is made once: "first:kill
            // first:EIO,kill" becomes one entry with kill and EIO.
            auto same = std::find_if(o.items.begin(), o.items.end(),
                                     [&](const auto& item) { return item.first == s.name; });
            if (same == o.items.end())
                o.items.push_back({s.name, faults});
            else
                for (const std::string& f : faults)
                    if (std::find(same->second.begin(), same->second.end(), f) ==
                        same->second.end())
                        same->second.push_back(f);
        }
    }
    if (o.bin.empty()) return Usage("--bin DIR is needed");
    if (o.items.empty()) return Usage("no scenario");
    // Both folders are made absolute. Normalised depends on this for the prefix, which lies below
    // the --tmp folder.
    char real[4096];
    if (::realpath(o.bin.c_str(), real) == nullptr) return Usage("--bin: no such folder");
    o.bin = real;
    if (::realpath(o.tmp.c_str(), real) == nullptr) return Usage("--tmp: no such folder");
    o.tmp = real;
    return Sweep(std::move(o)).Main();
}
