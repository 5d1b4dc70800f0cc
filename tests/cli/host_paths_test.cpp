// Where a Windows path in a message ends, so that its host path goes right
// after it: names with blanks, paths not there yet, a sentence around it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "terminal/host_paths.h"

namespace {

// A drive C: whose host side is /h, holding these Windows paths.
terminal::HostLookup Lookup(std::set<std::string> existing) {
    return {[](const std::string& windowsPath) -> std::optional<std::string> {
                if (windowsPath.rfind("C:\\", 0) != 0) return std::nullopt;
                std::string host = "/h/" + windowsPath.substr(3);
                for (char& c : host)
                    if (c == '\\') c = '/';
                return host;
            },
            [existing](const std::string& host) {
                std::string windows = "C:\\" + host.substr(3);
                for (char& c : windows)
                    if (c == '/') c = '\\';
                if (windows.size() > 3 && windows.back() == '\\') windows.pop_back();
                return existing.count(windows) > 0;
            }};
}

TEST(HostPaths, EachWindowsPathGetsItsHostPathRightAfterIt) {
    const terminal::HostLookup lookup =
        Lookup({"C:", "C:\\Program Files", "C:\\Program Files\\JF18",
                "C:\\Program Files\\JF18\\ncape", "C:\\Program Files\\JF18\\Zorvane.lock"});
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Cannot lock C:\\Program Files\\JF18\\Zorvane.lock: Permission denied",
         "Cannot lock C:\\Program Files\\JF18\\Zorvane.lock (/h/Program Files/JF18/Zorvane.lock): "
         "Permission denied"},
        // Not there: the deepest folder that is, then one name.
        {"JF18's theatre was not changed:\nC:\\Program Files\\JF18\\iraq\\\ndoes not exist.",
         "JF18's theatre was not changed:\nC:\\Program Files\\JF18\\iraq\\ (/h/Program "
         "Files/JF18/iraq/)\ndoes not exist."},
        {"C:\\Program Files\\JF18\\iraq\\fence.dat is missing: C:\\Program "
         "Files\\JF18\\data\\fence.dat is left as it is",
         "C:\\Program Files\\JF18\\iraq\\fence.dat (/h/Program Files/JF18/iraq/fence.dat) is "
         "missing: C:\\Program Files\\JF18\\data\\fence.dat (/h/Program Files/JF18/data/fence.dat) "
         "is left as it is"},
        // A sentence's full stop and a bracket are not part of the name.
        {"nothing to undo (C:\\Program Files\\JF18\\ncape\\).",
         "nothing to undo (C:\\Program Files\\JF18\\ncape\\ (/h/Program Files/JF18/ncape/))."},
        {"in C:\\Program Files\\JF18\\ncape.",
         "in C:\\Program Files\\JF18\\ncape (/h/Program "
         "Files/JF18/ncape)."},
        // No drive the prefix has, no path: the text as it is.
        {"Trouble -002 on D:\\x and in abc:\\y", "Trouble -002 on D:\\x and in abc:\\y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminal::WithHostPaths(c.text, lookup), c.shown) << c.text;
}

}  // namespace
