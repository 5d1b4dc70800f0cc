// The VirtualStore look-up against the real registry and files (under Wine):
// copies made where Windows keeps them for a virtualized program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installation/game_keys.h"
#include "platform/win32/virtual_store.h"
#include "tests/support/scratch.h"

namespace {

constexpr const char* kVirtualKeyWow =
    "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\Jane's Combat "
    "Simulations\\F18";
constexpr const char* kVirtualKey =
    "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\Jane's Combat Simulations\\F18";

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

void SetUserValue(const char* key, const char* name) {
    HKEY handle;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    RegCloseKey(handle);
}

class VirtualStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        jf18_ = scratch_.Win("JF18\\");
        scratch_.SetValue(installation::kF18Key, "WorldPath", jf18_ + "ncape\\");
        char local[MAX_PATH] = {};
        ASSERT_GT(GetEnvironmentVariableA("LOCALAPPDATA", local, MAX_PATH), 0u);
        ASSERT_EQ(jf18_.substr(1, 2), ":\\");
        store_ = std::string(local) + "\\VirtualStore\\";
        mirror_ = store_ + jf18_.substr(3);
    }
    void TearDown() override {
        testsupport::RemoveFolder(mirror_);
        // The folders above it that MakeCopy made, up to VirtualStore\ itself.
        std::string folder = mirror_.substr(0, mirror_.size() - 1);
        for (std::size_t at = folder.rfind('\\'); at > store_.size(); at = folder.rfind('\\')) {
            folder.resize(at);
            if (!RemoveDirectoryA(folder.c_str())) break;
        }
        for (std::string key : {kVirtualKeyWow, kVirtualKey}) {
            // The key and, when it is left empty, the one above it.
            RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
            RegDeleteKeyA(HKEY_CURRENT_USER, key.substr(0, key.rfind('\\')).c_str());
        }
    }

    // A file or an empty folder (a name ending in a backslash) in the mirror,
    // with every folder above it.
    void MakeCopy(const std::string& relative) {
        const std::string path = mirror_ + relative;
        for (std::size_t at = path.find('\\', 3); at != std::string::npos;
             at = path.find('\\', at + 1))
            CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        if (path.back() == '\\') return;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << relative;
        CloseHandle(file);
    }

    // What a program asks about the JF18 folder in the scratch installation.
    platform::win32::VirtualStoreQuery Query() const {
        return {{"data\\fence.dat", "data\\ncapelab.dat", "wrapper.dll", "iraq\\", "iraqMission\\"},
                {"WorldPath", "mission"},
                jf18_,
                installation::kF18Key,
                L"JF18"};
    }

    testsupport::Scratch scratch_;
    std::string jf18_;
    std::string store_;   // %LOCALAPPDATA%\VirtualStore\ (with its backslash)
    std::string mirror_;  // the JF18 folder's copy in it
};

TEST_F(VirtualStoreTest, NoCopiesNothingFound) {
    EXPECT_TRUE(platform::win32::FindVirtualStoreCopies(Query()).empty());
}

// With no folder (JF18's WorldPath could not be read) nothing is looked for.
TEST_F(VirtualStoreTest, NoFolderNothingFound) {
    MakeCopy("data\\fence.dat");
    SetUserValue(kVirtualKeyWow, "WorldPath");
    platform::win32::VirtualStoreQuery query = Query();
    query.folder.clear();
    EXPECT_TRUE(platform::win32::FindVirtualStoreCopies(query).empty());
}

// Files asked for, folders that hold anything, and the key's copy with the
// values asked for; an empty folder, a file not asked for and a key copy
// with other values only hide nothing.
TEST_F(VirtualStoreTest, NamesTheCopiesThatWouldHideTheChange) {
    MakeCopy("data\\fence.dat");
    MakeCopy("data\\other.dat");
    MakeCopy("iraq\\");
    MakeCopy("iraqMission\\m1.msn");
    SetUserValue(kVirtualKeyWow, "mission");
    SetUserValue(kVirtualKeyWow, "WorldPath");
    SetUserValue(kVirtualKeyWow, "Pilot");
    SetUserValue(kVirtualKey, "Pilot");

    const std::vector<std::wstring> expected = {
        Wide(mirror_ + "data\\fence.dat"),
        Wide(mirror_ + "iraqMission\\"),
        Wide(std::string("HKEY_CURRENT_USER\\") + kVirtualKeyWow + " (values WorldPath, mission)"),
    };
    EXPECT_EQ(platform::win32::FindVirtualStoreCopies(Query()), expected);
}

// 32-bit Windows keeps the key's copy without WOW6432Node.
TEST_F(VirtualStoreTest, FindsTheKeyCopyOf32BitWindows) {
    SetUserValue(kVirtualKey, "WorldPath");
    const std::vector<std::wstring> expected = {
        Wide(std::string("HKEY_CURRENT_USER\\") + kVirtualKey + " (values WorldPath)")};
    EXPECT_EQ(platform::win32::FindVirtualStoreCopies(Query()), expected);
}

}  // namespace
