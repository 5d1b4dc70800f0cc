// quintrel --status: the active theatre and whether each file agrees with it.
#pragma once

#include <cstdio>

#include "swapper/TheatreStatus.h"

namespace swapper {

void PrintStatus(const TheatreStatus& status, FILE* out);

}  // namespace swapper
