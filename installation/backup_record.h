// What a conversion changed in the JF18 folder, kept so that an undo can give
// it back, and whether the conversion finished. The originals it replaced are
// kept in the theatre's "backup\" folder under their file names; the record
// beside them, "record.txt", names, relative to the JF18 installation folder,
// each file kept, each file created outside the theatre and each plug-in file
// copied into it, each with what it held (size and crc32), so that nothing is
// ever removed or replaced that is no longer as the conversion left it.
//
// One line per entry, fields separated by one blank, the crc32 as 8 lower-case
// hex digits, the path last (it may hold blanks):
//   created <size> <crc32> <path>    a file JF18 did not have, as the conversion
//                                    left it
//   copied <size> <crc32> <path>     a plug-in file the converter put in the
//                                    theatre
//   kept <size> <crc32> <placed size> <placed crc32> <path>
//                                    the file that was there is kept in the
//                                    backup (first pair: the kept copy; second:
//                                    what the conversion put in its place)
//   original <size> <crc32> <path>   JF18's own file, kept as "<name>.jf18" in
//                                    the backup when the player's own version
//                                    took the "kept" place
//   output <size> <crc32> <path>     a file of the finished conversion in the
//                                    theatre folder
//   earlier                          a conversion made before there was a
//                                    backup had replaced object files
//   complete                         the conversion finished (after Step 12)
// Lines starting with ";" are comments. The first form of the record had no
// fingerprints ("created <path>"): such entries are read as unproven.
#pragma once

#include <string>
#include <vector>

#include "installation/fingerprint.h"
#include "platform/files.h"

namespace installation {

constexpr const char* kBackupFolder = "backup\\";  // inside the new theatre
constexpr const char* kRecordName = "record.txt";  // inside kBackupFolder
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
    // The theatre held a conversion made before there was a backup: object
    // files that conversion replaced are lost to the undo.
    bool earlier = false;
    bool complete = false;  // with `outputs`, the completion mark
    // Entries that name a place no conversion writes in: read, never used.
    std::vector<std::string> ignored;

    static RecordEntry* Find(std::vector<RecordEntry>& list, const std::string& path);
    static const RecordEntry* Find(const std::vector<RecordEntry>& list, const std::string& path);
    static void Remove(std::vector<RecordEntry>& list, const std::string& path);
};

// The theatre's backup folder and its record (`theatreFolder` ends in a
// backslash); false when the path does not fit.
bool BackupFolderOf(const char* theatreFolder, char* out);
bool RecordPathOf(const char* theatreFolder, char* out);
bool RecordExists(const char* theatreFolder);

// Reads the record of the theatre `theatreFolder`. False when there is none
// or it cannot be read; lines it does not understand are skipped, and
// entries outside the places a conversion writes go to `ignored`.
bool ReadRecord(const char* theatreFolder, BackupRecord* record);

// Writes the record whole, replacing the one before; with FolderSync::kLater
// the caller makes its name stay (platform::SyncFolder on the backup folder).
bool WriteRecord(const char* theatreFolder, const BackupRecord& record,
                 platform::FolderSync sync = platform::FolderSync::kNow);

// Whether `relative` names a file directly inside one of ConversionPlaces().
bool InConversionPlace(const std::string& relative);

// The last component of a relative path: the kept original's name.
std::string FileNameOf(const std::string& relative);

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

// Whether the conversion in `installFolder` finished and every output is
// still as it left it. When not, `why` (if given) names the first reason:
// "the conversion did not finish", "iraq.rdu is missing", "iraq.rdu changed
// since the conversion".
bool ConversionComplete(const char* installFolder, std::string* why);

}  // namespace installation
