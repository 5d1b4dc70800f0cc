/*
 * Answers the platform's registry calls from two containers in memory that a test fills and reads
 * through Fake(). An opened key carries only its access, so all handles share one set of values.
 * That state lasts as long as the process, so a test must set both containers before it switches
 * theatres.
 */
#include "tests/swapper/fake_registry.h"

#include <cstring>

#include "installation/game_keys.h"
#include "platform/registry.h"

namespace swappertest {
FakeRegistry& Fake() {
    static FakeRegistry registry;
    return registry;
}
}  // namespace swappertest

namespace platform {

struct RegKey {
    RegAccess access;
};

RegKey* RegOpen(const char* subKey, RegAccess access) {
    if (std::strcmp(subKey, installation::kF18Key) != 0) return nullptr;
    return new RegKey{access};
}

bool RegReadString(RegKey* key, const char* name, char* buffer, std::size_t size,
                   RegReadFailure* failure) {
    const auto& values = swappertest::Fake().values;
    const auto found = values.find(name);
    // Missing is set first, so a null key, an absent name and a buffer that is too small all
    // report it; "ncape" needs 6 bytes with its NUL.
    if (failure != nullptr) *failure = RegReadFailure::Missing;
    if (key == nullptr || found == values.end() || found->second.size() + 1 > size) return false;
    if (failure != nullptr) *failure = RegReadFailure::None;
    std::memcpy(buffer, found->second.c_str(), found->second.size() + 1);
    return true;
}

bool RegWriteString(RegKey* key, const char* name, const char* text) {
    if (key == nullptr || key->access != RegAccess::ReadWrite) return false;
    if (swappertest::Fake().refused.count(name) != 0) return false;
    swappertest::Fake().values[name] = text;
    return true;
}

bool RegRemoveValue(RegKey* key, const char* name) {
    if (key == nullptr || key->access != RegAccess::ReadWrite) return false;
    if (swappertest::Fake().refused.count(name) != 0) return false;
    swappertest::Fake().values.erase(name);
    return true;
}

void RegClose(RegKey* key) { delete key; }

bool RegWritable(std::string*) { return true; }

unsigned AnsiCodePage() { return 1252; }

}  // namespace platform
