/*
 * Keeps the text record of what a conversion changed and decides from it whether the conversion
 * finished and its outputs are unchanged. Reading and writing share one table of line kinds, and
 * each change reads the whole record, alters it in memory and writes it whole again. The
 * completion mark is the flag together with the outputs' fingerprints: it is cleared before the
 * theatre changes, set after the outputs are written, and checked by reading the outputs again.
 * Paths are compared without case throughout.
 */
#include "installation/backup_record.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "installation/theatre_layout.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/positioned_file.h"

namespace installation {
namespace {

// These words are the file format: with one changed, lines in records already written would no
// longer be recognised.
constexpr const char* kKept = "kept";
constexpr const char* kOriginal = "original";
constexpr const char* kCreated = "created";
constexpr const char* kCopied = "copied";
constexpr const char* kOutput = "output";
constexpr const char* kEarlier = "earlier";
constexpr const char* kComplete = "complete";

bool StartsWithName(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

// "<decimal> <8 hex> " at the start of `rest`, taken off it.
bool TakeFingerprint(std::string* rest, Fingerprint* out) {
    // In "1234 0a1b2c3d name" at stops at 4, the blanks must stand at 4 and 13, and 14 characters
    // are taken off. At most 18 digits are accepted, which fits int64_t. On false neither `rest`
    // nor `out` has been touched, so the caller can still use the text.
    std::size_t at = 0;
    while (at < rest->size() && std::isdigit(static_cast<unsigned char>((*rest)[at]))) ++at;
    if (at == 0 || at > 18 || at + 10 > rest->size() || (*rest)[at] != ' ' ||
        (*rest)[at + 9] != ' ')
        return false;
    for (std::size_t i = at + 1; i < at + 9; ++i)
        if (!std::isxdigit(static_cast<unsigned char>((*rest)[i]))) return false;
    out->size = std::strtoll(rest->substr(0, at).c_str(), nullptr, 10);
    out->crc = static_cast<uint32_t>(std::strtoul(rest->substr(at + 1, 8).c_str(), nullptr, 16));
    rest->erase(0, at + 10);
    return true;
}

std::string FingerprintText(const Fingerprint& f) {
    // The longest text is 20 characters of size, 8 hex digits and 2 blanks, so 40 leaves room for
    // the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%" PRId64 " %08" PRIx32 " ", f.size, f.crc);
    return text;
}

// The member pointer ties a line's first word to its list, so ReadLine and WriteRecord cannot
// disagree. A new kind needs a row here, and the order of the rows is the order of the lines
// written.
struct Kind {
    const char* word;
    std::vector<RecordEntry> BackupRecord::*list;
    int fingerprints;  // in the current form
};
constexpr Kind kKinds[] = {{kKept, &BackupRecord::kept, 2},
                           {kOriginal, &BackupRecord::originals, 1},
                           {kCreated, &BackupRecord::created, 1},
                           {kCopied, &BackupRecord::copied, 1},
                           {kOutput, &BackupRecord::outputs, 1}};

// The two flags are whole lines; every other kind must have a blank after its word. A line that
// matches nothing leaves the record as it was.
void ReadLine(const std::string& line, BackupRecord* record) {
    if (line == kEarlier) record->earlier = true;
    if (line == kComplete) record->complete = true;
    for (const Kind& kind : kKinds) {
        const std::string word = std::string(kind.word) + " ";
        if (line.compare(0, word.size(), word) != 0) continue;
        std::string rest = line.substr(word.size());
        RecordEntry entry;
        // Both fingerprints or none: a line of the first form is unproven.
        std::string probe = rest;
        // The fingerprints are taken from a copy, because the first may parse and the second fail.
        // Then `rest` is still the whole text after the word, and the half-filled entry is reset.
        if (TakeFingerprint(&probe, &entry.file) &&
            (kind.fingerprints == 1 || TakeFingerprint(&probe, &entry.placed)))
            rest = probe;
        else
            entry = RecordEntry{};
        entry.path = rest;
        // This runs before the entry reaches a list, so the lists hold no path from the file that
        // fails the test.
        if (!InConversionPlace(entry.path)) {
            record->ignored.push_back(entry.path);
            continue;
        }
        std::vector<RecordEntry>& list = record->*kind.list;
        BackupRecord::Remove(list, entry.path);  // the later line stands
        list.push_back(entry);
    }
}

std::string TheatreFolderOf(const char* installFolder) {
    return std::string(installFolder) + kTheatre + "\\";
}

// The size of the file `path` has now, or -1.
int64_t SizeNow(const std::string& path) {
    if (!platform::IsFile(path.c_str())) return -1;
    return platform::OpenForReading(path.c_str()).Size();
}

// The fingerprints of the theatre's outputs, in TheatreOutputs' order, each
// named relative to the installation folder; a missing or unreadable one
// stays unknown. With `takeNotes`, a file this process's steps wrote whole
// and noted (of the noted size still) is taken at its note; all others are
// read at once, in chunks on every worker.
std::vector<RecordEntry> FingerprintOutputs(const std::string& theatre, bool takeNotes) {
    const std::vector<std::string> names = TheatreOutputs();
    std::vector<RecordEntry> entries(names.size());
    std::vector<std::string> paths;
    std::vector<std::size_t> read;
    for (std::size_t i = 0; i < names.size(); ++i) {
        entries[i].path = std::string(kTheatre) + "\\" + names[i];
        const std::string path = theatre + names[i];
        // The entry keeps its path but no fingerprint, the same result as for a file that cannot
        // be read.
        if (path.size() >= platform::kPathSize) continue;
        Fingerprint noted;
        // The note is used just while the file still has the noted size; otherwise the file joins
        // those to be read.
        if (takeNotes && TakeWritten(path, &noted) && SizeNow(path) == noted.size) {
            entries[i].file = noted;
            continue;
        }
        paths.push_back(path);
        read.push_back(i);
    }
    const std::vector<Fingerprint> found = FingerprintFiles(paths);
    // `read` maps results back to outputs: if output 1 of four came from its note, `read` is 0, 2,
    // 3 and found[1] belongs to entries[2]. FingerprintFiles must therefore answer in the order of
    // `paths`.
    for (std::size_t k = 0; k < read.size(); ++k) entries[read[k]].file = found[k];
    return entries;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts are needed because std::tolower is undefined for a negative char, which bytes
    // above 127 may be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Returns the first match as a pointer into the list, which is valid until the list is changed;
// null when nothing matches.
RecordEntry* BackupRecord::Find(std::vector<RecordEntry>& list, const std::string& path) {
    for (RecordEntry& entry : list)
        if (SameName(entry.path, path)) return &entry;
    return nullptr;
}

const RecordEntry* BackupRecord::Find(const std::vector<RecordEntry>& list,
                                      const std::string& path) {
    for (const RecordEntry& entry : list)
        if (SameName(entry.path, path)) return &entry;
    return nullptr;
}

// Takes out every match, not just the first. The iterator that erase returns is the next element,
// so that branch does not step on.
void BackupRecord::Remove(std::vector<RecordEntry>& list, const std::string& path) {
    for (auto it = list.begin(); it != list.end();)
        it = SameName(it->path, path) ? list.erase(it) : it + 1;
}

bool BackupFolderOf(const char* theatreFolder, char* out) {
    return platform::JoinPath(out, {theatreFolder, kBackupFolder});
}

bool RecordPathOf(const char* theatreFolder, char* out) {
    return platform::JoinPath(out, {theatreFolder, kBackupFolder, kRecordName});
}

// Lets callers tell a record that is absent from one that is there but cannot be read, as
// ReadRecord returns false for both.
bool RecordExists(const char* theatreFolder) {
    char path[platform::kPathSize];
    return RecordPathOf(theatreFolder, path) &&
           platform::GetAttributes(path) != platform::kInvalidAttributes;
}

// A record lives in the player's folder: an entry counts only for a file
// directly in a folder a conversion writes, so an edited record cannot point
// the undo at anything else.
bool InConversionPlace(const std::string& relative) {
    if (relative.empty() || relative.size() >= platform::kPathSize) return false;
    for (const std::string& place : ConversionPlaces()) {
        if (!StartsWithName(relative, place)) continue;
        // What follows the place must be a bare name: "sub\x.dat" fails on the backslash, "c:x" on
        // the colon, and ".." would name the parent folder.
        const std::string name = relative.substr(place.size());
        if (!name.empty() && name != "." && name != ".." &&
            name.find_first_of("\\/:") == std::string::npos)
            return true;
    }
    return false;
}

std::string FileNameOf(const std::string& relative) {
    const std::size_t slash = relative.rfind('\\');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

// With the folder "C:\JF18\", 8 characters, the path "c:\jf18\data\a.dat" gives "data\a.dat". The
// comparison is by text alone, so the folder must end in its backslash, and the folder itself
// gives an empty result.
std::string RelativeTo(const char* installFolder, const char* path) {
    const std::size_t n = std::strlen(installFolder);
    if (n == 0 || std::strlen(path) <= n ||
        !SameName(std::string(installFolder, n), std::string(path, n)))
        return "";
    return path + n;
}

bool ReadRecord(const char* theatreFolder, BackupRecord* record) {
    *record = BackupRecord{};
    char path[platform::kPathSize];
    if (!RecordPathOf(theatreFolder, path)) return false;
    FILE* in = platform::OpenStream(path, "rb");
    if (in == nullptr) return false;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!line.empty() && line[0] != ';') ReadLine(line, record);
    }
    // fgets returns null at the end and on an error alike, so the stream is asked which it was
    // before it is closed.
    const bool read = !std::ferror(in);
    std::fclose(in);
    return read;
}

bool WriteRecord(const char* theatreFolder, const BackupRecord& record, platform::FolderSync sync) {
    char path[platform::kPathSize];
    if (!RecordPathOf(theatreFolder, path)) return false;
    std::string text =
        "; ZRV_Iraq: what the conversion changed in the JF18 folder, relative to it.\r\n"
        "; \"created\": JF18 had no such file; \"copied\": a plug-in file the converter put\r\n"
        "; in the theatre; \"kept\": the file that was there is in this folder; \"original\":\r\n"
        "; JF18's own, kept here as <name>.jf18 beside a player's version; \"output\": a\r\n"
        "; file of the finished conversion. Each with its size and crc32 (for \"kept\":\r\n"
        "; the kept copy's, then what the conversion put in its place), then the path.\r\n"
        "; Undo with \"zrv-iraq --uninstall\" or ZRV_Iraq.exe's window menu.\r\n";
    if (record.earlier) text += std::string(kEarlier) + "\r\n";
    // `ignored` has no row in the table, so those entries are not carried over when a record is
    // read and written again.
    for (const Kind& kind : kKinds)
        for (const RecordEntry& entry : record.*kind.list) {
            text += std::string(kind.word) + " ";
            // An entry read in the first form stays in it: unproven.
            if (entry.file.Known() && (kind.fingerprints == 1 || entry.placed.Known())) {
                // ReadLine accepts both fingerprints of a kept line or none, so one is not written
                // without the other.
                text += FingerprintText(entry.file);
                if (kind.fingerprints == 2) text += FingerprintText(entry.placed);
            }
            text += entry.path + "\r\n";
        }
    // The mark is the last line, after all the entries it vouches for.
    if (record.complete) text += std::string(kComplete) + "\r\n";
    return platform::WriteFileWhole(path, text.data(), text.size(), sync);
}

bool MarkConversionComplete(const char* installFolder) {
    const std::string theatre = TheatreFolderOf(installFolder);
    BackupRecord record;
    // An absent record is fine and starts empty. One that exists but cannot be read stops the
    // marking, because writing over it would lose the entries the undo needs.
    if (!ReadRecord(theatre.c_str(), &record) && RecordExists(theatre.c_str())) return false;
    // An output the run could not make (a palette JF18 lacks) is left out:
    // the mark then says it is missing.
    record.outputs.clear();
    for (const RecordEntry& output : FingerprintOutputs(theatre, true)) {
        const std::string path = std::string(installFolder) + output.path;
        if (output.file.Known())
            record.outputs.push_back(output);
        else if (platform::GetAttributes(path.c_str()) != platform::kInvalidAttributes)
            return false;  // there, but unreadable
    }
    record.complete = true;
    char folder[platform::kPathSize];
    // There may have been no record so far, so the folder is made before the file that goes into
    // it.
    if (BackupFolderOf(theatre.c_str(), folder)) platform::MakeDirectory(folder);
    return WriteRecord(theatre.c_str(), record);
}

bool ClearCompletionMark(const char* installFolder, bool keepOutputs) {
    return ClearCompletionMarkOf(TheatreFolderOf(installFolder).c_str(), keepOutputs);
}

bool ClearCompletionMarkOf(const char* theatreFolder, bool keepOutputs) {
    BackupRecord record;
    // No record means no mark, which is success; a record that cannot be read may still hold one,
    // so that is a failure.
    if (!ReadRecord(theatreFolder, &record)) return !RecordExists(theatreFolder);
    // Nothing would change, so the file is not written: the flag is already off, and the outputs
    // are either to be kept or already empty.
    if (!record.complete && (keepOutputs || record.outputs.empty())) return true;
    record.complete = false;
    if (!keepOutputs) record.outputs.clear();
    return WriteRecord(theatreFolder, record);
}

bool ConversionComplete(const char* installFolder, std::string* why) {
    // Returns false each time, so a check can store its reason and leave in one statement; `why`
    // may be null.
    const auto no = [why](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    const std::string theatre = TheatreFolderOf(installFolder);
    BackupRecord record;
    if (!ReadRecord(theatre.c_str(), &record) || !record.complete)
        return no("the conversion did not finish");
    // Notes are not used here: the files are read again, since the question is what they hold now.
    for (const RecordEntry& found : FingerprintOutputs(theatre, false)) {
        const std::string name = FileNameOf(found.path);
        const std::string path = theatre + name;
        const RecordEntry* marked = BackupRecord::Find(record.outputs, found.path);
        if (path.size() >= platform::kPathSize || !platform::IsFile(path.c_str()))
            return no(name + " is missing");
        // A file that is there but has no line in the mark also counts as changed.
        if (marked == nullptr || found.file != marked->file)
            return no(name + " changed since the conversion");
    }
    // Emptied on success, so the caller does not see a reason from an earlier call.
    if (why != nullptr) why->clear();
    return true;
}

}  // namespace installation
