// A folder of the sample as its files' sizes and digests, for tests that
// check a run left it as it was or as another run left it.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tests/support/run_program.h"

namespace sampletest {

using Tree = std::map<std::string, std::string>;  // path -> "/" or size and digest

// Everything below `root`; empty when there is no such folder.
inline Tree ReadTree(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    Tree tree;
    if (!fs::exists(root)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            tree[name] = "/";
        } else {
            const std::string bytes = testsupport::ReadText(entry.path().string());
            tree[name] = std::to_string(bytes.size()) + ":" +
                         std::to_string(std::hash<std::string>{}(bytes));
        }
    }
    return tree;
}

// The entries where two trees differ, for a readable failure; what `b` has
// and `a` lacks only with `additionsToo`.
inline std::string Differences(const Tree& a, const Tree& b, bool additionsToo = true) {
    std::string out;
    for (const auto& [name, digest] : a)
        if (!b.count(name) || b.at(name) != digest) out += "  " + name + " changed or missing\n";
    for (const auto& [name, digest] : b)
        if (additionsToo && !a.count(name)) out += "  " + name + " added\n";
    return out;
}

}  // namespace sampletest
