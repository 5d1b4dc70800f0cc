// Little-endian fields of a record held in a byte buffer (platform/le_bytes.h).
#pragma once

#include "platform/le_bytes.h"

namespace byte_fields {

using le::GetF64;
using le::GetU32;
using le::PutF64;
using le::PutU32;

}  // namespace byte_fields
