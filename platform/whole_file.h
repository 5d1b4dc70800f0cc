// A file written whole: made under a temporary name (platform/temporary_name.h)
// beside its destination, filled by writing or by copying, and only then
// given the destination's name in one step. Until it is committed the
// destination is as it was; one never committed is removed when it goes, and
// one a killed run left behind is taken away by RemoveTemporaryFiles.
//
// Below a held folder (platform/held_folders.h) every change is made from
// that folder without following a link, as for the rest of the file seam.
//
//     platform::WholeFile file;
//     if (!file.Begin("C:\\Games\\Sim\\data\\table.dat") || !file.Write(bytes, size) ||
//         !file.Commit(platform::Replace::Yes, platform::Durability::Flushed))
//         ... LastErrorText() says why; nothing of the new file is left
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/files.h"

namespace platform {

struct FileContents;

// Whether the committed file may take the place of one already there. A
// writable file, or a link (replaced as a name: whatever it leads to is
// neither read nor written), may be replaced; a read-only file and a folder
// never are.
enum class Replace { No, Yes };

// Whether the file must survive a power cut from its commit on: flushed to
// disk before it is put in place, and its folder's names flushed after
// (with FolderSync::kLater left to SyncFolder). Unflushed, it survives a
// kill at any moment, as the system writes it out when it will.
enum class Durability { Unflushed, Flushed };

class WholeFile {
public:
    WholeFile();
    // Removes the temporary file unless it was committed or kept.
    ~WholeFile();
    WholeFile(WholeFile&& other) noexcept;
    WholeFile& operator=(WholeFile&& other) noexcept;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Makes a new, empty temporary file in the folder of `destination` (a
    // Windows path). False with LastErrorText() set; nothing is left then.
    bool Begin(const char* destination);

    // Appends `size` bytes.
    bool Write(const void* data, std::size_t size);

    // Fills the file with a copy of the regular file `source` (read following
    // links), keeping what CopyFile keeps: its attributes (read-only among
    // them; natively its permission bits) and, on Windows, its time of last
    // writing.
    bool CopyFrom(const char* source);

    // The same from a source read before (platform/file_contents.h): its
    // bytes appended, and what CopyFrom keeps of the source given the file.
    bool CopyFrom(const FileContents& source);

    // Puts the file in place under the destination's name. With Replace::No
    // an existing name of any kind fails the call (EEXIST) and stays as it
    // is. A failed commit leaves the destination as it was; the temporary
    // file goes with this object.
    bool Commit(Replace replace, Durability durability, FolderSync sync = FolderSync::kNow);

    // Lets the temporary file stay when this object goes (the only copy of
    // something that could not be put back, say).
    void Keep();

    // The temporary file's Windows path, for messages; empty before Begin.
    const std::string& TemporaryPath() const;

    bool begun() const;

    struct State;

private:
    friend struct WholeFileAccess;  // each system's own helpers
    std::unique_ptr<State> state_;
};

// Whether the existing file `path` can be replaced now. Windows: it is opened
// for writing and deletion with every sharing mode offered, so that a file
// another program holds open without sharing is found, and `why` then says it
// is in use. POSIX has no such hold on a file: true when it is a file.
bool CanReplace(const char* path, std::string* why);

}  // namespace platform
