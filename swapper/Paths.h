// Path composition for the swapper, shared with the converter: a path that
// does not fit its 200-byte buffer is never cut short or written past.
#pragma once

#include "platform/path_text.h"

namespace swapper {

using platform::CutToInstallDirectory;
using platform::JoinPath;

}  // namespace swapper
