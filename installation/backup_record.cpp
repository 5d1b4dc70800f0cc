/*
 * Keeps the text record of what a conversion changed, which the undo later works from.
 * ReadRecordOf loads it line by line into a BackupRecord, RecordText turns one back into text, and
 * WriteRecord stores it. The record lives in the theatre's backup folder or, while that folder is
 * missing or its path does not fit, beside the run lock; the copy in the backup wins when both
 * exist. MarkConversionComplete fingerprints the finished outputs and sets the completion mark,
 * and ClearCompletionMarkOf takes the mark off again.
 */
#include "installation/backup_record.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "installation/install_folder.h"
#include "installation/theatre_layout.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/positioned_file.h"

namespace installation {
namespace {

// These words are the format on disk. RecordText writes them and ReadLine compares them with case,
// and a line with an unknown word is dropped without a trace, so renaming one would lose those
// lines from records already written.
constexpr const char* kKept = "kept";
constexpr const char* kOriginal = "original";
constexpr const char* kCreated = "created";
constexpr const char* kCopied = "copied";
constexpr const char* kOutput = "output";
constexpr const char* kLeft = "left";
constexpr const char* kFolder = "folder";
constexpr const char* kEarlier = "earlier";
constexpr const char* kUndoing = "undoing";
constexpr const char* kUndone = "undone";
constexpr const char* kComplete = "complete";

// The size test comes first so that a text shorter than the prefix is refused instead of being
// compared in part.
bool StartsWithName(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

// "<decimal> <8 hex> " at the start of `rest`, taken off it.
bool TakeFingerprint(std::string* rest, Fingerprint* out) {
    std::size_t at = 0;
    while (at < rest->size() && std::isdigit(static_cast<unsigned char>((*rest)[at]))) ++at;
    // At most 18 digits, so the size fits in 64 bits. With n digits the spaces must stand at n and
    // n + 9: "616 d6e7c142 x" has them at 3 and 12, and 13 characters are taken off.
    if (at == 0 || at > 18 || at + 10 > rest->size() || (*rest)[at] != ' ' ||
        (*rest)[at + 9] != ' ')
        return false;
    for (std::size_t i = at + 1; i < at + 9; ++i)
        if (!std::isxdigit(static_cast<unsigned char>((*rest)[i]))) return false;
    // Nothing is written to out or cut from rest until the whole shape has been checked, so after
    // a failure the caller can go on with both as they were.
    out->size = std::strtoll(rest->substr(0, at).c_str(), nullptr, 10);
    out->crc = static_cast<uint32_t>(std::strtoul(rest->substr(at + 1, 8).c_str(), nullptr, 16));
    rest->erase(0, at + 10);
    return true;
}

// Writes the form TakeFingerprint reads, with the space at the end included. The crc is padded to
// eight digits, so 1 becomes 00000001; without the padding it would not be read back.
std::string FingerprintText(const Fingerprint& f) {
    char text[40];
    std::snprintf(text, sizeof text, "%" PRId64 " %08" PRIx32 " ", f.size, f.crc);
    return text;
}

// Ties a line's word to the list it fills, so that reading and writing share one table and a new
// kind of entry needs just one more row.
struct Kind {
    const char* word;
    std::vector<RecordEntry> BackupRecord::*list;
    int fingerprints;  // in the current form
};
// The order of the rows is the order in which RecordText writes the lists, and a row's position
// also picks its index in Reading.
constexpr Kind kKinds[] = {
    {kKept, &BackupRecord::kept, 2},       {kOriginal, &BackupRecord::originals, 1},
    {kCreated, &BackupRecord::created, 1}, {kCopied, &BackupRecord::copied, 1},
    {kOutput, &BackupRecord::outputs, 1},  {kLeft, &BackupRecord::left, 1}};

// Folds case just as SameName does. The two must agree, or the index would treat as different two
// paths that Find takes for the same.
std::string Key(const std::string& path) {
    std::string key = path;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The folders a record may say the conversion made.
bool IsConversionFolder(const std::string& relative) {
    const std::string theatre = std::string(kTheatre) + "\\";
    // The whole name must match, last backslash included, so neither a parent of these folders nor
    // a folder below them is accepted.
    for (const std::string& folder :
         {theatre, theatre + "plugin\\", theatre + kBackupFolder,
          theatre + kBackupFolder + TheatreKeptFolder(), std::string(kMissionFolder) + "\\"})
        if (SameName(relative, folder)) return true;
    return false;
}

// The record being read: each list with an index of its paths, so that a
// later line for a path replaces the earlier one in constant time.
struct Reading {
    // Borrowed from the caller, who must keep it alive while lines are read.
    BackupRecord* record;
    std::unordered_map<std::string, std::size_t> index[sizeof kKinds / sizeof kKinds[0]];
};

// A mark counts only when it is the entire line, while folders and files need their word and one
// space in front. Lines are independent of each other except that a repeated path replaces its
// earlier entry.
void ReadLine(const std::string& line, Reading* reading) {
    BackupRecord* record = reading->record;
    if (line == kEarlier) record->earlier = true;
    if (line == kComplete) record->complete = true;
    if (line == kUndoing) record->undoing = true;
    if (line == kUndone) record->undone = true;
    const std::string folderWord = std::string(kFolder) + " ";
    if (line.compare(0, folderWord.size(), folderWord) == 0) {
        const std::string folder = line.substr(folderWord.size());
        // A folder outside the known ones is put aside in ignored, so it can be reported but does
        // not reach the list of folders.
        if (!IsConversionFolder(folder))
            record->ignored.push_back(folder);
        else if (!BackupRecord::HasFolder(record->folders, folder))
            record->folders.push_back(folder);
        return;
    }
    for (std::size_t k = 0; k < sizeof kKinds / sizeof kKinds[0]; ++k) {
        const Kind& kind = kKinds[k];
        const std::string word = std::string(kind.word) + " ";
        if (line.compare(0, word.size(), word) != 0) continue;
        std::string rest = line.substr(word.size());
        RecordEntry entry;
        // Both fingerprints or none: a line of the first form is unproven.
        // (A "kept" line may have only the first: what the conversion put
        // in its place is not known until it finished.)
        std::string probe = rest;
        // "kept 616 d6e7c142 616 d6e7c142 ncape\objects\ruin.pcx" fills both file and placed.
        // "kept 12 0000abcd iraq\iraq.til" fills file alone, and placed stays unknown.
        if (TakeFingerprint(&probe, &entry.file)) {
            if (kind.fingerprints == 2) {
                std::string second = probe;
                if (TakeFingerprint(&second, &entry.placed)) probe = second;
            }
            rest = probe;
        } else {
            entry = RecordEntry{};
        }
        // The path is the whole remainder of the line, so names with spaces, such as "a b.3dg",
        // need no quoting.
        entry.path = rest;
        // Checked before the entry reaches a list, so the lists read from disk hold only paths
        // that InConversionPlace accepts.
        if (!InConversionPlace(entry.path)) {
            record->ignored.push_back(entry.path);
            continue;
        }
        std::vector<RecordEntry>& list = record->*kind.list;
        // The later line stands.
        const auto [at, added] = reading->index[k].emplace(Key(entry.path), list.size());
        // The index was given the list's size before the push, which is the place the new entry
        // takes. A repeated path overwrites its entry there, so the positions stored for other
        // paths stay valid.
        if (added)
            list.push_back(entry);
        else
            list[at->second] = entry;
    }
}

// The folder passed in must end in a backslash, since none is added between it and the theatre's
// name.
std::string TheatreFolderOf(const char* installFolder) {
    return std::string(installFolder) + kTheatre + "\\";
}

// The record's two places for the theatre `theatreFolder`: in its backup
// folder, and beside the run lock in the JF18 folder above it.
struct RecordPlaces {
    std::string backupFolder;
    // Empty, like backupFolder, when the path would be too long; the record then stays in the
    // pending place.
    std::string inBackup;
    std::string pending;
    // False when not even the pending path could be built. The other members are then empty and
    // callers must give up.
    bool fit = false;
};

RecordPlaces RecordPlacesOf(const char* theatreFolder) {
    RecordPlaces places;
    char install[platform::kPathSize], path[platform::kPathSize];
    if (!InstallFolderFromWorldPath(theatreFolder, install) ||
        !platform::JoinPath(path, {install, kPendingRecordName}))
        return places;
    places.pending = path;
    places.fit = true;
    // A theatre whose backup record would not fit keeps it beside the lock.
    if (platform::JoinPath(path, {theatreFolder, kBackupFolder, kRecordName})) {
        // Both members are set together, and the folder is the path without the record's name, so
        // it keeps its last backslash.
        places.inBackup = path;
        places.backupFolder =
            places.inBackup.substr(0, places.inBackup.size() - std::strlen(kRecordName));
    }
    return places;
}

// The size of the file `path` has now, or -1.
int64_t SizeNow(const std::string& path) {
    // The -1 for a missing file cannot equal a size that was noted for a written one, so such a
    // note is not used.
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
        // A path that is too long is not opened; its entry keeps its name with an unknown
        // fingerprint.
        if (path.size() >= platform::kPathSize) continue;
        Fingerprint noted;
        if (takeNotes && TakeWritten(path, &noted) && SizeNow(path) == noted.size) {
            entries[i].file = noted;
            continue;
        }
        paths.push_back(path);
        read.push_back(i);
    }
    // The results come back in the order of paths, and read maps them to their entries. With three
    // outputs of which the second was noted, read is 0, 2, so found[1] belongs to entries[2].
    const std::vector<Fingerprint> found = FingerprintFiles(paths);
    for (std::size_t k = 0; k < read.size(); ++k) entries[read[k]].file = found[k];
    return entries;
}

}  // namespace

// The casts matter: std::tolower is undefined for negative values, which a plain char above 127
// can be.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The pointer leads into the list itself, so a change through it changes the record, and it must
// not be used after the list has grown or lost entries.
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

// Takes out each match, not just the first. erase returns the next position, so the iterator moves
// on by itself in that case.
void BackupRecord::Remove(std::vector<RecordEntry>& list, const std::string& path) {
    for (auto it = list.begin(); it != list.end();)
        it = SameName(it->path, path) ? list.erase(it) : it + 1;
}

bool BackupRecord::HasFolder(const std::vector<std::string>& folders, const std::string& folder) {
    for (const std::string& f : folders)
        if (SameName(f, folder)) return true;
    return false;
}

// Originals, left files and the marks do not count here: a record that holds nothing else names no
// changes.
bool BackupRecord::NamesChanges() const {
    return !kept.empty() || !created.empty() || !copied.empty() || !outputs.empty() ||
           !folders.empty();
}

bool BackupFolderOf(const char* theatreFolder, char* out) {
    return platform::JoinPath(out, {theatreFolder, kBackupFolder});
}

// Gives the place inside the backup even when the record currently lies beside the lock;
// RecordPathNow takes that into account.
bool RecordPathOf(const char* theatreFolder, char* out) {
    return platform::JoinPath(out, {theatreFolder, kBackupFolder, kRecordName});
}

bool RecordExists(const char* theatreFolder) {
    const RecordPlaces places = RecordPlacesOf(theatreFolder);
    return places.fit &&
           (platform::Exists(places.inBackup.c_str()) || platform::Exists(places.pending.c_str()));
}

// Names the place WriteRecord would choose: the backup as soon as its folder exists, otherwise
// beside the lock. The result is empty when no path fits.
std::string RecordPathNow(const char* theatreFolder) {
    const RecordPlaces places = RecordPlacesOf(theatreFolder);
    if (!places.fit) return "";
    if (platform::Exists(places.inBackup.c_str()) ||
        platform::IsFolder(places.backupFolder.c_str()))
        return places.inBackup;
    return places.pending;
}

std::string RecordReadMessage(RecordRead read, const char* theatreFolder) {
    const std::string path = RecordPathNow(theatreFolder);
    if (read == RecordRead::TooLarge)
        return "The backup's record is larger than any the converter writes, so it is not "
               "the converter's:\n" +
               path;
    return "The backup's record cannot be read: " + platform::LastErrorText() + "\n" + path;
}

// A record lives in the player's folder: an entry counts only for a file
// directly in a folder a conversion writes, so an edited record cannot point
// the undo at anything else.
bool InConversionPlace(const std::string& relative) {
    if (relative.empty() || relative.size() >= platform::kPathSize) return false;
    for (const std::string& place : ConversionPlaces()) {
        // A place that does not fit is no refusal yet, because another may. With a place "iraq\",
        // the path "iraq\plugin\p" leaves "plugin\p" and fails there; it is accepted only if
        // "iraq\plugin\" is a place of its own.
        if (!StartsWithName(relative, place)) continue;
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

std::string TheatreKeptFolder() { return std::string(kTheatre) + "\\"; }

// A file directly in the theatre folder keeps that folder in front of its name, and others go by
// name alone: "ncape\objects\ruin.pcx" becomes "ruin.pcx". So a theatre file and a file of the
// same name from elsewhere do not overwrite each other's copies.
std::string KeptCopyName(const std::string& relative) {
    const std::string theatre = std::string(kTheatre) + "\\";
    const std::string name = FileNameOf(relative);
    return SameName(relative, theatre + name) ? theatre + name : name;
}

// Gives an empty string for the folder itself and for a path outside it. The folder must end in a
// backslash, or a neighbour whose name merely begins the same would pass as being inside.
std::string RelativeTo(const char* installFolder, const char* path) {
    const std::size_t n = std::strlen(installFolder);
    if (n == 0 || std::strlen(path) <= n ||
        !SameName(std::string(installFolder, n), std::string(path, n)))
        return "";
    return path + n;
}

RecordRead ReadRecordOf(const char* theatreFolder, BackupRecord* record) {
    *record = BackupRecord{};
    const RecordPlaces places = RecordPlacesOf(theatreFolder);
    if (!places.fit) return RecordRead::None;
    // The record in the backup is preferred. Both can exist when WriteRecord was stopped before it
    // removed the pending one, and the one in the backup is then the newer.
    const std::string path = platform::Exists(places.inBackup.c_str())  ? places.inBackup
                             : platform::Exists(places.pending.c_str()) ? places.pending
                                                                        : std::string();
    if (path.empty()) return RecordRead::None;
    platform::PositionedFile file = platform::OpenForReading(path.c_str());
    const int64_t size = file.Size();
    if (size < 0) return RecordRead::Unreadable;
    // Tested before the text is allocated, so the file's size cannot demand more memory than the
    // limit.
    if (static_cast<uint64_t>(size) > kRecordLimit) return RecordRead::TooLarge;
    std::string text(static_cast<std::size_t>(size), '\0');
    // A short read counts as unreadable; parsing the part that arrived would silently lose the
    // entries after it.
    if (file.ReadAt(0, text.data(), text.size()) != text.size()) return RecordRead::Unreadable;
    Reading reading{record, {}};
    // Accepts both line ends and a last line without one. For "a\r\nb", end is 2 and cut is 1,
    // which gives "a"; the next line starts at 3 and runs to the end of the text.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::size_t cut = end;
        while (cut > at && (text[cut - 1] == '\r' || text[cut - 1] == '\n')) --cut;
        const std::string line = text.substr(at, cut - at);
        if (!line.empty() && line[0] != ';') ReadLine(line, &reading);
        at = end + 1;
    }
    return RecordRead::Read;
}

// False covers a missing, an unreadable and a too large record alike, so callers that must tell
// them apart also ask RecordExists.
bool ReadRecord(const char* theatreFolder, BackupRecord* record) {
    return ReadRecordOf(theatreFolder, record) == RecordRead::Read;
}

// The header's lines begin with a semicolon, which the reader skips, so their wording can change
// without affecting old or new records.
static std::string RecordText(const BackupRecord& record) {
    std::string text =
        "; ZRV_Iraq: what the conversion changed in the JF18 folder, relative to it.\r\n"
        "; \"created\": JF18 had no such file; \"copied\": a plug-in file the converter put\r\n"
        "; in the theatre; \"kept\": the file that was there is in this folder; \"original\":\r\n"
        "; JF18's own, kept here as <name>.jf18 beside a player's version; \"output\": a\r\n"
        "; file of the finished conversion; \"left\": a file the undo left, the player's;\r\n"
        "; \"folder\": a folder the conversion made. Each file with its size and crc32\r\n"
        "; (for \"kept\": the kept copy's, then what the conversion put in its place).\r\n"
        "; Undo with \"zrv-iraq --uninstall\" or ZRV_Iraq.exe's window menu.\r\n";
    if (record.earlier) text += std::string(kEarlier) + "\r\n";
    for (const std::string& folder : record.folders)
        text += std::string(kFolder) + " " + folder + "\r\n";
    for (const Kind& kind : kKinds)
        for (const RecordEntry& entry : record.*kind.list) {
            text += std::string(kind.word) + " ";
            // An entry read in the first form stays in it: unproven.
            if (entry.file.Known()) {
                text += FingerprintText(entry.file);
                // The second fingerprint is written only after a known first one, since the reader
                // would take a lone one for that of the kept copy.
                if (kind.fingerprints == 2 && entry.placed.Known())
                    text += FingerprintText(entry.placed);
            }
            text += entry.path + "\r\n";
        }
    if (record.undoing) text += std::string(kUndoing) + "\r\n";
    if (record.undone) text += std::string(kUndone) + "\r\n";
    if (record.complete) text += std::string(kComplete) + "\r\n";
    return text;
}

bool WriteRecord(const char* theatreFolder, const BackupRecord& record, platform::FolderSync sync) {
    const RecordPlaces places = RecordPlacesOf(theatreFolder);
    if (!places.fit) return false;
    const std::string text = RecordText(record);
    // The backup folder is not created here. Until somebody makes it, the record is kept beside
    // the lock.
    if (places.inBackup.empty() || !platform::IsFolder(places.backupFolder.c_str()))
        return platform::WriteFileWhole(places.pending.c_str(), text.data(), text.size());
    // The one beside the lock goes only once this one's name is on disk.
    const bool pending = platform::Exists(places.pending.c_str());
    if (!platform::WriteFileWhole(places.inBackup.c_str(), text.data(), text.size(),
                                  pending ? platform::FolderSync::kNow : sync))
        return false;
    // A pending record that cannot be removed makes the call fail although the new one is written;
    // ReadRecordOf still takes the new one.
    return !pending || platform::RemoveFile(places.pending.c_str());
}

bool MoveRecordBesideLock(const char* theatreFolder, const BackupRecord& record) {
    const RecordPlaces places = RecordPlacesOf(theatreFolder);
    if (!places.fit) return false;
    const std::string text = RecordText(record);
    // The new copy is written before the old one goes, so a failure in between does not leave the
    // installation without a record.
    if (!platform::WriteFileWhole(places.pending.c_str(), text.data(), text.size())) return false;
    return places.inBackup.empty() || !platform::Exists(places.inBackup.c_str()) ||
           platform::RemoveFile(places.inBackup.c_str());
}

// A record that is not there counts as removed, so the call can be repeated. The first file that
// cannot be removed ends it with false.
bool RemoveRecord(const char* theatreFolder) {
    const RecordPlaces places = RecordPlacesOf(theatreFolder);
    if (!places.fit) return false;
    for (const std::string& path : {places.inBackup, places.pending})
        if (!path.empty() && platform::Exists(path.c_str()) && !platform::RemoveFile(path.c_str()))
            return false;
    return true;
}

bool MarkConversionComplete(const char* installFolder) {
    const std::string theatre = TheatreFolderOf(installFolder);
    BackupRecord record;
    // No record at all is fine and gives an empty one to fill. One that exists but cannot be read
    // stops here, because writing would replace what it lists.
    if (!ReadRecord(theatre.c_str(), &record) && RecordExists(theatre.c_str())) return false;
    // An output the run could not make (a palette JF18 lacks) is left out:
    // the mark then says it is missing.
    record.outputs.clear();
    for (const RecordEntry& output : FingerprintOutputs(theatre, true)) {
        // An unknown fingerprint has two meanings, told apart below by the file's attributes: a
        // missing output is left out, while one that is there but unreadable fails the call before
        // anything is written.
        const std::string path = std::string(installFolder) + output.path;
        if (output.file.Known())
            record.outputs.push_back(output);
        else if (platform::GetAttributes(path.c_str()) != platform::kInvalidAttributes)
            return false;  // there, but unreadable
        // A file kept from this place: what the conversion put there.
        if (RecordEntry* kept = BackupRecord::Find(record.kept, output.path))
            kept->placed = output.file;
    }
    // Set in memory only after the outputs have passed, and stored by the single write at the end,
    // so an early return leaves the record on disk as it was.
    record.complete = true;
    char folder[platform::kPathSize];
    // The result is not needed: if the folder is still missing, WriteRecord falls back to the
    // place beside the lock.
    if (BackupFolderOf(theatre.c_str(), folder)) platform::MakeDirectory(folder);
    return WriteRecord(theatre.c_str(), record);
}

bool ClearCompletionMark(const char* installFolder, bool keepOutputs) {
    return ClearCompletionMarkOf(TheatreFolderOf(installFolder).c_str(), keepOutputs);
}

bool ClearCompletionMarkOf(const char* theatreFolder, bool keepOutputs) {
    BackupRecord record;
    // With no record there is no mark to clear, which is success. A record that exists but cannot
    // be read may still carry the mark, so that is a failure.
    if (!ReadRecord(theatreFolder, &record)) return !RecordExists(theatreFolder);
    // Nothing would change, so the write is spared. A record without the mark is still rewritten
    // if it lists outputs that are to be dropped.
    if (!record.complete && (keepOutputs || record.outputs.empty())) return true;
    record.complete = false;
    if (!keepOutputs) record.outputs.clear();
    return WriteRecord(theatreFolder, record);
}

}  // namespace installation
