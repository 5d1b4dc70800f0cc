/*
 * Runs a program in a process group of its own, under a filtered environment and a time limit, and
 * reads back what it printed from a scratch file. The parent builds the argument and environment
 * arrays before it forks, and the child then makes system calls alone until it becomes the
 * program. Two helpers list the usable cores and cut the end of an output for reports.
 */
#include "tests/sweep/run.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "tests/sweep/tree.h"

extern char** environ;

namespace sweep {
namespace {

// Both prefixes are 11 characters long; the second includes the equals sign, so a longer name that
// merely starts with WINEPREFIX is kept.
bool Dropped(const char* entry) {
    return std::strncmp(entry, "ZRV_CHANGE_", 11) == 0 ||
           std::strncmp(entry, "WINEPREFIX=", 11) == 0;
}

// A program ended by SIGKILL (9) gives 137, which the sweep expects of a kill point.
int Status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

Ran Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, int core,
        const std::string& scratch, int seconds) {
    // Everything the child needs is made before the fork: another thread may
    // hold the allocator's lock at that moment.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (!Dropped(*e)) environment.push_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    cpu_set_t set;
    CPU_ZERO(&set);
    if (core >= 0) CPU_SET(core, &set);

    // Close-on-exec keeps this descriptor out of programs that other workers start meanwhile; the
    // child's own output goes through the dup2 copies, which stay open.
    const int out = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) throw std::runtime_error("cannot write " + scratch);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // Parent and child both call setpgid, so the group exists whichever runs first, and kill(-pid)
    // reaches the program's children as well.
    if (pid == 0) {
        ::setpgid(0, 0);
        if (core >= 0) ::sched_setaffinity(0, sizeof set, &set);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::setpgid(pid, pid);

    Ran ran;
    int raw = 0;
    // A pidfd turns readable when the process ends, which lets poll wait with a timeout. If none
    // can be had, waitpid alone waits, without a limit.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        if (::poll(&p, 1, seconds * 1000) == 0) {
            ran.timedOut = true;
            ::kill(-pid, SIGKILL);
        }
        ::close(pidfd);
    }
    ::waitpid(pid, &raw, 0);
    ::kill(-pid, SIGKILL);  // anything the program left running
    ran.status = Status(raw);
    ran.output = ReadFile(scratch);
    return ran;
}

std::vector<int> AllowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set)) cores.push_back(cpu);
    if (cores.empty()) cores.push_back(-1);
    return cores;
}

// Trailing newlines are not counted: "a\nb\nc\n" with a count of 2 gives the lines b and c.
std::string LastLines(const std::string& text, int count) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n') --end;
    size_t begin = end;
    for (int lines = 0; begin > 0 && lines < count;) {
        --begin;
        if (text[begin] == '\n') {
            if (++lines == count) {
                ++begin;
                break;
            }
        }
    }
    std::string out;
    size_t at = begin;
    while (at < end) {
        size_t next = text.find('\n', at);
        if (next == std::string::npos || next > end) next = end;
        out += "      | " + text.substr(at, next - at) + "\n";
        at = next + 1;
    }
    return out;
}

}  // namespace sweep
