// Putting a file already written beside its destination into the
// destination's place in one step, and asking beforehand whether a file can
// be replaced now: for changes that must be whole or not made at all.
#pragma once

#include <string>

namespace platform {

// Copies the regular file `source` to `destination`, a name that must not
// exist yet (a temporary name of ours, platform/temporary_name.h), with the
// source's read-only attribute, flushed to disk. A failed copy leaves nothing
// under `destination`. False with LastErrorText() set.
bool CopyToNewFile(const char* source, const char* destination);

// Gives the file `from` the name `to` in the same folder, replacing a file of
// that name (which must not be read-only) in one step: `to` is at every
// moment either the old file or the new one. False with LastErrorText() set.
bool MoveOver(const char* from, const char* to);

// Whether the existing file `path` can be replaced now. Windows: it is opened
// for writing and deletion with every sharing mode offered, so that a file
// another program holds open without sharing is found, and `why` then says it
// is in use. POSIX has no such hold on a file: true when it is a file.
bool CanReplace(const char* path, std::string* why);

}  // namespace platform
