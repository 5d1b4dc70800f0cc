/*
 * The constructor builds the server's folder and lock file, points TMPDIR at them and forks the
 * lock's holder. It returns only after a byte arrives over a pipe, which the child writes after
 * its lock call. Stop kills and reaps the child, and the destructor runs it first, before
 * restoring TMPDIR and deleting the folder.
 */
#include "tests/support/fake_wineserver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace testsupport {

FakeWineserver::FakeWineserver(const Scratch& s) {
    tmp_ = MakeTempDir("server");
    if (tmp_.empty()) throw std::runtime_error("mkdtemp");
    struct stat st;
    ::stat(s.PrefixDir().c_str(), &st);
    char name[64];
    // Named by the prefix folder's device and inode in hex: device 0x801 and inode 0x2a give
    // "server-801-2a".
    std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    const std::string server = tmp_ + "/wine-fake/" + name;
    std::filesystem::create_directories(server);
    const std::string lock = server + "/lock";
    std::ofstream(lock) << "";
    std::ofstream(s.PrefixDir() + "/wineserver") << "wine-fake\n";
    // Copied, because the setenv below may invalidate the pointer getenv returned.
    if (const char* saved = std::getenv("TMPDIR")) {
        hadTmpdir_ = true;
        savedTmpdir_ = saved;
    }
    ::setenv("TMPDIR", tmp_.c_str(), 1);

    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    child_ = ::fork();
    if (child_ == 0) {
        // Opened and locked after the fork, since a child does not inherit its parent's fcntl
        // locks.
        int fd = ::open(lock.c_str(), O_RDWR);
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_len = 1;
        ::fcntl(fd, F_SETLK, &fl);
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
}

void FakeWineserver::Stop() {
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        // Makes the destructor's call harmless after an explicit Stop.
        child_ = -1;
    }
}

FakeWineserver::~FakeWineserver() {
    Stop();
    if (hadTmpdir_)
        ::setenv("TMPDIR", savedTmpdir_.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    std::error_code ignored;
    std::filesystem::remove_all(tmp_, ignored);
}

}  // namespace testsupport
