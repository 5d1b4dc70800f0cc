// What a conversion changed in the JF18 folder, kept so that an undo can give
// it back, and whether the conversion finished: a write-ahead journal. Each
// entry is on disk before the change it describes, so that whatever a kill
// or a failed call leaves, the record names it, and the next conversion (one
// way forward) or the undo (one way back) can finish from there. It is the
// only authority for what the undo may touch.
//
// Where it lives: "record.txt" in the theatre's "backup\" folder; until that
// folder exists (a first conversion before Step 2 has made it), and after an
// undo has removed it with something still left, "Zorvane.record.txt" in the
// JF18 folder beside the run lock. A record in the backup folder stands over
// one beside the lock (a kill between the two writes leaves both).
//
// Its states, and what moves it from one to the next:
//
//   (no record) --conversion starts, before its first folder--> converting
//   converting  --Step 12 done, every output fingerprinted----> complete
//   complete    --a conversion starts again (mark cleared)----> converting
//   converting, complete, undone
//               --an undo starts, before its first change-----> undoing
//   undoing     --undo done, nothing of the conversion left---> (no record)
//   undoing     --undo done, files the player changed left----> undone
//   undone      --a conversion starts--------------------------> converting
//   undone      --an undo: nothing to give back, says so-------> undone
//                 (a record left naming nothing at all goes: --> no record)
//
// A kill or a failed call leaves the state it was in, with every entry whose
// change may have been made: `converting` is finished by the next conversion
// and reversed by the undo; `undoing` is finished by the next undo, or taken
// over by a conversion (which then is `converting`). No entry is removed
// while the file or folder it names may still need the undo: an entry goes
// only once its change is known undone (or known never made).
//
// One line per entry, fields separated by one blank, the crc32 as 8 lower-case
// hex digits, the path last (it may hold blanks), paths relative to the JF18
// installation folder:
//   created <size> <crc32> <path>    a file JF18 did not have, as the conversion
//                                    left it (or will: written before the copy)
//   copied <size> <crc32> <path>     a plug-in file the converter put in the
//                                    theatre
//   kept <size> <crc32> <placed size> <placed crc32> <path>
//                                    the file that was there is kept in the
//                                    backup (first pair: the kept copy; second:
//                                    what the conversion put in its place,
//                                    once known)
//   original <size> <crc32> <path>   JF18's own file, kept as "<name>.jf18" in
//                                    the backup when the player's own version
//                                    took the "kept" place
//   output <size> <crc32> <path>     a file of the finished conversion in the
//                                    theatre folder
//   left <size> <crc32> <path>       a file an undo left where it was: the
//                                    player had changed it (the player's now)
//   folder <path>                    a folder the conversion made (ends in "\")
//   earlier                          a conversion made before there was a
//                                    backup had replaced object files
//   undoing                          an undo began and has not finished
//   undone                           an undo finished; only `left` entries and
//                                    JF18's own kept originals remain
//   complete                         the conversion finished (after Step 12)
// Lines starting with ";" are comments. The first form of the record had no
// fingerprints ("created <path>"): such entries are read as unproven.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "installation/fingerprint.h"
#include "platform/files.h"

namespace installation {

constexpr const char* kBackupFolder = "backup\\";  // inside the new theatre
constexpr const char* kRecordName = "record.txt";  // inside kBackupFolder
// In the JF18 folder, while there is no backup folder to hold the record.
constexpr const char* kPendingRecordName = "Zorvane.record.txt";
// No conversion writes a record near this size (a few hundred entries): a
// larger one is not the converter's, and is refused rather than read.
constexpr std::size_t kRecordLimit = std::size_t{1} << 20;
// The second kept copy: JF18's own, when a player's version had to be kept too.
constexpr const char* kOriginalSuffix = ".jf18";

struct RecordEntry {
    std::string path;    // relative to the installation folder
    Fingerprint file;    // what the conversion left there, or the kept copy
    Fingerprint placed;  // kept: what the conversion put in the original's place
};

struct BackupRecord {
    std::vector<RecordEntry> kept;       // originals replaced outside the theatre
    std::vector<RecordEntry> originals;  // JF18's own, kept beside a player's version
    std::vector<RecordEntry> created;    // files that did not exist before
    std::vector<RecordEntry> copied;     // plug-in files the converter put in the theatre
    std::vector<RecordEntry> outputs;    // the completion mark's files
    std::vector<RecordEntry> left;       // files an undo left: the player's
    std::vector<std::string> folders;    // folders the conversion made
    // The theatre held a conversion made before there was a backup: object
    // files that conversion replaced are lost to the undo.
    bool earlier = false;
    bool complete = false;  // with `outputs`, the completion mark
    bool undoing = false;   // an undo began and did not finish
    bool undone = false;    // an undo finished, leaving only what the player changed
    // Entries that name a place no conversion writes in: read, never used.
    std::vector<std::string> ignored;

