// What a conversion changed in the JF18 folder beyond its own new theatre,
// kept so that an undo can give it back. The originals it replaced are kept in
// the theatre's "backup\" folder under their file names; the record beside
// them names, relative to the JF18 installation directory, each file kept,
// each file created outside the theatre, and each plug-in file copied into it.
#pragma once

#include <string>
#include <vector>

namespace undo {

constexpr const char* kBackupFolder = "backup\\";  // inside the new theatre
constexpr const char* kRecordName = "record.txt";  // inside kBackupFolder

struct BackupRecord {
    std::vector<std::string> kept;     // originals replaced outside the theatre
    std::vector<std::string> created;  // files that did not exist before
    std::vector<std::string> copied;   // plug-in files the converter put in the theatre
    // The theatre held a conversion made before there was a backup: object
    // files that conversion replaced are lost to the undo.
    bool earlier = false;

    bool Names(const std::vector<std::string>& list, const std::string& path) const;
};

// Reads the record of the theatre `newWorldPath`. False when there is none;
// lines it does not understand, or whose path could leave the installation
// directory, are skipped.
bool ReadRecord(const char* newWorldPath, BackupRecord* record);

// Writes the record whole, replacing the one before.
bool WriteRecord(const char* newWorldPath, const BackupRecord& record);

// The last component of a relative path: the kept original's name.
std::string FileNameOf(const std::string& relative);

// `path` relative to `installDirectory` (both Windows paths, case ignored);
// empty when it does not lie inside.
std::string RelativeTo(const char* installDirectory, const char* path);

}  // namespace undo
