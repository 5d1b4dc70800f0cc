// The Linux whole-file module on its own: what may be replaced, and putting a
// temporary file in place with and without replacing, in a real folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/posix/whole_file.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A temporary file of ours beside `destination`, holding `text`.
std::string Temporary(const std::string& destination, const std::string& text) {
    std::string path;
    // The file is made in the destination's own folder, so both lie on one file system, as a
    // rename or hard link between them needs.
    const int fd =
        platform::posix::CreateTemporaryIn(platform::posix::FolderOf(destination), 0644, &path);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(platform::posix::WriteAll(fd, text.data(), text.size()));
    ::close(fd);
    return path;
}

// What stands under the destination name before the new file is put there.
enum class There { Nothing, File, ReadOnlyFile, Folder, LinkToPlayersFile };

struct Case {
    const char* label;
    There there;
    bool replace;
    bool putInPlace;  // whether the new file takes the name
    int error;        // errno when it does not
};

// Without replacing, a name already in use fails with EEXIST, and a link counts as such a name.
// With replacing, only the read-only file and the folder are refused.
const Case kCases[] = {
    {"new name", There::Nothing, true, true, 0},
    {"new name, not replacing", There::Nothing, false, true, 0},
    {"writable file", There::File, true, true, 0},
    {"writable file, not replacing", There::File, false, false, EEXIST},
    {"read-only file", There::ReadOnlyFile, true, false, EACCES},
    {"folder", There::Folder, true, false, EISDIR},
    {"link, replaced as a name", There::LinkToPlayersFile, true, true, 0},
    {"link, not replacing", There::LinkToPlayersFile, false, false, EEXIST},
};

TEST(WholeFile, PutsInPlaceOnlyWhatMayBeReplacedAndLeavesNoTemporaryFile) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir("whole");
        const std::string target = dir.Path() + "/target.dat";
        const std::string players = dir.Path() + "/players.dat";
        Write(players, "the player's own");
        switch (c.there) {
        case There::Nothing:
            break;
        case There::File:
        case There::ReadOnlyFile:
            Write(target, "old");
            if (c.there == There::ReadOnlyFile) ::chmod(target.c_str(), 0444);
            break;
        case There::Folder:
            fs::create_directory(target);
            break;
        case There::LinkToPlayersFile:
            // The link leads to a file with known contents, so the fate of the link and that of
            // its target can be checked apart.
            fs::create_symlink(players, target);
            break;
        }
        const std::string temporary = Temporary(target, "new");
        // A call that succeeds need not clear errno, so it is cleared here to keep a stale value
        // from passing the check.
        errno = 0;
        EXPECT_EQ(platform::posix::PutInPlaceDurably(temporary, target, c.replace), c.putInPlace);
        if (!c.putInPlace) {
            EXPECT_EQ(errno, c.error);
        }
        // The temporary name must be gone either way: taken over by the target on success, removed
        // on failure. symlink_status looks at the name itself without following links.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
        if (c.putInPlace) {
            // A replaced link has become a plain file; the read alone would not tell, since it
            // follows links.
            EXPECT_FALSE(fs::is_symlink(target));
            EXPECT_EQ(Read(target), "new");
        }
        // What a link led to is never written through.
        EXPECT_EQ(Read(players), "the player's own");
        ::chmod(target.c_str(), 0644);
    }
}

TEST(WholeFile, MayReplaceNamesWhyNot) {
    testsupport::TempDir dir("whole");
    const std::string file = dir.Path() + "/f";
    Write(file, "x");
    EXPECT_TRUE(platform::posix::MayReplace(file));
    EXPECT_TRUE(platform::posix::MayReplace(dir.Path() + "/missing"));
    // The dangling link leads to nothing, yet its own name may be replaced, just like a free name
    // or a writable file.
    fs::create_symlink(dir.Path() + "/missing", dir.Path() + "/dangling");
    EXPECT_TRUE(platform::posix::MayReplace(dir.Path() + "/dangling"));
    ::chmod(file.c_str(), 0444);
    errno = 0;
    // A refusal gives its reason in errno: EACCES for a file without write permission, EISDIR for
    // a folder.
    EXPECT_FALSE(platform::posix::MayReplace(file));
    EXPECT_EQ(errno, EACCES);
    errno = 0;
    EXPECT_FALSE(platform::posix::MayReplace(dir.Path()));
    EXPECT_EQ(errno, EISDIR);
}

}  // namespace