    static RecordEntry* Find(std::vector<RecordEntry>& list, const std::string& path);
    static const RecordEntry* Find(const std::vector<RecordEntry>& list, const std::string& path);
    static void Remove(std::vector<RecordEntry>& list, const std::string& path);
    static bool HasFolder(const std::vector<std::string>& folders, const std::string& folder);

    // Whether it names anything an undo may still have to give back or
    // remove (kept copies, added files, plug-in copies, outputs, folders).
    bool NamesChanges() const;
};

enum class RecordRead {
    None,        // there is no record
    Read,        // read whole
    Unreadable,  // there, but cannot be read
    TooLarge,    // larger than any conversion writes: not read
};

// The theatre's backup folder and its record (`theatreFolder` ends in a
// backslash); false when the path does not fit.
bool BackupFolderOf(const char* theatreFolder, char* out);
bool RecordPathOf(const char* theatreFolder, char* out);
bool RecordExists(const char* theatreFolder);

// Reads the record of the theatre `theatreFolder`, in time linear in its
// size; lines it does not understand are skipped, and entries outside the
// places a conversion writes go to `ignored`.
RecordRead ReadRecordOf(const char* theatreFolder, BackupRecord* record);
// The same, true only when one was read.
bool ReadRecord(const char* theatreFolder, BackupRecord* record);
// Where the record of `theatreFolder` is now, or would be written ("" when
// the path does not fit).
std::string RecordPathNow(const char* theatreFolder);
// Why a record could not be read (RecordRead::Unreadable or TooLarge), then
// its path after a line break.
std::string RecordReadMessage(RecordRead read, const char* theatreFolder);

// Writes the record whole, replacing the one before: into the backup folder
// when it exists (the one beside the run lock then goes), else beside the
// run lock. With FolderSync::kLater the caller makes its name stay
// (platform::SyncFolder on the backup folder).
bool WriteRecord(const char* theatreFolder, const BackupRecord& record,
                 platform::FolderSync sync = platform::FolderSync::kNow);

// Whether `relative` names a file directly inside one of ConversionPlaces().
bool InConversionPlace(const std::string& relative);

// The last component of a relative path.
std::string FileNameOf(const std::string& relative);

// Where, inside the backup folder, the file at `relative` is kept: the
// theatre's own files in a folder of the theatre's name ("iraq\iraq.til"),
// JF18's object files under their names, so that no two places collide.
std::string KeptCopyName(const std::string& relative);
// The backup's sub-folder for the theatre's own files ("iraq\").
std::string TheatreKeptFolder();

// `path` relative to `installFolder` (both Windows paths, case ignored);
// empty when it does not lie inside.
std::string RelativeTo(const char* installFolder, const char* path);

// Windows names ignore case (ASCII letters, as the game files use).
bool SameName(const std::string& a, const std::string& b);

// The completion mark: every one of TheatreOutputs() fingerprinted (those
// this process's steps wrote whole at the sums they noted, the others read at
// once, in chunks on every worker) and "complete", written whole into the
// record of the theatre in `installFolder`. False when an output cannot be read or the
// record cannot be written.
bool MarkConversionComplete(const char* installFolder);

// Takes the mark away before anything of the theatre changes: a run clears it
// whole; an undo keeps the outputs' fingerprints, which say what it may
// remove. True when there was no mark or it is gone.
bool ClearCompletionMark(const char* installFolder, bool keepOutputs);
// The same for the theatre folder `theatreFolder` (ending in a backslash).
bool ClearCompletionMarkOf(const char* theatreFolder, bool keepOutputs);

// Writes the record beside the run lock and removes the one in the backup
// folder, so that the folder can go while the record stays: the undo's last
// steps.
bool MoveRecordBesideLock(const char* theatreFolder, const BackupRecord& record);

// Removes the record wherever it is (both places); false when one stays.
bool RemoveRecord(const char* theatreFolder);

}  // namespace installation
