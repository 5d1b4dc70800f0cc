// The ccat program, run as a user runs it.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string out;
};

class CcatTool : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zrv-ccat-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // ccat is built beside this test program.
        ccat_ = fs::read_symlink("/proc/self/exe").parent_path() / "ccat";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string At(const std::string& name) const { return dir_ + "/" + name; }

    ToolRun Ccat(const std::string& args) const {
        const std::string cmd = ccat_ + " " + args + " 2>" + At("err") + " >" + At("out");
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(At("out"))};
    }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(At(name), std::ios::binary) << bytes;
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
    std::string ccat_;
};

TEST_F(CcatTool, PacksListsAndExtractsInArgumentOrder) {
    const std::string zeros(14792, '\0');
    std::string noise;
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 7919 + i / 3) % 251);
    Write("a", zeros);
    Write("b", noise);
    Write("c", "");
    ASSERT_EQ(Ccat(At("r.rdz") + " " + At("a")).status, 2);  // no command
    ASSERT_EQ(Ccat("pack " + At("r.rdz") + " " + At("a") + " " + At("b") + " " + At("c")).status,
              0);

    const ToolRun list = Ccat("list " + At("r.rdz"));
    ASSERT_EQ(list.status, 0);
    unsigned index[3], size[3], stored[3];
    ASSERT_EQ(
        std::sscanf(list.out.c_str(), "%u %u %u\n%u %u %u\n%u %u %u\n", &index[0], &size[0],
                    &stored[0], &index[1], &size[1], &stored[1], &index[2], &size[2], &stored[2]),
        9)
        << list.out;
    EXPECT_EQ(size[0], 14792u);
    EXPECT_LT(stored[0], 200u);  // deflated
    EXPECT_EQ(size[1], 5000u);
    EXPECT_EQ(size[2], 0u);
    EXPECT_EQ(stored[2], 0u);

    const std::string names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Ccat("extract " + At("r.rdz") + " " + std::to_string(i) + " " + At("x")).status,
                  0);
        EXPECT_EQ(Slurp(At("x")), Slurp(At(names[i]))) << i;
    }
    EXPECT_EQ(Ccat("extract " + At("r.rdz") + " 3 " + At("x")).status, 1);
    EXPECT_EQ(Ccat("extract " + At("r.rdz") + " -1 " + At("x")).status, 2);
}

TEST_F(CcatTool, RefusesWhatIsNotACatalogue) {
    Write("junk", "not a catalogue at all");
    EXPECT_EQ(Ccat("list " + At("junk")).status, 1);
    EXPECT_EQ(Ccat("list " + At("missing")).status, 1);
    EXPECT_EQ(Ccat("pack " + At("r.rdz") + " " + At("missing")).status, 1);
    EXPECT_FALSE(fs::exists(At("r.rdz")));
}

}  // namespace
