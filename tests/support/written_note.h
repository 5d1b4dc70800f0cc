// The sums a step noted for the completion mark, checked against the file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "installation/fingerprint.h"

namespace testsupport {

// Takes the note on `path` (a Windows path): it must be there and equal
// the fingerprint of the file read back whole.
inline ::testing::AssertionResult NotedAsWritten(const std::string& path) {
    installation::Fingerprint noted, read;
    if (!installation::TakeWritten(path, &noted))
        return ::testing::AssertionFailure() << "no note on " << path;
    if (!installation::FingerprintFile(path.c_str(), &read))
        return ::testing::AssertionFailure() << path << " cannot be read";
    if (noted != read)
        return ::testing::AssertionFailure()
               << path << " noted as " << noted.size << " bytes, crc32 " << std::hex << noted.crc
               << ", but holds " << std::dec << read.size << " bytes, crc32 " << std::hex
               << read.crc;
    return ::testing::AssertionSuccess();
}

// True when there is no note on `path` (and none is left).
inline bool NoNote(const std::string& path) {
    installation::Fingerprint noted;
    return !installation::TakeWritten(path, &noted);
}

}  // namespace testsupport
