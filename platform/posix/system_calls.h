// The system calls that change the disk, each passed through BeforeChange
// (platform/changes.h) first: the only way the POSIX seam makes them.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/changes.h"

namespace platform::posix::sys {

// False, with errno set, when the change is to fail unmade.
inline bool Allowed(Change change) {
    const int error = BeforeChange(change);
    if (error != 0) errno = error;
    return error == 0;
}

// The *at calls below, given AT_FDCWD (a path outside every held folder,
// platform/held_folders.h), make the path call they stand for, so that such
// a path meets the same system calls as it always has (a trace names them).

// An open that may create or write counts as a change; one that only reads
// does not.
inline bool Writes(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

inline int open(const char* path, int flags, mode_t mode = 0) {
    return !Writes(flags) || Allowed(Change::Create) ? ::open(path, flags, mode) : -1;
}
inline int openat(int dir, const char* path, int flags, mode_t mode = 0) {
    if (Writes(flags) && !Allowed(Change::Create)) return -1;
    return dir == AT_FDCWD ? ::open(path, flags, mode) : ::openat(dir, path, flags, mode);
}
inline ssize_t write(int fd, const void* data, size_t size) {
    return Allowed(Change::Write) ? ::write(fd, data, size) : -1;
}
inline ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    return Allowed(Change::Write) ? ::pwrite(fd, data, size, offset) : -1;
}
inline ssize_t copy_file_range(int in, int out, size_t size) {
    return Allowed(Change::Copy) ? ::copy_file_range(in, nullptr, out, nullptr, size, 0) : -1;
}
inline int rename(const char* from, const char* to) {
    return Allowed(Change::Rename) ? ::rename(from, to) : -1;
}
inline int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    return Allowed(Change::Rename) ? ::renameat2(fromDir, from, toDir, to, flags) : -1;
}
inline int renameat(int fromDir, const char* from, int toDir, const char* to) {
    if (!Allowed(Change::Rename)) return -1;
    return fromDir == AT_FDCWD && toDir == AT_FDCWD ? ::rename(from, to)
                                                    : ::renameat(fromDir, from, toDir, to);
}
inline int link(const char* from, const char* to) {
    return Allowed(Change::Link) ? ::link(from, to) : -1;
}
inline int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (!Allowed(Change::Link)) return -1;
    return fromDir == AT_FDCWD && toDir == AT_FDCWD && flags == 0
               ? ::link(from, to)
               : ::linkat(fromDir, from, toDir, to, flags);
}
inline int unlink(const char* path) { return Allowed(Change::Remove) ? ::unlink(path) : -1; }
inline int unlinkat(int dir, const char* path, int flags) {
    if (!Allowed(flags & AT_REMOVEDIR ? Change::RemoveFolder : Change::Remove)) return -1;
    if (dir == AT_FDCWD) return flags & AT_REMOVEDIR ? ::rmdir(path) : ::unlink(path);
    return ::unlinkat(dir, path, flags);
}
inline int mkdir(const char* path, mode_t mode) {
    return Allowed(Change::MakeFolder) ? ::mkdir(path, mode) : -1;
}
inline int mkdirat(int dir, const char* path, mode_t mode) {
    if (!Allowed(Change::MakeFolder)) return -1;
    return dir == AT_FDCWD ? ::mkdir(path, mode) : ::mkdirat(dir, path, mode);
}
inline int rmdir(const char* path) { return Allowed(Change::RemoveFolder) ? ::rmdir(path) : -1; }
inline int fsync(int fd) { return Allowed(Change::Flush) ? ::fsync(fd) : -1; }
inline int fchmod(int fd, mode_t mode) {
    return Allowed(Change::Attributes) ? ::fchmod(fd, mode) : -1;
}
inline int chmod(const char* path, mode_t mode) {
    return Allowed(Change::Attributes) ? ::chmod(path, mode) : -1;
}
inline int fchmodat(int dir, const char* path, mode_t mode) {
    if (!Allowed(Change::Attributes)) return -1;
    return dir == AT_FDCWD ? ::chmod(path, mode) : ::fchmodat(dir, path, mode, 0);
}
inline int ftruncate(int fd, off_t size) {
    return Allowed(Change::Size) ? ::ftruncate(fd, size) : -1;
}
inline int fallocate(int fd, int mode, off_t offset, off_t size) {
    return Allowed(Change::Size) ? ::fallocate(fd, mode, offset, size) : -1;
}

}  // namespace platform::posix::sys
