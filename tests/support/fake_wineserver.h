// A wineserver for a scratch prefix as Debian's Wine leaves one: the prefix
// names the server's folder below $TMPDIR, and a child process holds the
// write lock on byte 0 of its lock file (a lock of the test's own would not
// show through F_GETLK). Linux build only.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/scratch.h"

namespace testsupport {

class FakeWineserver {
public:
    explicit FakeWineserver(const Scratch& s);
    ~FakeWineserver();
    FakeWineserver(const FakeWineserver&) = delete;
    FakeWineserver& operator=(const FakeWineserver&) = delete;

    // Ends the server; its lock file stays behind, as a real one's does.
    void Stop();

private:
    std::string tmp_;
    pid_t child_ = -1;
    bool hadTmpdir_ = false;  // the TMPDIR to put back at the end
    std::string savedTmpdir_;
};

}  // namespace testsupport
