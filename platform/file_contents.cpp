/*
 * Keeps small files in memory by path: Read adds them within a total bound, and Find lends a
 * pointer that stays good until Clear.
 */
#include "platform/file_contents.h"

#include <algorithm>

namespace platform {

void ContentsRead::Read(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (files_.count(path) != 0) continue;
        // What is left of the bound, asked before anything is read.
        FileContents contents;
        // The first test also keeps the unsigned subtraction from wrapping. With 3.5 MiB held, the
        // next file may have at most 512 KiB.
        if (bytes_ >= kMostReadBytes ||
            !ReadFileContents(path.c_str(), &contents,
                              std::min(kMostContentsBytes, kMostReadBytes - bytes_)))
            continue;
        bytes_ += contents.bytes.size();
        files_.emplace(path, std::move(contents));
    }
}

const FileContents* ContentsRead::Find(const std::string& path) const {
    const auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
}

}  // namespace platform
