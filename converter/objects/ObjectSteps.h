// Steps 8 and 9: the new theatre's object-instance file and road file.
#pragma once

#include <cstdint>

#include "converter/framework/StepContext.h"

// Step 8. Writes NewWorldPath + TheatreName + ".ins" from JF15's ".ins".
int32_t BuildInsFile(const StepContext& context, const char* newWorldPath, const char* theatreName,
                     int32_t rowOffset, int32_t columnOffset);

constexpr int32_t kInsCannotCreate = -801;
constexpr int32_t kInsSourceCannotOpen = -802;
constexpr int32_t kInsUnknownSize = -803;      // a size word of no known record
constexpr int32_t kInsTruncatedRecord = -804;  // the source ends inside a record or a read failed
constexpr int32_t kInsCannotReopen = -805;     // the new file cannot be opened for the link pass
constexpr int32_t kInsWriteFailed = -806;      // a write, a read-back or a close failed
constexpr int32_t kInsNoMemory = -807;         // the step ran out of memory anywhere
constexpr int32_t kInsIsItsSource = -808;      // the new file and JF15's are one file

// Step 9. Writes NewWorldPath + TheatreName + ".rdu" from JF15's road catalogue.
int32_t BuildRduFile(const StepContext& context, const char* newWorldPath, const char* theatreName,
                     int32_t rowOffset, int32_t columnOffset);

constexpr int32_t kRdzCannotOpen = -901;
constexpr int32_t kRduCannotCreate = -902;
constexpr int32_t kRduRowOffsetOutside = -903;
constexpr int32_t kRduColumnOffsetOutside = -904;
constexpr int32_t kRduBadEntry = -905;  // a catalogue entry cannot be loaded or is too short
constexpr int32_t kRduWriteFailed = -906;
constexpr int32_t kRduNoMemory = -907;  // the step ran out of memory anywhere
constexpr int32_t kRduIsTheRdz = -908;  // the ".rdu" and JF15's road catalogue are one file
