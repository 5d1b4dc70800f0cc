/*
 * Copies a file to a name that must not exist yet, renames one file over another, and tells
 * whether a path names a file that can be replaced. Names to be changed are resolved to a
 * ChangePlace, a folder descriptor plus a name, and the calls work relative to that folder; the
 * copy's source is opened by its host path.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/files.h"
#include "platform/posix/held.h"
#include "platform/posix/prefix.h"
#include "platform/posix/whole_file.h"
#include "platform/posix/system_calls.h"

namespace platform {
namespace {

std::optional<std::string> Host(const char* path) { return posix::HostFilePath(path); }

}  // namespace

bool CopyToNewFile(const char* source, const char* destination) {
    const std::optional<std::string> from = Host(source);
    if (!from) {
        errno = ENOENT;
        return false;
    }
    posix::ChangePlace to;
    if (!posix::PlaceForChange(destination, &to)) return false;
    const int in = posix::sys::open(from->c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int saved = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(in);
        errno = saved;
        return false;
    }
    // O_EXCL fails with EEXIST if the name is taken, even by a dangling link, so the unlinkat
    // below can only follow a create that succeeded here.
    const int out =
        posix::sys::openat(to.dir(), to.name(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    const bool ok = posix::CopyIntoFlushed(in, out, st.st_mode);
    // Taken before close and unlinkat, either of which may overwrite the errno of the failed copy.
    const int saved = errno;
    ::close(in);
    if (!ok) {
        posix::sys::unlinkat(to.dir(), to.name(), 0);
        errno = saved;
    }
    return ok;
}

bool MoveOver(const char* from, const char* to) {
    posix::ChangePlace source, destination;
    if (!posix::PlaceForChange(from, &source) || !posix::PlaceForChange(to, &destination))
        return false;
    // A link in the destination's place is replaced itself, never looked through.
    if (!posix::MayReplace(destination.dir(), destination.name())) return false;
    // rename swaps the name in one step, but only within one file system; across two it fails with
    // EXDEV.
    if (posix::sys::renameat(source.dir(), source.name(), destination.dir(), destination.name()) !=
        0)
        return false;
    // The new name on disk before anything that counts on it.
    destination.SyncFolder();
    return true;
}

// The reason goes to `why` only, which may be null.
bool CanReplace(const char* path, std::string* why) {
    if (IsFile(path)) return true;
    if (why != nullptr) *why = std::strerror(IsFolder(path) ? EISDIR : ENOENT);
    return false;
}

}  // namespace platform
