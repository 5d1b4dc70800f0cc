/*
 * Makes, checks and finally removes symbolic links, by scripts for the host's shell in the Windows
 * build and by direct POSIX calls otherwise. Both builds note a link's host path once its step has
 * gone through, and the destructor works from those notes alone. In the Windows build each step
 * first turns its paths into host paths, then runs a script and waits for it to end.
 */
#include "tests/support/host_link.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>
#else
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testsupport {

#if defined(_WIN32)
namespace {

// The host path of a Windows path whose folder exists, from Wine's kernel32.
std::string HostPathOf(const std::string& windowsPath) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    static const UnixName unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) throw std::runtime_error("not under Wine");
    // Only the folder is put to Wine; the last name is added as spelled, so it need not exist yet.
    // For "C:\game\iraq", Wine translates "C:\game" and "/iraq" is appended.
    const std::size_t slash = windowsPath.find_last_of('\\');
    const std::string folder = windowsPath.substr(0, slash);
    const std::wstring wide(folder.begin(), folder.end());
    char* name = unixName(wide.c_str());
    if (name == nullptr) throw std::runtime_error("no host path for " + folder);
    std::string host = name;
    // Wine allocates the name on the process heap and leaves it to the caller to free, hence the
    // copy first.
    HeapFree(GetProcessHeap(), 0, name);
    return host + "/" + windowsPath.substr(slash + 1);
}

// Runs `script` with the host's shell. Wine gives no handle to wait on for a
// host program, so the script ends by making a marker file, waited for here.
bool RunHostScript(const Scratch& s, const std::string& script) {
    // A new number for each call keeps a marker left by an earlier script from ending this wait:
    // the first call uses host-script-1.sh and host-script-1.done.
    static unsigned counter = 0;
    const std::string base = "host-script-" + std::to_string(++counter);
    const std::string marker = s.Win(base + ".done");
    // The marker has a line of its own, so it appears even when the last command returns non-zero,
    // as the destructor's test does for a link already gone.
    const std::string text = script + "\n: > '" + HostPathOf(marker) + "'\n";
    // Binary mode keeps the line ends as "\n"; the shell would take a "\r" as part of a command.
    FILE* file = std::fopen(s.Win(base + ".sh").c_str(), "wb");
    if (file == nullptr) return false;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    std::string command = "Z:\\bin\\sh \"" + HostPathOf(s.Win(base + ".sh")) + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    bool done = false;
    // Up to 1000 looks with 10 ms between them: about ten seconds before giving up with false.
    for (int i = 0; i < 1000 && !done; ++i) {
        done = GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!done) Sleep(10);
    }
    DeleteFileA(marker.c_str());
    DeleteFileA(s.Win(base + ".sh").c_str());
    return done;
}

}  // namespace

void HostLinks::Make(const std::string& link, const std::string& target) {
    const std::string host = HostPathOf(s_.Win(link));
    // With -n, an existing link to a folder is not followed, which would put the new link inside
    // that folder.
    const std::string script = "ln -sn -- '" + HostPathOf(s_.Win(target)) + "' '" + host + "'";
    if (!RunHostScript(s_, script)) throw std::runtime_error("cannot link " + link);
    made_.push_back(host);
}

void HostLinks::SwapForLink(const std::string& folder, const std::string& movedTo,
                            const std::string& target) {
    const std::string host = HostPathOf(s_.Win(folder));
    // The && matters: after a failed mv the folder would still be there, and ln would make the
    // link inside it.
    const std::string script = "mv -- '" + host + "' '" + HostPathOf(s_.Win(movedTo)) +
                               "' && ln -sn -- '" + HostPathOf(s_.Win(target)) + "' '" + host + "'";
    if (!RunHostScript(s_, script)) throw std::runtime_error("cannot swap " + folder);
    made_.push_back(host);
}

bool HostLinks::IsHostLink(const std::string& relative) const {
    const std::string answer = s_.Win("host-answer");
    // The file's presence is the answer, so one left from before must go first.
    DeleteFileA(answer.c_str());
    const std::string script = "if [ -L '" + HostPathOf(s_.Win(relative)) + "' ]; then : > '" +
                               HostPathOf(answer) + "'; fi";
    if (!RunHostScript(s_, script)) throw std::runtime_error("cannot look at " + relative);
    const bool link = GetFileAttributesA(answer.c_str()) != INVALID_FILE_ATTRIBUTES;
    DeleteFileA(answer.c_str());
    return link;
}

HostLinks::~HostLinks() {
    if (made_.empty()) return;
    std::string script;
    // Tests each path again, so that a real file or folder now in a link's place stays.
    for (const std::string& host : made_)
        script += "[ -L '" + host + "' ] && rm -f -- '" + host + "'\n";
    RunHostScript(s_, script);
}

#else

void HostLinks::Make(const std::string& link, const std::string& target) {
    const std::string host = s_.Local(link);
    if (::symlink(s_.Local(target).c_str(), host.c_str()) != 0)
        throw std::runtime_error("cannot link " + link);
    made_.push_back(host);
}

void HostLinks::SwapForLink(const std::string& folder, const std::string& movedTo,
                            const std::string& target) {
    const std::string host = s_.Local(folder);
    // A failed rename skips the symlink.
    if (::rename(host.c_str(), s_.Local(movedTo).c_str()) != 0 ||
        ::symlink(s_.Local(target).c_str(), host.c_str()) != 0)
        throw std::runtime_error("cannot swap " + folder);
    made_.push_back(host);
}

bool HostLinks::IsHostLink(const std::string& relative) const {
    struct stat st;
    // lstat looks at the link itself, so a link whose target is missing still counts; a path that
    // does not exist gives false.
    return ::lstat(s_.Local(relative).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

HostLinks::~HostLinks() {
    struct stat st;
    for (const std::string& host : made_)
        if (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(host.c_str());
}

#endif

}  // namespace testsupport
