// The check a step makes before it opens an output: that it is not a file
// the step reads.
#pragma once

#include "converter/framework/StepContext.h"

// Whether the step's output `output` is the file `input` it reads (the same
// path, or one file through a link): then logs "  <output> is the same file
// as <input>, which this step reads" and the step fails before it opens its
// output: writing it would destroy what the step reads.
bool IsItsOwnInput(const StepContext& context, const char* output, const char* input);
