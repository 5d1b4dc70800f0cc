/*
 * Defines the path buffers the steps share; each reset zero-fills one, leaving empty strings.
 */
#include "converter/install/RegistryInfo.h"

#include <cstring>

RegistryInfoData RegistryInfo;
char NewWorldPath[platform::kPathSize];

void ResetRegistryInfo() { std::memset(&RegistryInfo, 0, sizeof RegistryInfo); }
void ResetNewWorldPath() { std::memset(NewWorldPath, 0, sizeof NewWorldPath); }
