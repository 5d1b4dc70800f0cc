// Writing catalogues (and reading them by host path) for tools and tests.
// Programs read catalogues through CCat.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "catalogue/Format.h"

namespace catalogue {

enum class Storage {
    Smallest,  // raw or deflate, whichever is smaller (raw on a tie)
    Raw,
    Deflate,
};

// The whole catalogue file for `entries`, entry i at table position i.
// False when the file would pass 4 GiB or zlib fails.
bool EncodeCatalogue(const std::vector<std::vector<uint8_t>>& entries, std::vector<uint8_t>* out,
                     Storage storage = Storage::Smallest);

// The original bytes of one entry of an open catalogue file.
bool ExtractEntry(std::FILE* file, const EntryRecord& record, std::vector<uint8_t>* bytes);

}  // namespace catalogue
