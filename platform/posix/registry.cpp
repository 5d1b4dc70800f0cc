// HKEY_LOCAL_MACHINE of a Wine prefix: its system.reg, read afresh for each
// call so that a change made by anyone else is seen.
#include "platform/registry.h"

#include <cstring>

#include "platform/posix/ansi_text.h"
#include "platform/posix/prefix.h"
#include "platform/posix/system_reg.h"

namespace platform {

// Holds the key's path rather than its place in the file: each call loads the file again, and
// offsets from an earlier load could point anywhere by then.
struct RegKey {
    std::string path;  // in the 32-bit view
    RegAccess access;
};

namespace {
std::string SystemRegPath() { return posix::CurrentPrefix() + "/system.reg"; }

// Fails when there is no current prefix, when the file cannot be read, or when its first line is
// not Wine's header, so no other kind of file is parsed or rewritten.
bool Load(std::string* text) {
    return !posix::CurrentPrefix().empty() && posix::ReadWholeFile(SystemRegPath(), text) &&
           posix::IsWineRegistryHeader(text->substr(0, text->find('\n')));
}
}  // namespace

// Opens existing keys only; a missing one gives null and is not created. The path is converted to
// the 32-bit view once, here, and the later calls use it as stored. The caller frees the result
// with RegClose.
RegKey* RegOpen(const char* subKey, RegAccess access) {
    std::string text;
    if (subKey == nullptr || !Load(&text)) return nullptr;
    const std::string path = posix::ThirtyTwoBitView(text, subKey);
    if (!posix::FindKey(text, path)) return nullptr;
    return new RegKey{path, access};
}

bool RegReadString(RegKey* key, const char* name, char* buffer, std::size_t size,
                   RegReadFailure* failure) {
    RegReadFailure ignored;
    RegReadFailure& why = failure != nullptr ? *failure : ignored;
    // Missing stands for every failure that does not set its own reason below: bad arguments, an
    // unreadable file, an absent key or value, or data that did not parse.
    why = RegReadFailure::Missing;
    std::string text;
    if (key == nullptr || buffer == nullptr || size == 0 || !Load(&text)) return false;
    std::optional<posix::RegSection> section = posix::FindKey(text, key->path);
    if (!section) return false;
    std::optional<posix::RegValueLine> value = posix::FindValue(text, *section, name);
    if (!value || !value->valid) return false;
    std::string data;
    if (value->isString) {
        std::optional<std::string> ansi = posix::Utf16ToAnsi(value->text);
        if (!ansi) {
            why = RegReadFailure::NotAnsi;
            return false;
        }
        data = std::move(*ansi);
    } else {
        data.assign(value->data.begin(), value->data.end());
    }
    // Strings are stored with their NUL; anything else is made a text by one.
    const bool terminated = !data.empty() && data.back() == '\0';
    // The size counts the NUL. Four characters without one need 5 bytes, so a buffer of 4 gives
    // TooLong. A dword of 1 is the bytes 01 00 00 00, which already end in a NUL, and needs 4. The
    // buffer is left untouched on failure.
    const std::size_t needed = terminated ? data.size() : data.size() + 1;
    if (needed > size) {
        why = RegReadFailure::TooLong;
        return false;
    }
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    if (!terminated) buffer[data.size()] = '\0';
    why = RegReadFailure::None;
    return true;
}

bool RegWriteString(RegKey* key, const char* name, const char* text) {
    if (key == nullptr || key->access != RegAccess::ReadWrite || name == nullptr || text == nullptr)
        return false;
    std::optional<std::u16string> units = posix::AnsiToUtf16(text);
    if (!units) return false;
    // Wine's server keeps the registry in memory and saves it over system.reg, so a change made to
    // the file meanwhile would be lost. The test comes before the load, so that the text edited is
    // read after it.
    if (posix::PrefixBusy(nullptr)) return false;
    std::string file;
    if (!Load(&file)) return false;
    std::optional<posix::RegSection> section = posix::FindKey(file, key->path);
    if (!section) return false;
    const std::string updated = posix::WithStringValue(file, *section, name, *units);
    // The value already stands as asked, so the file is not replaced.
    if (updated == file) return true;
    return posix::ReplaceFileAtomically(SystemRegPath(), updated);
}

bool RegRemoveValue(RegKey* key, const char* name) {
    if (key == nullptr || key->access != RegAccess::ReadWrite || name == nullptr) return false;
    if (posix::PrefixBusy(nullptr)) return false;
    std::string file;
    if (!Load(&file)) return false;
    std::optional<posix::RegSection> section = posix::FindKey(file, key->path);
    if (!section) return false;
    std::optional<posix::RegValueLine> value = posix::FindValue(file, *section, name);
    // A value that is not there counts as removed, while a missing key above is a failure.
    if (!value) return true;
    // The range takes in the newline and any continuation lines, so no stray hex digits stay
    // behind.
    file.erase(value->begin, value->end - value->begin);
    return posix::ReplaceFileAtomically(SystemRegPath(), file);
}

void RegClose(RegKey* key) { delete key; }

unsigned AnsiCodePage() { return posix::CurrentAnsiCodePage(); }

bool RegWritable(std::string* why) {
    std::string reason;
    if (posix::PrefixBusy(&reason)) {
        if (why != nullptr) *why = reason;
        return false;
    }
    return true;
}

}  // namespace platform
