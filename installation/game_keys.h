// The two games' registry keys under HKEY_LOCAL_MACHINE, read by the
// converter, the swapper and the tools.
#pragma once

namespace installation {

constexpr const char* kF15Key = "Software\\Jane's Combat Simulations\\F15";
constexpr const char* kF18Key = "Software\\Jane's Combat Simulations\\F18";

}  // namespace installation
