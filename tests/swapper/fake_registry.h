// An in-memory JF18 key in place of the platform's registry, linked into the
// write-failure suite only: no real registry can be told to refuse one value.
#pragma once

#include <map>
#include <set>
#include <string>

namespace swappertest {

struct FakeRegistry {
    std::map<std::string, std::string> values;  // of JF18's key
    std::set<std::string> refused;              // writes of these names fail
};

FakeRegistry& Fake();

}  // namespace swappertest
