// A data file that another program holds open without sharing (the game, an
// editor): the swapper finds it before anything is changed, names it as in
// use, and JF18 stays wholly in its theatre. Windows build, under Wine.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installation/run_lock.h"
#include "platform/run_lock.h"
#include "swapper/ActivateTheatre.h"
#include "swapper/SideNames.h"
#include "swapper/Swap.h"
#include "swapper/WholeSwitch.h"
#include "tests/support/recording_dialog.h"
#include "tests/swapper/installation.h"

using swappertest::DataFile;
using swappertest::Installation;
using swappertest::kDataFiles;
using testsupport::Scratch;

namespace {

// hold_open.exe, built beside this suite, holding `path` until it ends.
class HeldOpen {
public:
    // Starts the holder and returns once it has said "held\n" or has failed to, so a test may rely
    // on the file being open as soon as Held() is true.
    explicit HeldOpen(const std::string& path) {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string program = self;
        program = program.substr(0, program.rfind('\\') + 1) + "hold_open.exe";
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE outRead, outWrite;
        CreatePipe(&outRead, &outWrite, &inherit, 0);
        CreatePipe(&inRead_, &inWrite_, &inherit, 0);
        // The holder must not inherit our end of its standard input: with a copy of that write end
        // in its own hands it would never see end of file, and Release would wait out its full ten
        // seconds.
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(inWrite_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inRead_;
        startup.hStdOutput = outWrite;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // hold_open.exe accepts exactly one argument, so the path is quoted in case it holds
        // spaces.
        std::string command = "\"" + program + "\" \"" + path + "\"";
        started_ = CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process_) != FALSE;
        // With our copy closed, the holder has the last write end of this pipe. If it exits
        // without a word, as it does when it cannot open the file, the ReadFile below fails
        // instead of blocking.
        CloseHandle(outWrite);
        char said[5] = {};
        DWORD read = 0;
        held_ = started_ && ReadFile(outRead, said, sizeof said, &read, nullptr) && read == 5 &&
                std::string(said, 5) == "held\n";
        CloseHandle(outRead);
    }
    ~HeldOpen() { Release(); }
    bool Held() const { return held_; }
    // Closing the pipe ends the holder's read loop, after which it closes the file and exits; the
    // wait is what makes the file free on return. Handles are nulled and started_ cleared, so the
    // destructor may follow an explicit call.
    void Release() {
        if (inWrite_ != nullptr) CloseHandle(inWrite_);
        inWrite_ = nullptr;
        if (started_) {
            WaitForSingleObject(process_.hProcess, 10000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
            started_ = false;
        }
        if (inRead_ != nullptr) CloseHandle(inRead_);
        inRead_ = nullptr;
    }

private:
    HANDLE inRead_ = nullptr;
    HANDLE inWrite_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
    bool held_ = false;
};

TEST(HeldDataFile, IsNamedInUseAndNothingIsChanged) {
    Scratch s;
    Installation f(s);
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");
    HeldOpen holder(f.WinDir() + "data\\fence.dat");
    ASSERT_TRUE(holder.Held());

    testsupport::RecordingDialog dialog;
    // Locked is what a successful Acquire returns, so this asks that a second run could take the
    // lock while a box waits for the player. The text after << is printed when it could not, that
    // is, when the swapper still holds it.
    dialog.onMessage = [&](const char* text) {
        platform::RunLock other;
        EXPECT_EQ(other.Acquire(f.WinDir().c_str(), installation::kRunLockName, 0),
                  platform::RunLock::Result::Locked)
            << "the run lock is held while this box waits: " << text;
    };
    swapper::SwapTheatre(dialog, "iraq");
    EXPECT_EQ(dialog.Messages(),
              (std::vector<std::string>{
                  "Trouble copying\n" + f.WinDir() + "iraq\\fence.dat\nto\n" + f.WinDir() +
                      "data\\fence.dat\nthe file is in use by another program; close it (the "
                      "game, an editor) and try again",
                  "JF18's theatre was not changed: nothing of the switch to iraq was written, "
                  "and JF18 is as it was."}));
    // The holder shares nothing, so fence.dat can be read for the comparison below only after it
    // has let go.
    holder.Release();

    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + "ncape\\");
    EXPECT_EQ(f.Value("terrain"), f.WinDir() + "ncape\\");
    EXPECT_EQ(f.Value("WorldName"), "ncape");
    EXPECT_EQ(f.Value("mission"), f.WinDir() + "Mission\\");
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);

    // Once the other program has let go, the switch goes through.
    testsupport::RecordingDialog again;
    swapper::SwapTheatre(again, "iraq");
    EXPECT_EQ(again.Messages(), std::vector<std::string>{});
    EXPECT_EQ(s.Read(f.Dir() + "data\\fence.dat"), DataFile("iraq", "fence.dat"));
}

// wrapper.dll taken by another program after the checks, before the patch:
// the patch is refused before its write, so everything the switch changed
// is put back, and the box says so rather than a switch only partly made.
TEST(HeldWrapper, AfterTheChecksTheSwitchIsWhollyPutBack) {
    // The steps of a switch are taken one by one here because the file has to be seized between
    // two of them.
    Scratch s;
    Installation f(s);
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");
    testsupport::RecordingDialog dialog;
    swapper::TheatrePaths paths;
    ASSERT_TRUE(swapper::ComposeSwitch(dialog, "iraq", &paths));
    ASSERT_TRUE(swapper::CheckSwitch(dialog, "iraq", paths));
    std::size_t key = 0;
    ASSERT_TRUE(swapper::FindSideNames(dialog, paths.wrapper.c_str(), &key));
    {
        swapper::WholeSwitch change(dialog, "iraq", paths, key);
        ASSERT_TRUE(change.Prepare());
        // Taken only after Prepare has succeeded, so that Apply is the first step to meet the held
        // file. Being declared after `change`, the holder is destroyed before it, and wrapper.dll
        // is free again when the block ends and the bytes are compared.
        HeldOpen holder(f.WinDir() + "wrapper.dll");
        ASSERT_TRUE(holder.Held());
        EXPECT_FALSE(change.Apply());
    }
    // Compared after the block, so that anything said up to the end of `change` counts too.
    EXPECT_EQ(dialog.Messages(),
              (std::vector<std::string>{
                  "Trouble opening wrapper.dll",
                  "JF18's theatre was not changed: the switch to iraq could not be completed, and "
                  "what it had changed is back as it was."}));
    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + "ncape\\");
    EXPECT_EQ(f.Value("terrain"), f.WinDir() + "ncape\\");
    EXPECT_EQ(f.Value("WorldName"), "ncape");
    EXPECT_EQ(f.Value("mission"), f.WinDir() + "Mission\\");
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);
}

}  // namespace
