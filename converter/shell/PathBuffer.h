// Paths are composed by plain concatenation into 200-byte buffers. A path that
// does not fit is never cut: the buffer is left empty, which no file open
// accepts, so the step reports it as a file it cannot open or create.
#pragma once

#include "platform/path_text.h"

constexpr std::size_t kPathSize = platform::kPathSize;

using PathBuffer = char[kPathSize];

using platform::JoinPath;
