// A scratch installation for one test: a folder reachable through a Windows
// path (what the code under test is given) and through a local path (what the
// test itself reads and writes), plus HKEY_LOCAL_MACHINE values.
//
// Native build: a fresh Wine prefix under $TMPDIR (else /tmp), made the platform layer's
// prefix; the registry is its system.reg. Windows build (under Wine): a
// temporary folder, and the process's real registry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class Arch { Win32, Win64 };

class Scratch {
public:
    explicit Scratch(Arch arch = Arch::Win32);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // The scratch root as a Windows path, ending in a backslash.
    const std::string& Root() const { return root_; }
    // Root() + relative (relative uses backslashes).
    std::string Win(const std::string& relative) const { return root_ + relative; }
    // A path the test opens with the C library: the same file as Win(relative).
    std::string Local(const std::string& relative) const;

    void MakeDirs(const std::string& relative);  // every missing level
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes);
    void Write(const std::string& relative, const std::string& text);
    std::vector<uint8_t> Read(const std::string& relative) const;
    // The file's bytes as text; "<missing>" when there is no such file.
    std::string Text(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    int64_t Size(const std::string& relative) const;  // -1 when missing
    // Creates or resizes a file without writing it: sparse on the host.
    void Resize(const std::string& relative, int64_t size);
    // Writes `bytes` at `offset` of an existing file.
    void Patch(const std::string& relative, int64_t offset, const std::vector<uint8_t>& bytes);
    void SetReadOnly(const std::string& relative, bool readOnly);

    // HKEY_LOCAL_MACHINE\<key> (32-bit view): creates the key as needed.
    void SetValue(const std::string& key, const std::string& name, const std::string& text);
    void DeleteKey(const std::string& key);
    // The value as the registry holds it now; "<missing>" when absent.
    std::string Value(const std::string& key, const std::string& name) const;

    // Native build only: the prefix folder and its system.reg.
    const std::string& PrefixDir() const { return prefix_; }
    std::string SystemReg() const { return prefix_ + "/system.reg"; }

private:
    Arch arch_;
    std::string prefix_;
    std::string root_;
    std::string localRoot_;
};

std::vector<uint8_t> Bytes(const std::string& text);

#ifdef _WIN32
// Removes `folder` (a Windows path ending in a backslash) and everything in
// it, read-only files too.
void RemoveFolder(const std::string& folder);
#endif

}  // namespace testsupport
