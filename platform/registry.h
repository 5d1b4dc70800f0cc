// HKEY_LOCAL_MACHINE in the 32-bit view, as 32-bit programs see it. Win32:
// the real registry. POSIX: the Wine prefix's system.reg.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

struct RegKey;  // an open key: held by a RegistryKey, which closes it

enum class RegAccess { Read, ReadWrite };

// Opens `subKey` (backslash-separated, e.g. "Software\\Vendor\\Product") under
// HKEY_LOCAL_MACHINE. nullptr when it cannot be opened.
RegKey* RegOpen(const char* subKey, RegAccess access);

// Why a read gave no text.
enum class RegReadFailure {
    None,
    Missing,  // no such value (or none Wine would read)
    TooLong,  // the text and its NUL do not fit the buffer
    NotAnsi,  // a character the ANSI code page cannot hold
};

// Reads value `name` as text into `buffer` of `size` bytes, NUL-terminated,
// in the ANSI code page, as RegQueryValueExA gives it. Fails when the key has
// no such value or when the value and its NUL do not fit; and, unlike
// RegQueryValueExA, when a character would be replaced by a default one: a
// path read with loss is not the path, and must not be written back. The
// value's type is not looked at beyond that: non-string data comes as bytes.
bool RegReadString(RegKey* key, const char* name, char* buffer, std::size_t size,
                   RegReadFailure* failure = nullptr);

// Writes `text` (ANSI) as REG_SZ (length + 1 bytes). Needs ReadWrite access.
bool RegWriteString(RegKey* key, const char* name, const char* text);

// The ANSI code page of the text in the buffers: the system's on Windows,
// the prefix's "ACP" in a Wine prefix (1252 when it has none).
unsigned AnsiCodePage();

// Removes value `name`; true also when there is none. Needs ReadWrite access.
// For putting back a key as it was before a value was written into it.
bool RegRemoveValue(RegKey* key, const char* name);

void RegClose(RegKey* key);

// The owner of an open key: closes it when it goes. Empty (false) when the
// key could not be opened.
class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const char* subKey, RegAccess access) : key_(RegOpen(subKey, access)) {}
    ~RegistryKey() {
        if (key_ != nullptr) RegClose(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    RegistryKey(RegistryKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
    RegistryKey& operator=(RegistryKey&& other) noexcept {
        if (this != &other) {
            if (key_ != nullptr) RegClose(key_);
            key_ = other.key_;
            other.key_ = nullptr;
        }
        return *this;
    }

    RegKey* get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    RegKey* key_ = nullptr;
};

// Whether registry writes can be made to last now. Always true on Windows; in
// a Wine prefix false while a wineserver runs for it (it would overwrite our
// change when it exits), with the reason in `why`.
bool RegWritable(std::string* why);

}  // namespace platform
