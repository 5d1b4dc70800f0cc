// Symbolic links on the host, as a player (or a tool of theirs) leaves them in
// a game folder. Wine makes none of its own, so under Wine a host program
// makes them; the Windows build sees them only as Wine shows them. The links
// go, as links, when the object does: declare it after the Scratch whose
// folder holds them (under Wine, deleting a link from Windows would delete
// the file it leads to).
#pragma once

#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace testsupport {

class HostLinks {
public:
    explicit HostLinks(const Scratch& scratch) : s_(scratch) {}
    ~HostLinks();
    HostLinks(const HostLinks&) = delete;
    HostLinks& operator=(const HostLinks&) = delete;

    // Makes `link` (relative to the scratch root) a symbolic link to
    // `target` (relative to the root too; it need not exist).
    void Make(const std::string& link, const std::string& target);

    // Moves the folder `folder` to `movedTo` and puts a symbolic link to
    // `target` in its place, as another process would while a run holds it
    // (all relative to the scratch root).
    void SwapForLink(const std::string& folder, const std::string& movedTo,
                     const std::string& target);

    // Whether `relative` is a symbolic link on the host, seen from the host.
    bool IsHostLink(const std::string& relative) const;

private:
    const Scratch& s_;
    std::vector<std::string> made_;  // host paths
};

}  // namespace testsupport
