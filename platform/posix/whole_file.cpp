/*
 * Builds a file's new contents under a temporary name and gives it the real name only once they
 * are complete. Begin makes the temporary file, Write or CopyFrom fills it, and Commit sets its
 * mode, closes it and puts it in place by a rename or a link, so the calls have to come in that
 * order. State owns the descriptor and the temporary name, and its destructor cleans up whatever
 * was neither committed nor kept. errno carries the reason for a failure to the caller, which is
 * why cleanup steps save and restore it.
 */
#include "platform/posix/whole_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/file_contents.h"
#include "platform/posix/held.h"
#include "platform/posix/prefix.h"
#include "platform/posix/system_calls.h"
#include "platform/temporary_name.h"
#include "platform/whole_file.h"

namespace platform::posix {

int CreateTemporaryIn(int dir, const std::string& folder, mode_t mode, std::string* path) {
    static std::atomic<uint64_t> counter{0};
    static const uint64_t pid = static_cast<uint64_t>(::getpid());
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Process number and clock help to keep processes apart; the atomic counter keeps calls within
    // one process apart, even in the same clock tick.
    const uint64_t base = (pid << 40) ^ static_cast<uint64_t>(now.tv_sec) * 1000000007ull ^
                          static_cast<uint64_t>(now.tv_nsec);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder;
        // An empty folder leaves a bare name, relative to `dir`; a slash in front would move it to
        // the root.
        if (!candidate.empty() && candidate.back() != '/') candidate += '/';
        candidate += TemporaryName(base + counter++);
        // O_EXCL makes the create itself the test for a free name: anything already there, a link
        // included, gives EEXIST.
        const int fd =
            sys::openat(dir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *path = candidate;
            return fd;
        }
        // Another number helps only when the name is taken, not when the folder is missing or
        // closed to writing. After 100 taken names errno is still EEXIST.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

int OpenCopySource(const char* source, struct stat* st) {
    const std::optional<std::string> from = HostFilePath(source);
    if (!from) {
        errno = ENOENT;
        return -1;
    }
    const int in = sys::open(from->c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    // Anything but a regular file is reported as EISDIR. On success the caller owns the descriptor
    // and has to close it, and `st` describes that same open file.
    const int error = ::fstat(in, st) != 0 ? errno : S_ISREG(st->st_mode) ? 0 : EISDIR;
    if (error == 0) return in;
    ::close(in);
    errno = error;
    return -1;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        // A write may take less than it is offered: if 60 of 100 bytes go, the next turn offers
        // the other 40.
        const ssize_t n = sys::write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, as going on without progress could loop for ever.
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CopyAll(int in, int out) {
    for (;;) {
        // Without explicit offsets both descriptors move on by what was copied, at most 1 GiB a
        // call. The loop below can therefore go on exactly where this one stopped.
        const ssize_t n = sys::copy_file_range(in, out, 1 << 30);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return true;
        if (n < 0) break;  // not supported here: copy what is left by hand
    }
    char block[1 << 16];
    // Other errors than a lack of support also lead here; if they persist, read or write meets
    // them again and the copy fails.
    for (;;) {
        const ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(out, block, static_cast<std::size_t>(n))) return false;
    }
}

std::string FolderOf(const std::string& path) {
    // The slash stays, so /a gives / and not an empty name; a/b gives a/, and a bare b gives the
    // current folder.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

void SyncFolderOf(const std::string& path) { SyncFolderOf(AT_FDCWD, path); }

void SyncFolderOf(int dir, const std::string& path) {
    // A bare name below a held folder: that folder itself.
    if (dir != AT_FDCWD && path.find('/') == std::string::npos) {
        sys::fsync(dir);
        return;
    }
    // A new or changed name reaches the disk with its folder, not with the file. Nothing is
    // returned: by now the file is in place, and a failed flush does not undo that.
    const int fd = sys::openat(dir, FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    sys::fsync(fd);
    ::close(fd);
}

bool MayReplace(int dir, const std::string& destination) {
    struct stat st;
    // A name that cannot be looked up passes, as there is either nothing to protect or an error
    // that the rename will meet itself.
    if (::fstatat(dir, destination.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode))
        return true;
    // One write bit of the three is enough: 0644 passes, 0444 gives EACCES. The check is needed
    // because a rename asks for rights on the folder and would replace a read-only file.
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0) return true;
    errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return false;
}

void RemoveTemporaryFilesIn(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    RemoveTemporaryFilesIn(fd);
    ::close(fd);
}

void RemoveTemporaryFilesIn(int folderFd) {
    const int saved = errno;
    ForEachName(folderFd, [folderFd](const char* name) {
        struct stat st;
        // The name alone does not decide: a folder or a link that bears such a name stays.
        if (IsTemporaryName(name) && ::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            sys::unlinkat(folderFd, name, 0);
        return true;
    });
    errno = saved;
}

}  // namespace platform::posix

namespace platform {

struct WholeFile::State {
    State() = default;
    // Two copies would close the same descriptor and remove the same file.
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // The temporary file goes unless it was committed or kept; errno stays.
    ~State() {
        const int saved = errno;
        if (fd >= 0) ::close(fd);
        // A failed Commit ends here as well: it leaves `done` false, so its temporary file is
        // removed.
        if (!done && !temporary.empty()) posix::sys::unlinkat(dir(), temporary.c_str(), 0);
        errno = saved;
    }
    int dir() const { return place.dir(); }

    posix::ChangePlace place;  // the destination's folder and name
    std::string destination;   // relative to dir()
    std::string temporary;     // relative to dir()
    // Handed out by TemporaryPath; stays empty for a file begun by its host path.
    std::string windowsTemporary;
    int fd = -1;
    // Reaches the file only in Commit; until then it keeps the 0600 it was made with.
    mode_t mode = 0;
    bool replaceReadOnly = false;  // a file of the prefix's own, not a player's
    bool done = false;
};

// The POSIX seam's own ways in: a file named by its host path.
struct WholeFileAccess {
    static bool BeginAt(WholeFile* file, const char* destination, posix::ChangePlace& place);
    static bool BeginOnHost(WholeFile* file, const std::string& hostPath, mode_t mode) {
        auto state = std::make_unique<WholeFile::State>();
        state->destination = hostPath;
        state->replaceReadOnly = true;
        state->fd =
            posix::CreateTemporaryIn(AT_FDCWD, posix::FolderOf(hostPath), 0600, &state->temporary);
        // `file` has not been touched yet, so on failure it keeps whatever it had, unlike in
        // BeginAt.
        if (state->fd < 0) return false;
        state->mode = mode;
        file->state_ = std::move(state);
        return true;
    }
};

namespace {

// Asked once: umask can only be read by setting it, which for a moment
// gives any file another thread creates no mask at all.
mode_t CurrentUmask() {
    // Kept for the life of the process, so a mask set after the first call is not seen.
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

}  // namespace

WholeFile::WholeFile() = default;
// Defaulted here, where State is complete, as deleting it requires. A WholeFile that was moved
// from has no state, so Write and Commit on it fail with EBADF.
WholeFile::~WholeFile() = default;
WholeFile::WholeFile(WholeFile&& other) noexcept = default;
WholeFile& WholeFile::operator=(WholeFile&& other) noexcept = default;

bool WholeFile::Begin(const char* destination) {
    posix::ChangePlace place;
    if (!posix::PlaceForChange(destination, &place)) {
        // Drops an earlier unfinished file just as BeginAt would, so a failed Begin leaves nothing
        // that a later Write could reach.
        state_.reset();
        return false;
    }
    return posix::BeginAt(this, destination, place);
}

namespace posix {

bool BeginAt(WholeFile* file, const char* destination, ChangePlace& place) {
    return WholeFileAccess::BeginAt(file, destination, place);
}

}  // namespace posix

bool WholeFileAccess::BeginAt(WholeFile* file, const char* destination, posix::ChangePlace& place) {
    // Comes first so that the earlier temporary file is gone before a new one is made, and so that
    // a failure below leaves `file` not begun.
    file->state_.reset();
    auto state = std::make_unique<WholeFile::State>();
    state->place.TakeFrom(place);
    state->destination = state->place.name();
    // Made for the owner alone, then given the mode a plain create would
    // give it (or its source's) when it is put in place.
    state->fd =
        posix::CreateTemporaryIn(state->dir(), state->place.Beside(""), 0600, &state->temporary);
    if (state->fd < 0) return false;
    state->mode = 0666 & ~CurrentUmask();
    // Joins the caller's folder to the temporary file's last name part: C:\Games\save.dat and
    // sub/T give C:\Games\T. Without a backslash only the name remains.
    const std::string windows = destination;
    const std::size_t slash = windows.rfind('\\');
    const std::size_t name = state->temporary.rfind('/');
    state->windowsTemporary = windows.substr(0, slash == std::string::npos ? 0 : slash + 1) +
                              state->temporary.substr(name == std::string::npos ? 0 : name + 1);
    file->state_ = std::move(state);
    return true;
}

bool WholeFile::Write(const void* data, std::size_t size) {
    if (!state_ || state_->fd < 0) {
        errno = EBADF;
        return false;
    }
    return posix::WriteAll(state_->fd, data, size);
}

bool WholeFile::CopyFrom(const char* source) {
    if (!state_ || state_->fd < 0) {
        errno = EBADF;
        return false;
    }
    struct stat st;
    const int in = posix::OpenCopySource(source, &st);
    if (in < 0) return false;
    const bool ok = posix::CopyAll(in, state_->fd);
    const int saved = errno;
    ::close(in);
    errno = saved;
    // The source's permission bits replace the default mode and wait here for Commit.
    if (ok) state_->mode = st.st_mode & 07777;
    return ok;
}

bool WholeFile::CopyFrom(const FileContents& source) {
    // Write fails when there is no state, even for zero bytes, so state_ can be used after it.
    if (!Write(source.bytes.data(), source.bytes.size())) return false;
    state_->mode = source.attributes & 07777;
    return true;
}

bool WholeFile::Commit(Replace replace, Durability durability, FolderSync sync) {
    State* s = state_.get();
    if (s == nullptr || s->fd < 0 || s->done) {
        errno = EBADF;
        return false;
    }
    const bool flushed = durability == Durability::Flushed;
    // The flush comes before the rename or link, so that after a crash the name does not lead to
    // contents that never reached the disk.
    bool ok =
        posix::sys::fchmod(s->fd, s->mode) == 0 && (!flushed || posix::sys::fsync(s->fd) == 0);
    int saved = errno;
    // close can be the first to report a write that failed late, so its result counts. An earlier
    // error keeps its own errno.
    if (::close(s->fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    // Cleared even after a failure: the number may soon belong to another file and must not be
    // closed twice. A second Commit therefore gives EBADF.
    s->fd = -1;
    errno = saved;
    if (!ok) return false;
    const char* temporary = s->temporary.c_str();
    const char* destination = s->destination.c_str();
    if (replace == Replace::Yes) {
        // A link in the destination's place is replaced as a name; a
        // read-only file and a folder are refused.
        if (!s->replaceReadOnly && !posix::MayReplace(s->dir(), destination)) return false;
        // Both names are in the same folder, so the rename is one step: a reader opens either the
        // old file or the new one.
        if (posix::sys::renameat(s->dir(), temporary, s->dir(), destination) != 0) return false;
        s->done = true;
    } else {
        // A link never replaces an existing name, a symbolic link included.
        // A file system without links (a FAT drive mapped into the prefix)
        // gives the name by a rename that replaces nothing instead.
        if (posix::sys::linkat(s->dir(), temporary, s->dir(), destination, 0) == 0) {
            // The file has both names now. Set before the unlink, whose result is ignored, because
            // the destination already stands.
            s->done = true;
            posix::sys::unlinkat(s->dir(), temporary, 0);
        } else if ((errno == EPERM || errno == EOPNOTSUPP || errno == ENOTSUP) &&
                   posix::sys::renameat2(s->dir(), temporary, s->dir(), destination,
                                         RENAME_NOREPLACE) == 0) {
            s->done = true;
        } else {
            // A name already taken ends here with EEXIST from the link; the temporary file stays
            // until the state goes.
            return false;
        }
    }
    if (flushed && sync == FolderSync::kNow) posix::SyncFolderOf(s->dir(), s->destination);
    return true;
}

void WholeFile::Keep() {
    // The temporary file then outlives this object, and Commit refuses with EBADF. The descriptor
    // stays open until the state is destroyed.
    if (state_) state_->done = true;
}

const std::string& WholeFile::TemporaryPath() const {
    static const std::string kNone;
    // The reference points into the state, so it is good only until the next Begin or the end of
    // this object.
    return state_ ? state_->windowsTemporary : kNone;
}

// False again once Commit has closed the file, whether or not it was put in place.
bool WholeFile::begun() const { return state_ != nullptr && state_->fd >= 0; }

}  // namespace platform

namespace platform::posix {

bool BeginHostFile(WholeFile* file, const std::string& hostPath, mode_t mode) {
    return WholeFileAccess::BeginOnHost(file, hostPath, mode);
}

}  // namespace platform::posix
