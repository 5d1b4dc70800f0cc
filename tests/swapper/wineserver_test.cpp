// In a Wine prefix a running wineserver writes its own registry back when it
// exits, so the swapper refuses to switch while one runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/recording_dialog.h"
#include "swapper/Swap.h"
#include "tests/swapper/installation.h"

using swappertest::DataFile;
using swappertest::Installation;
using swappertest::kDataFiles;
using testsupport::Arch;
using testsupport::Scratch;

namespace {

// A wineserver as Debian's Wine leaves it: the prefix names the server's
// folder below $TMPDIR, and a child process holds the write lock on byte 0
// of its lock file (a lock of our own would not show through F_GETLK).
class FakeWineserver {
public:
    explicit FakeWineserver(const Scratch& s) {
        char tmp[] = "/tmp/zrv-server-XXXXXX";
        if (::mkdtemp(tmp) == nullptr) throw std::runtime_error("mkdtemp");
        tmp_ = tmp;
        struct stat st;
        ::stat(s.PrefixDir().c_str(), &st);
        char server[160];
        std::snprintf(server, sizeof server, "%s/wine-fake/server-%llx-%llx", tmp,
                      static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
        std::filesystem::create_directories(server);
        const std::string lock = std::string(server) + "/lock";
        std::ofstream(lock) << "";
        std::ofstream(s.PrefixDir() + "/wineserver") << "wine-fake\n";
        ::setenv("TMPDIR", tmp, 1);

        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        child_ = ::fork();
        if (child_ == 0) {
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
    ~FakeWineserver() { Stop(); }
    void Stop() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
        }
        ::unsetenv("TMPDIR");
        std::error_code ignored;
        std::filesystem::remove_all(tmp_, ignored);
    }

private:
    std::string tmp_;
    pid_t child_ = -1;
};

class Wineserver : public ::testing::TestWithParam<Arch> {};

TEST_P(Wineserver, RunningRefusesWithAClearMessageAndChangesNothing) {
    Scratch s(GetParam());
    Installation f(s);
    const std::string reg = [&] {
        std::ifstream in(s.SystemReg(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");
    FakeWineserver server(s);

    platform::RecordingDialog dialog;
    swapper::SwapTheatre(dialog, "iraq");
    ASSERT_EQ(dialog.Messages().size(), 1u);
    const std::string message = dialog.Messages()[0];
    EXPECT_EQ(message.rfind("JF18's theatre was not changed: a wineserver is running", 0), 0u)
        << message;
    EXPECT_NE(message.find("wineserver -k"), std::string::npos) << message;

    std::ifstream in(s.SystemReg(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), reg);
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);

    // Once it has gone the same switch goes through.
    server.Stop();
    platform::RecordingDialog again;
    swapper::SwapTheatre(again, "iraq");
    EXPECT_EQ(again.Messages(), std::vector<std::string>{});
    EXPECT_EQ(f.Value("WorldName"), "iraq");
}

INSTANTIATE_TEST_SUITE_P(Prefixes, Wineserver, ::testing::Values(Arch::Win32, Arch::Win64),
                         [](const auto& info) {
                             return std::string(info.param == Arch::Win32 ? "win32" : "win64");
                         });

}  // namespace
